/*
 * Replays the transfer ops by turning each op's arguments back into a TransferInput and handing it
 * to Transfers, so a replay runs through the same checks, balance moves and log rows as a direct
 * entry.
 */
#include "entries/logic/TransferOps.h"

#include "entries/logic/RowsStillHere.h"
#include "entries/logic/Transfers.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("ChangeT");

TransferInput inputOf(const sync::ReplayContext &op)
{
    // The op carries the amount as integer units, but Transfers parses text, hence toPlain.
    return {.date = op.text("date"),
            .source = op.name("source"),
            .destination = op.name("destination"),
            .amount = Money::fromUnits(op.integer("amount")).toPlain(),
            .member = op.name("member"),
            .remark = op.text("remark")};
}

} // namespace

void TransferOps::applySave(sync::ReplayContext &op)
{
    Transfers(op.dm()).save(inputOf(op));
}

void TransferOps::applyModify(sync::ReplayContext &op)
{
    if (op.deletedMeanwhile(Table, "row")) {
        // Changed here, deleted there: the change wins and the transfer comes back as changed.
        op.reviveAs(Table, "row");
        Transfers(op.dm()).save(inputOf(op));
        return;
    }
    Transfers(op.dm()).modify(op.row(Table, "row"), inputOf(op));
}

void TransferOps::applyDelete(sync::ReplayContext &op)
{
    // A RowMissing from op.row is not caught here and goes to the caller, unlike in
    // applyDeleteListed.
    Transfers(op.dm()).remove(op.row(Table, "row"));
}

void TransferOps::applyDeleteListed(sync::ReplayContext &op)
{
    Transfers(op.dm()).removeRows(rowsStillHere(op, Table, "rows"));
}

} // namespace orvalo
