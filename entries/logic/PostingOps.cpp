/*
 * Replays recorded posting ops through the same Postings methods that the window's edits reach, so
 * the checks, balance moves and log entries are made again. The op's table picks the kind, and its
 * arguments are turned back into a PostingInput.
 */
#include "entries/logic/PostingOps.h"

#include "entries/logic/Postings.h"
#include "entries/logic/RowsStillHere.h"
#include "sync/journal/ReplayContext.h"

#include <stdexcept>

namespace orvalo {

namespace {

const PostingKind &kindOf(const sync::ReplayContext &op)
{
    const QString table = op.text("table");
    for (const PostingKind *kind : {&PostingKind::income(), &PostingKind::expense()})
        if (kind->table == table)
            return *kind;
    // No kind is assumed for an unknown table, as the wrong one would move the balance the wrong
    // way.
    throw std::invalid_argument("a posting op of no posting table");
}

PostingInput inputOf(const sync::ReplayContext &op)
{
    // The op carries the amount as whole units; it becomes plain text again because Postings reads
    // amounts as typed.
    return {.date = op.text("date"),
            .category = op.name("category"),
            .amount = Money::fromUnits(op.integer("amount")).toPlain(),
            .account = op.name("account"),
            .member = op.name("member"),
            .remark = op.text("remark")};
}

} // namespace

void PostingOps::applySave(sync::ReplayContext &op)
{
    Postings(op.dm(), kindOf(op)).save(inputOf(op));
}

void PostingOps::applyModify(sync::ReplayContext &op)
{
    const PostingKind &kind = kindOf(op);
    if (op.deletedMeanwhile(kind.table, "row")) {
        // Changed here, deleted there: the change wins and the posting comes back as changed.
        op.reviveAs(kind.table, "row");
        // modify() refuses a row that is gone, so the posting is inserted anew.
        Postings(op.dm(), kind).save(inputOf(op));
        return;
    }
    Postings(op.dm(), kind).modify(op.row(kind.table, "row"), inputOf(op));
}

void PostingOps::applyDelete(sync::ReplayContext &op)
{
    const PostingKind &kind = kindOf(op);
    Postings(op.dm(), kind).remove(op.row(kind.table, "row"));
}

void PostingOps::applyDeleteListed(sync::ReplayContext &op)
{
    const PostingKind &kind = kindOf(op);
    Postings(op.dm(), kind).removeRows(rowsStillHere(op, kind.table, "rows"));
}

} // namespace orvalo
