#include "sync/journal/OpKinds.h"

#include "debts/logic/OpenAmountOps.h"
#include "entries/logic/PostingOps.h"
#include "entries/logic/TransferOps.h"
#include "plans/logic/PlanOps.h"
#include "plans/logic/ReminderOps.h"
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
    // Debts, credits and investments.
    {OpenAmountOps::Save, OpenAmountOps::applySave},
    {OpenAmountOps::Modify, OpenAmountOps::applyModify},
    {OpenAmountOps::Delete, OpenAmountOps::applyDelete},
    {OpenAmountOps::DeleteListed, OpenAmountOps::applyDeleteListed},
    {OpenAmountOps::Increase, OpenAmountOps::applyIncrease},
    {OpenAmountOps::Decrease, OpenAmountOps::applyDecrease},
    {OpenAmountOps::Repay, OpenAmountOps::applyRepay},
    {OpenAmountOps::Return, OpenAmountOps::applyReturn},
    {OpenAmountOps::DeleteRecord, OpenAmountOps::applyDeleteRecord},
    {OpenAmountOps::WriteOff, OpenAmountOps::applyWriteOff},
    // Plans and reminders.
    {PlanOps::Save, PlanOps::applySave},
    {PlanOps::Delete, PlanOps::applyDelete},
    {PlanOps::DeleteListed, PlanOps::applyDeleteListed},
    {PlanOps::Execute, PlanOps::applyExecute},
    {ReminderOps::Create, ReminderOps::applyCreate},
    {ReminderOps::Modify, ReminderOps::applyModify},
    {ReminderOps::Delete, ReminderOps::applyDelete},
    {ReminderOps::SetEnabled, ReminderOps::applySetEnabled},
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
