/*
 * Replays the ops of the category and contact lists: the op's "table" selects the NameList, and a
 * NameListEditor for that list repeats the create, modify or delete with the same checks.
 */
#include "masterdata/logic/NameListOps.h"

#include "masterdata/logic/NameListEditor.h"
#include "sync/journal/ReplayContext.h"

#include <stdexcept>

namespace orvalo {

namespace {

// Returns a reference into the static list table, so it outlives the editor built on it. An
// unknown table throws before anything is written.
const NameList &listOf(const sync::ReplayContext &op)
{
    const QString table = op.text("table");
    for (const NameList &list : NameList::all())
        if (QLatin1String(list.table) == table)
            return list;
    throw std::invalid_argument("a name list op of no name list");
}

} // namespace

void NameListOps::applyCreate(sync::ReplayContext &op)
{
    NameListEditor(op.dm(), listOf(op)).create(op.text("name"), op.text("remark"));
}

void NameListOps::applyModify(sync::ReplayContext &op)
{
    const NameList &list = listOf(op);
    // The row is looked up in the table of the matched list. "was" is not used, as modify reads
    // the current name itself.
    NameListEditor(op.dm(), list).modify(op.row(QLatin1String(list.table), "row"), op.text("name"), op.text("remark"));
}

void NameListOps::applyDelete(sync::ReplayContext &op)
{
    const NameList &list = listOf(op);
    NameListEditor(op.dm(), list).remove(op.row(QLatin1String(list.table), "row"));
}

} // namespace orvalo
