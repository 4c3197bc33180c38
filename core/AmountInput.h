#pragma once

#include "core/Money.h"

#include <QString>

namespace orvalo {

// A typed amount as exact money. Text that is no number is refused with notANumber, a number with
// more digits than an amount box holds with Money::tooLargeMessage(); both name the field.
Money readAmount(const QString &text, const QString &field, const QString &notANumber);

} // namespace orvalo
