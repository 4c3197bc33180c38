/*
 * Replays recorded reminder ops by unpacking their arguments and calling the Reminders methods
 * that also record them, so a replay passes the same checks. The keys read here must match those
 * written in the op.finish maps of those methods.
 */
#include "plans/logic/ReminderOps.h"

#include "core/Money.h"
#include "plans/logic/Reminders.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UWarn");

QString amount(const sync::ReplayContext &op)
{
    // The op carries whole units, while Reminders takes text as typed, so the number is turned
    // back into plain text for requireAmount to parse.
    return Money::fromUnits(op.integer("amount")).toPlain();
}

} // namespace

void ReminderOps::applyCreate(sync::ReplayContext &op)
{
    Reminders(op.dm()).create(
        {.kind = op.text("kind"), .member = op.name("member"), .amount = amount(op), .hint = op.text("hint")});
}

void ReminderOps::applyModify(sync::ReplayContext &op)
{
    Reminders(op.dm()).modify(op.row(Table, "row"), amount(op), op.text("hint"));
}

void ReminderOps::applyDelete(sync::ReplayContext &op)
{
    Reminders(op.dm()).remove(op.row(Table, "row"));
}

void ReminderOps::applySetEnabled(sync::ReplayContext &op)
{
    Reminders(op.dm()).setEnabled(op.row(Table, "row"), op.flag("enabled"));
}

} // namespace orvalo
