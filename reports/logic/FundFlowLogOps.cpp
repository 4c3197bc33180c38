/*
 * Replays recorded maintenance of the fund-flow log. Each handler reads its arguments from the
 * replay context, finds the rows of UList they refer to and hands the work to a FundFlowLog made
 * for that one call, so the handlers share no state.
 */
#include "reports/logic/FundFlowLogOps.h"

#include "entries/logic/RowsStillHere.h"
#include "reports/logic/FundFlowLog.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UList");

QString amount(const sync::ReplayContext &op, const char *key)
{
    // LogEdit takes amounts as typed text, so the recorded integer units are turned back into a
    // plain decimal.
    return Money::fromUnits(op.integer(key)).toPlain();
}

} // namespace

void FundFlowLogOps::applyModify(sync::ReplayContext &op)
{
    FundFlowLog(op.dm()).edit(op.row(Table, "row"), {.date = op.text("date"),
                                                     .type = op.text("type"),
                                                     .remark = op.text("remark"),
                                                     .in = amount(op, "in"),
                                                     .out = amount(op, "out"),
                                                     .account = op.name("account"),
                                                     .member = op.name("member")});
}

void FundFlowLogOps::applyDelete(sync::ReplayContext &op)
{
    FundFlowLog(op.dm()).removeRow(op.row(Table, "row"));
}

void FundFlowLogOps::applyDeleteListed(sync::ReplayContext &op)
{
    FundFlowLog(op.dm()).removeRows(rowsStillHere(op, Table, "rows"));
}

void FundFlowLogOps::applyRecompute(sync::ReplayContext &op)
{
    // The order of the rows matters here, since each balance builds on the one before it.
    FundFlowLog(op.dm()).recomputeRows(rowsStillHere(op, Table, "rows"));
}

} // namespace orvalo
