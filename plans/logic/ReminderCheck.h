#pragma once

#include "plans/logic/ReminderBox.h"

#include <QList>

namespace orvalo {

class TfrmDM;

namespace ReminderCheck {

// The boxes a posting window of this kind shows when it opens, in order: one per enabled
// reminder of the open book whose member's total of the current month reached its amount.
// Throws std::invalid_argument for a word that is not a reminder kind.
QList<ReminderBox> myTX(TfrmDM &dm, const QString &kind);

} // namespace ReminderCheck
} // namespace orvalo
