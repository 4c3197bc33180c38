/*
 * Turns typed text into Money or throws ValidationError for the field, its message chosen by why
 * Money::parse failed.
 */
#include "core/AmountInput.h"

#include "core/ValidationError.h"

namespace orvalo {

Money readAmount(const QString &text, const QString &field, const QString &notANumber)
{
    bool tooLarge = false;
    const auto amount = Money::parse(text, &tooLarge);
    if (!amount)
        throw ValidationError(field, tooLarge ? Money::tooLargeMessage() : notANumber);
    return *amount;
}

} // namespace orvalo
