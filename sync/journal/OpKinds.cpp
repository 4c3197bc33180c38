/*
 * Finds the function that replays an op from the op's kind string. The constant table Kinds pairs
 * each kind with an apply function of the class that also declares the name, for instance
 * BookOps::Rename with BookOps::applyRename. applierFor() copies that table into a hash on its
 * first call and answers from the hash afterwards. A kind can be replayed through this lookup only
 * if it has a row in the table, so a new kind of op needs its row here as well as its apply
 * function.
 */
#include "sync/journal/OpKinds.h"

#include "core/BookOps.h"
#include "debts/logic/OpenAmountOps.h"
#include "entries/logic/PostingOps.h"
#include "entries/logic/TransferOps.h"
#include "import/logic/BillImportOps.h"
#include "import/logic/BillSettingsOps.h"
#include "import/logic/SheetImportOps.h"
#include "import/logic/StatementImportOps.h"
#include "import/logic/StatementMapOps.h"
#include "masterdata/logic/AccountOps.h"
#include "masterdata/logic/BookSettingsOps.h"
#include "masterdata/logic/MasterRowOps.h"
#include "masterdata/logic/MemberOps.h"
#include "masterdata/logic/NameListOps.h"
#include "plans/logic/PlanOps.h"
#include "plans/logic/ReminderOps.h"
#include "reports/logic/FundFlowLogOps.h"
#include "sync/journal/SyncConflicts.h"

#include <QHash>

namespace orvalo::sync {

namespace {

// One row of the table. Both members are pointers to things that live as long as the program, so
// the table can be a compile-time constant and needs no cleanup.
struct Known
{
    // Read as Latin-1, and has to be unique in the table: insert() replaces an earlier entry with
    // the same key, so of two rows with one name only the later would be found.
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
    // Imports: one op per run, its rows as checked.
    {SheetImportOps::Run, SheetImportOps::applyRun},
    {BillImportOps::Run, BillImportOps::applyRun},
    {StatementImportOps::Run, StatementImportOps::applyRun},
    {SyncConflicts::Resolve, SyncConflicts::applyResolve},
    // The synced book, its settings and master data.
    {BookOps::Rename, BookOps::applyRename},
    {BookOps::Password, BookOps::applyPassword},
    {BookSettingsOps::SortOrders, BookSettingsOps::applySortOrders},
    {BookSettingsOps::DefaultItems, BookSettingsOps::applyDefaultItems},
    {AccountOps::Create, AccountOps::applyCreate},
    {AccountOps::Modify, AccountOps::applyModify},
    {AccountOps::Adjust, AccountOps::applyAdjust},
    {AccountOps::Delete, AccountOps::applyDelete},
    {MemberOps::Create, MemberOps::applyCreate},
    {MemberOps::Modify, MemberOps::applyModify},
    {MemberOps::Delete, MemberOps::applyDelete},
    {NameListOps::Create, NameListOps::applyCreate},
    {NameListOps::Modify, NameListOps::applyModify},
    {NameListOps::Delete, NameListOps::applyDelete},
    {MasterRowOps::QuickCode, MasterRowOps::applyQuickCode},
    {MasterRowOps::UseCount, MasterRowOps::applyUseCount},
    {MasterRowOps::State, MasterRowOps::applyState},
    // Import settings.
    {BillSettingsOps::SetAccount, BillSettingsOps::applySetAccount},
    {BillSettingsOps::RemoveAccount, BillSettingsOps::applyRemoveAccount},
    {BillSettingsOps::SetRule, BillSettingsOps::applySetRule},
    {BillSettingsOps::RemoveRule, BillSettingsOps::applyRemoveRule},
    {StatementMapOps::Save, StatementMapOps::applySave},
    {StatementMapOps::Remove, StatementMapOps::applyRemove},
};

} // namespace

// The kind has to match exactly, letter case included. An unknown one, with no row in the table,
// gives nullptr instead of an exception, so the caller has to test the result before calling it.
Applier applierFor(const QString &kind)
{
    // Built once by the lambda, on the first call; if several threads arrive together, the
    // language lets one build it while the others wait, and after that the hash is only read.
    static const QHash<QString, Applier> byName = [] {
        QHash<QString, Applier> all;
        for (const Known &k : Kinds)
            all.insert(QLatin1String(k.kind), k.apply);
        return all;
    }();
    return byName.value(kind, nullptr);
}

} // namespace orvalo::sync
