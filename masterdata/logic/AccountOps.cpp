/*
 * Replays recorded account ops by calling the same Accounts methods that record them, so their
 * checks, balance changes and log entries run again.
 */
#include "masterdata/logic/AccountOps.h"

#include "core/Money.h"
#include "masterdata/logic/Accounts.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("SAccount");

// The amount text stays empty because modify() does not read it; applyCreate() fills it in.
AccountInput inputOf(const sync::ReplayContext &op)
{
    return {.type = op.text("type"), .owner = op.name("owner"), .name = op.text("name"), .remark = op.text("remark"),
            .amountText = {}};
}

} // namespace

void AccountOps::applyCreate(sync::ReplayContext &op)
{
    AccountInput input = inputOf(op);
    // The op holds integer units while create() parses text, so the amount is turned back into
    // plain text.
    input.amountText = Money::fromUnits(op.integer("amount")).toPlain();
    Accounts(op.dm()).create(input);
}

void AccountOps::applyModify(sync::ReplayContext &op)
{
    Accounts(op.dm()).modify(op.row(Table, "row"), inputOf(op));
}

void AccountOps::applyAdjust(sync::ReplayContext &op)
{
    Accounts(op.dm()).adjustBy(op.row(Table, "row"), Money::fromUnits(op.integer("difference")));
}

void AccountOps::applyDelete(sync::ReplayContext &op)
{
    const qint64 id = op.row(Table, "row");
    // An op recorded by remove() meets the zero-balance test again here.
    if (op.flag("anyway"))
        Accounts(op.dm()).removeAnyway(id);
    else
        Accounts(op.dm()).remove(id);
}

} // namespace orvalo
