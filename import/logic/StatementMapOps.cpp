/*
 * Replays the saving and removing of a column map through StatementMaps, so a replayed map passes
 * the same checks as any other save, and a refusal leaves here as an exception.
 */
#include "import/logic/StatementMapOps.h"

#include "import/logic/StatementMaps.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

void StatementMapOps::applySave(sync::ReplayContext &op)
{
    // The keys must match those mapArgs() writes in StatementMaps.cpp; builtIn is not carried and
    // stays false.
    StatementMaps(op.dm()).save({.name = op.text("name"),
                                 .encoding = op.text("encoding"),
                                 .skip = int(op.integer("skip")),
                                 .date = op.text("date"),
                                 .dateFormat = op.text("dateFormat"),
                                 .amount = op.text("amount"),
                                 .in = op.text("in"),
                                 .out = op.text("out"),
                                 .party = op.text("party"),
                                 .remark = op.text("remark"),
                                 .balance = op.text("balance"),
                                 .spendingPositive = op.flag("spendingPositive")});
}

void StatementMapOps::applyRemove(sync::ReplayContext &op)
{
    // A name the book does not hold is passed over, so removing twice is harmless.
    StatementMaps(op.dm()).remove(op.text("name"));
}

} // namespace orvalo
