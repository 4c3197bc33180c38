/*
 * Gives the main window's commands their handlers. A handler builds its window only when the
 * command is chosen, either as a modal dialog on the stack or as a child handed to the context's
 * showChild. The handlers refer to the main window, its context and, for syncing, the driver, so
 * these must outlive the bindings. Entry windows and the new-plan dialog first pass the member and
 * account checks. The pictures for debts, credits and investments trigger the bound query commands
 * and copy their enabled state, so bindWindowCommands has to run before bindDashboardPictures.
 */
#include "account/WindowCommands.h"

#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/TfrmB_Manage.h"
#include "core/ui/TfrmBackup.h"
#include "core/ui/TfrmChangePass.h"
#include "core/ui/TfrmNewBook.h"
#include "core/ui/TfrmNewBook1.h"
#include "core/ui/TfrmOpenBook.h"
#include "debts/TfrmBorrow.h"
#include "debts/TfrmDebt.h"
#include "debts/TfrmTZ.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "import/TfrmD_A.h"
#include "import/TfrmD_B.h"
#include "import/TfrmD_D.h"
#include "import/TfrmD_In.h"
#include "import/TfrmD_Out.h"
#include "import/TfrmD_T.h"
#include "import/TfrmBillImport.h"
#include "import/TfrmStatementImport.h"
#include "masterdata/TfrmA_Manage.h"
#include "masterdata/TfrmFamily.h"
#include "masterdata/TfrmIn_Manage.h"
#include "masterdata/TfrmMRX.h"
#include "masterdata/TfrmOut_Manage.h"
#include "masterdata/TfrmP_Manage.h"
#include "masterdata/TfrmSZ_PX.h"
#include "masterdata/TfrmT_Manage.h"
#include "plans/TfrmPlan_EX.h"
#include "plans/TfrmPlan_New.h"
#include "plans/TfrmPlan_Now.h"
#include "plans/TfrmPlan_V.h"
#include "plans/TfrmSound.h"
#include "reports/CrossTabCommand.h"
#include "reports/TfrmA_Q.h"
#include "reports/TfrmBR_Q.h"
#include "reports/TfrmDR_Q.h"
#include "reports/TfrmE_I.h"
#include "reports/TfrmE_O.h"
#include "reports/TfrmP_A.h"
#include "reports/TfrmP_B.h"
#include "reports/TfrmP_D.h"
#include "reports/TfrmP_In.h"
#include "reports/TfrmP_Out.h"
#include "reports/TfrmPage1.h"
#include "reports/TfrmPage2.h"
#include "reports/TfrmPage3.h"
#include "reports/TfrmSZ_M.h"
#include "reports/TfrmSZ_Y.h"
#include "reports/TfrmTR_Q.h"
#include "reports/TfrmTZ_Qu.h"
#include "plans/TfrmUWarn.h"
#include "reports/logic/CrossTabReport.h"
#include "sync/ui/SyncDriver.h"
#include "sync/ui/TfrmSync.h"
#include "sync/ui/TfrmSyncConflicts.h"

namespace orvalo {

namespace {

// Dialog needs a constructor taking the context and a parent widget.
template <typename Dialog>
void runModal(TfrmMain &main, WindowContext &ctx)
{
    // On the stack, so the dialog and the connections to it end with this call, although it also
    // has a parent.
    Dialog dialog(ctx, &main);
    // The result of exec is dropped: a caller cannot tell an accepted dialog from a cancelled one.
    dialog.exec();
}

} // namespace

// The first-book wizard on an empty database, otherwise the given dialog.
template <typename Otherwise>
void firstBookOr(TfrmMain &main)
{
    // Counted at each call, not when the command is bound: with 0 books the wizard opens, and from
    // the first book on the same command opens the other dialog.
    if (Books(main.context().dm).count() == 0)
        runModal<TfrmNewBook>(main, main.context());
    else
        runModal<Otherwise>(main, main.context());
}

// Makes the same choice as the NewBook command, with the open-book dialog as the other branch, and
// returns only when the dialog shown has closed.
void openBookDialogAtStart(TfrmMain &main)
{
    firstBookOr<TfrmOpenBook>(main);
}

// Handlers run long after this function has returned, so they may capture by reference only what
// outlives it; locals such as the factories in the entries section are captured by copy.
void bindWindowCommands(TfrmMain &main)
{
    // A reference to the main window's own context: capturing it with &ctx refers to that object,
    // not to this local name.
    WindowContext &ctx = main.context();
    // Books and passwords, backup and restore.
    main.bind(MenuCommand::NewBook, [&main] { firstBookOr<TfrmNewBook1>(main); });
    // bind is left at its default of closing the working windows first, so they are gone even when
    // the dialog is then cancelled.
    main.bind(MenuCommand::OpenBook, [&main, &ctx] { runModal<TfrmOpenBook>(main, ctx); });
    // Created without a parent, and no pointer is kept here: the receiver behind showChild has to
    // take ownership.
    main.bind(MenuCommand::ManageBooks, [&ctx] { ctx.showChild(new TfrmB_Manage(ctx)); });
    main.bind(MenuCommand::ChangePassword, [&main, &ctx] { runModal<TfrmChangePass>(main, ctx); });
    main.bind(MenuCommand::Backup, [&main, &ctx] { runModal<TfrmBackup>(main, ctx); });
    main.bind(MenuCommand::Restore, [&main, &ctx] { runModal<TfrmRecover>(main, ctx); });

    // Master data and settings.
    main.bind(MenuCommand::Members, [&ctx] { ctx.showChild(new TfrmFamily(ctx)); });
    main.bind(MenuCommand::Accounts, [&ctx] { ctx.showChild(new TfrmA_Manage(ctx)); });
    main.bind(MenuCommand::Counterparties, [&ctx] { ctx.showChild(new TfrmP_Manage(ctx)); });
    main.bind(MenuCommand::IncomeCategories, [&ctx] { ctx.showChild(new TfrmIn_Manage(ctx)); });
    main.bind(MenuCommand::ExpenseCategories, [&ctx] { ctx.showChild(new TfrmOut_Manage(ctx)); });
    main.bind(MenuCommand::InvestmentCategories, [&ctx] { ctx.showChild(new TfrmT_Manage(ctx)); });
    // Same effect as runModal: the temporary lives until the end of the full expression, and exec
    // returns only when the dialog closes.
    main.bind(MenuCommand::SortSettings, [&main, &ctx] { TfrmSZ_PX(ctx, &main).exec(); });
    main.bind(MenuCommand::DefaultItems, [&main, &ctx] { TfrmMRX(ctx, &main).exec(); });

    // Everyday entries.
    auto entries = [&main, &ctx](MenuCommand id, std::function<QWidget *()> create) {
        // create is copied, as this parameter is gone by the time the command is chosen.
        main.bind(id, [&main, &ctx, create] {
            // Both checks answer true when something is missing, after asking for it, so true
            // means stop. With || a book without a member is not asked for an account in the same
            // go; the command has to be chosen again.
            if (main.myCheckF() || main.myCheckA())
                return;
            // The window is built only after the checks, so a stopped command leaves no window
            // without an owner.
            ctx.showChild(create());
        });
    };
    // The lambda returns the window's own type and std::function converts the pointer, so each
    // type used here must derive publicly from QWidget.
    entries(MenuCommand::Income, [&ctx] { return new TfrmInTable(ctx); });
    entries(MenuCommand::Expense, [&ctx] { return new TfrmOutTable(ctx); });
    entries(MenuCommand::Transfer, [&ctx] { return new TfrmChangeT(ctx); });
    entries(MenuCommand::Debt, [&ctx] { return new TfrmBorrow(ctx); });
    entries(MenuCommand::Credit, [&ctx] { return new TfrmDebt(ctx); });
    entries(MenuCommand::Investment, [&ctx] { return new TfrmTZ(ctx); });

    // Imports.
    main.bind(MenuCommand::ImportIncome, [&main, &ctx] { runModal<TfrmD_In>(main, ctx); });
    main.bind(MenuCommand::ImportExpense, [&main, &ctx] { runModal<TfrmD_Out>(main, ctx); });
    main.bind(MenuCommand::ImportTransfers, [&main, &ctx] { runModal<TfrmD_A>(main, ctx); });
    main.bind(MenuCommand::ImportDebts, [&main, &ctx] { runModal<TfrmD_B>(main, ctx); });
    main.bind(MenuCommand::ImportCredits, [&main, &ctx] { runModal<TfrmD_D>(main, ctx); });
    main.bind(MenuCommand::ImportInvestments, [&main, &ctx] { runModal<TfrmD_T>(main, ctx); });
    main.bind(MenuCommand::ImportBill, [&main, &ctx] { runModal<TfrmBillImport>(main, ctx); });
    main.bind(MenuCommand::ImportStatement, [&main, &ctx] { runModal<TfrmStatementImport>(main, ctx); });

    // Reports.
    main.bind(MenuCommand::FundFlowLog, [&ctx] { ctx.showChild(new TfrmPage3(ctx)); });
    main.bind(MenuCommand::IncomeQuery, [&ctx] { ctx.showChild(new TfrmP_In(ctx)); });
    main.bind(MenuCommand::ExpenseQuery, [&ctx] { ctx.showChild(new TfrmP_Out(ctx)); });
    main.bind(MenuCommand::TransferQuery, [&ctx] { ctx.showChild(new TfrmP_A(ctx)); });
    main.bind(MenuCommand::DebtQuery, [&ctx] { ctx.showChild(new TfrmP_B(ctx)); });
    main.bind(MenuCommand::CreditQuery, [&ctx] { ctx.showChild(new TfrmP_D(ctx)); });
    main.bind(MenuCommand::InvestmentQuery, [&ctx] { ctx.showChild(new TfrmTZ_Qu(ctx)); });
    main.bind(MenuCommand::RepaymentQuery, [&ctx] { ctx.showChild(new TfrmBR_Q(ctx)); });
    main.bind(MenuCommand::CollectionQuery, [&ctx] { ctx.showChild(new TfrmDR_Q(ctx)); });
    main.bind(MenuCommand::ReturnQuery, [&ctx] { ctx.showChild(new TfrmTR_Q(ctx)); });
    main.bind(MenuCommand::AccountQuery, [&ctx] { ctx.showChild(new TfrmA_Q(ctx)); });
    main.bind(MenuCommand::MonthlyReport, [&ctx] { ctx.showChild(new TfrmSZ_M(ctx)); });
    main.bind(MenuCommand::YearlyReport, [&ctx] { ctx.showChild(new TfrmSZ_Y(ctx)); });
    static const struct
    {
        MenuCommand id;
        EntrySide side;
        const char *by;
    } crossTabs[] = {
        {.id = MenuCommand::IncomeByCategory, .side = EntrySide::Income, .by = "category"},
        {.id = MenuCommand::IncomeByAccount, .side = EntrySide::Income, .by = "account"},
        {.id = MenuCommand::IncomeByMember, .side = EntrySide::Income, .by = "member"},
        {.id = MenuCommand::ExpenseByCategory, .side = EntrySide::Expense, .by = "category"},
        {.id = MenuCommand::ExpenseByAccount, .side = EntrySide::Expense, .by = "account"},
        {.id = MenuCommand::ExpenseByMember, .side = EntrySide::Expense, .by = "member"},
    };
    // The row for ExpenseByAccount, for example, looks up the kind for EntrySide::Expense and
    // "account", and its handler passes that kind to mySumReport. A further cross-tab needs a row
    // in the table and a kind that CrossTabKind::of can find.
    for (const auto &c : crossTabs) {
        // The handler keeps referring to the object returned here, so it must live as long as the
        // binding; a reference to a temporary would dangle once the loop moves on.
        const CrossTabKind &kind = CrossTabKind::of(c.side, QLatin1String(c.by));
        main.bind(c.id, [&main, &ctx, &kind] { mySumReport(ctx, &main, kind); });
    }
    main.bind(MenuCommand::Statistics, [&ctx] { ctx.showChild(new TfrmPage1(ctx)); });
    main.bind(MenuCommand::OpenAmountStatistics, [&ctx] { ctx.showChild(new TfrmPage2(ctx)); });
    main.bind(MenuCommand::IncomeAnalysis, [&ctx] { ctx.showChild(new TfrmE_I(ctx)); });
    main.bind(MenuCommand::ExpenseAnalysis, [&ctx] { ctx.showChild(new TfrmE_O(ctx)); });

    // Plans and reminders.
    main.bind(MenuCommand::NewPlan, [&main, &ctx] {
        // The same guard as for the entries, written out because this command ends in a modal
        // dialog and not in showChild.
        if (main.myCheckF() || main.myCheckA())
            return;
        runModal<TfrmPlan_New>(main, ctx);
    });
    main.bind(MenuCommand::ViewPlans, [&ctx] { ctx.showChild(new TfrmPlan_V(ctx)); });
    main.bind(MenuCommand::ExecutePlans, [&ctx] { ctx.showChild(new TfrmPlan_EX(ctx)); });
    main.bind(MenuCommand::TodaysPlans, [&main, &ctx] { runModal<TfrmPlan_Now>(main, ctx); });
    main.bind(MenuCommand::Reminders, [&ctx] { ctx.showChild(new TfrmUWarn(ctx)); });
    main.bind(MenuCommand::ReminderSound, [&main, &ctx] { runModal<TfrmSound>(main, ctx); });
}

// The driver is captured by reference in all three handlers, so it must live as long as the
// commands can be chosen.
void bindSyncCommands(TfrmMain &main, SyncDriver &driver)
{
    WindowContext &ctx = main.context();
    // Copied into the handlers that use it, since this local ends with the function. A false
    // answer from syncNow leads to the message that the book is not synced.
    const auto now = [&main, &driver] {
        if (!driver.syncNow())
            Messages::info(&main, QStringLiteral("这个账簿没有同步。要和家里的其它电脑同步，请用“同步设置…”开始同步。"));
    };
    // Bound with closesChildren false, like SyncNow below, so an open working window stays open
    // while the settings are shown.
    main.bind(MenuCommand::SyncSettings, [&main, &ctx, &driver, now] {
        TfrmSync dialog(ctx, &main);
        dialog.changed = [&driver] { driver.bookChanged(); };
        dialog.syncNow = now;
        // The list shows what a round brought while the dialog is open.
        QObject::connect(&driver, &SyncDriver::roundDone, &dialog, &TfrmSync::refresh);
        dialog.exec();
    }, false);
    main.bind(MenuCommand::SyncNow, now, false);
    // Unlike the two commands above, this one closes the working windows first.
    main.bind(MenuCommand::SyncConflicts, [&main, &ctx, &driver] {
        TfrmSyncConflicts dialog(ctx, &main);
        // The sums are taken again before the round starts. The answer of syncNow is ignored, so
        // no message appears here for a book that is not synced.
        dialog.resolved = [&driver, &ctx] {
            ctx.mySum();
            driver.syncNow();
        };
        // The dialog is the receiver, so the connection ends when it is destroyed at the end of
        // the handler; opening it repeatedly does not pile up connections.
        QObject::connect(&driver, &SyncDriver::roundDone, &dialog, &TfrmSyncConflicts::refresh);
        dialog.exec();
    });
}

// The captions are keys and must match character for character, underscores and mnemonics
// included. Each caption in queries must name an existing command, because its pointer is used
// directly when the enabled state is read.
void bindDashboardPictures(TfrmMain &main)
{
    WindowContext &ctx = main.context();
    // The debt, credit and investment pictures run their query commands; an account kind's picture
    // opens the account query on that kind, when a book is open.
    static const QHash<QString, QString> queries = {
        {QStringLiteral("债务________________________"), QStringLiteral("债务查询 &B")},
        {QStringLiteral("债权________________________"), QStringLiteral("债权查询 &D")},
        {QStringLiteral("投资________________________"), QStringLiteral("投资查询 &T")},
    };
    // Maps the picture's full caption to the bare kind that TfrmA_Q is given. Both tables are
    // static, so the click handler can read them after this function has returned.
    static const QHash<QString, QString> accountKinds = {
        {QStringLiteral("现金________________________"), QStringLiteral("现金")},
        {QStringLiteral("银行卡______________________"), QStringLiteral("银行卡")},
        {QStringLiteral("电子账户____________________"), QStringLiteral("电子账户")},
        {QStringLiteral("其它________________________"), QStringLiteral("其它")},
        {QStringLiteral("信用卡______________________"), QStringLiteral("信用卡")},
    };
    for (auto it = queries.cbegin(); it != queries.cend(); ++it)
        main.dashboard()->setPictureEnabled(it.key(), main.command(it.value())->isEnabled());
    for (auto it = accountKinds.cbegin(); it != accountKinds.cend(); ++it)
        main.dashboard()->setPictureEnabled(it.key(), true);
    // One connection serves all pictures and tells them apart by caption; with main as the
    // receiver it ends together with the main window.
    QObject::connect(main.dashboard(), &DashboardView::pictureClicked, &main, [&main, &ctx](const QString &caption) {
        // Tested at the click, because books are opened and closed while the pictures of the
        // account kinds stay enabled.
        if (ctx.values.CurrentBook.isEmpty())
            return;
        if (accountKinds.contains(caption)) {
            // The lambda refers to caption, which is only sure to exist during this signal, so
            // guarded has to run it before returning.
            guarded(&main, [&] { ctx.showChild(new TfrmA_Q(ctx, accountKinds.value(caption))); });
        } else if (QAction *action = main.command(queries.value(caption)); action && action->isEnabled()) {
            // Runs the bound handler just as the menu would, including the closing of working
            // windows. A caption found in neither table looks up no command and the click does
            // nothing.
            action->trigger();
        }
    });
}

} // namespace orvalo
