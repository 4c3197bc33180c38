/*
 * Replays the corrections of a quick code, a use count and a state through the same MasterRows
 * setters that record them, so replayed values pass the same checks as typed ones.
 */
#include "masterdata/logic/MasterRowOps.h"

#include "masterdata/logic/MasterRows.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncNames.h"

#include <stdexcept>

namespace orvalo {

namespace {

// Only a list of names takes these corrections.
QString tableOf(const sync::ReplayContext &op)
{
    const QString table = op.text("table");
    // The table name comes from the op and ends up in SQL text, so one without a name column is
    // refused before any setter runs.
    if (sync::nameColumnOf(table).isEmpty())
        throw std::invalid_argument("a master row op of no name list");
    return table;
}

} // namespace

void MasterRowOps::applyQuickCode(sync::ReplayContext &op)
{
    const QString table = tableOf(op);
    MasterRows::setQuickCode(op.dm(), table, op.row(table, "row"), op.text("code"));
}

void MasterRowOps::applyUseCount(sync::ReplayContext &op)
{
    const QString table = tableOf(op);
    // setUseCount takes text, so the number is turned back into digits: 12 becomes "12", while
    // 1000000 has seven characters and is refused.
    MasterRows::setUseCount(op.dm(), table, op.row(table, "row"), QString::number(op.integer("count")));
}

void MasterRowOps::applyState(sync::ReplayContext &op)
{
    const QString table = tableOf(op);
    MasterRows::setState(op.dm(), table, op.row(table, "row"), op.flag("enabled"));
}

} // namespace orvalo
