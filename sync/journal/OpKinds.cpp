#include "sync/journal/OpKinds.h"

#include "entries/logic/PostingOps.h"
#include "entries/logic/TransferOps.h"
#include "import/logic/BillImportOps.h"
#include "import/logic/SheetImportOps.h"
#include "import/logic/StatementImportOps.h"
#include "reports/logic/FundFlowLogOps.h"

#include "sync/journal/SyncConflicts.h"

#include <QHash>

namespace orvalo::sync {

namespace {

struct Known
{
    const char *kind;
    Applier apply;
};

// Every kind an op can have, with the use case that replays it. A kind's name is part of the op
// format: never renamed.
constexpr Known Kinds[] = {
    {PostingOps::Save, PostingOps::applySave},
    {PostingOps::Modify, PostingOps::applyModify},
    {PostingOps::Delete, PostingOps::applyDelete},
    {PostingOps::DeleteListed, PostingOps::applyDeleteListed},
    {TransferOps::Save, TransferOps::applySave},
    {TransferOps::Modify, TransferOps::applyModify},
    {TransferOps::Delete, TransferOps::applyDelete},
    {TransferOps::DeleteListed, TransferOps::applyDeleteListed},
    {FundFlowLogOps::Modify, FundFlowLogOps::applyModify},
    {FundFlowLogOps::Delete, FundFlowLogOps::applyDelete},
    {FundFlowLogOps::DeleteListed, FundFlowLogOps::applyDeleteListed},
    {FundFlowLogOps::Recompute, FundFlowLogOps::applyRecompute},
    // Imports: one op per run, its rows as checked.
    {SheetImportOps::Run, SheetImportOps::applyRun},
    {BillImportOps::Run, BillImportOps::applyRun},
    {StatementImportOps::Run, StatementImportOps::applyRun},
    {SyncConflicts::Resolve, SyncConflicts::applyResolve},
};

} // namespace

Applier applierFor(const QString &kind)
{
    static const QHash<QString, Applier> byName = [] {
        QHash<QString, Applier> all;
        for (const Known &k : Kinds)
            all.insert(QLatin1String(k.kind), k.apply);
        return all;
    }();
    return byName.value(kind, nullptr);
}

} // namespace orvalo::sync
