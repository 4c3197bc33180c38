/*
 * Starts the whole application over a test data folder, triggers its menu commands and reads back
 * what menus, status panels, dashboard labels and child windows show. Most cases run start() first
 * and then openBook(), because the main pointer is null until start() has succeeded; rows needed
 * at start-up go into the folder's database before that. The UI harness stands in for the user: it
 * records messages, opened URLs and modal titles, and gives the answers and dialog clicks that a
 * case has queued. Amounts are stored as integers in units of 1/10,000, so figures are compared as
 * formatted text.
 */
#include "account/AccountApp.h"
#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/Books.h"
#include "core/TfrmDM.h"
#include "reports/ReportControls.h"
#include "core/ui/TfrmOpenBook.h"
#include "core/ui/ListFrame.h"
#include "core/ui/ElidedLabel.h"
#include "core/Money.h"
#include "entries/logic/Postings.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "masterdata/TfrmA_Manage.h"
#include "masterdata/TfrmFamily.h"
#include "plans/SoundPlayer.h"
#include "plans/TfrmPlan_EX.h"
#include "plans/TfrmPlan_V.h"
#include "reports/GroupRowsModel.h"
#include "reports/TfrmPage1.h"
#include "reports/TfrmSZ_M.h"
#include "reports/TfrmSZ_Y.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QSet>
#include <QMenu>
#include <QComboBox>
#include <QCheckBox>
#include <QDateEdit>
#include <QTableView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QStatusBar>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Returns the captions in menu-bar order, so comparing against a list checks the order of the
// menus as well as which ones show.
QStringList visibleMenus(TfrmMain *main)
{
    QStringList names;
    for (QAction *action : main->menuBar()->actions())
        if (action->isVisible())
            names << action->text();
    return names;
}

// Separators are actions too in Qt, so they are left out; otherwise the sizes and lists compared
// below would count them.
QStringList visibleItems(QMenu *menu)
{
    QStringList names;
    for (QAction *action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            names << action->text();
    return names;
}

// Members are destroyed in reverse order, so the application goes before the harness and the
// folder it works on. The main pointer is borrowed from app and is not cleared by app.reset(), so
// start() has to run again before it is used.
class MainWindow : public ::testing::Test
{
protected:
    // The date is fixed before the application starts, so the status bar's date and the due plans
    // do not depend on the real clock. A failed ASSERT leaves just this helper, not the calling
    // case; main then keeps its earlier value, null on a first start.
    void start()
    {
        app = std::make_unique<AccountApp>(folder.path());
        app->values().TodayText = QStringLiteral("2024-02-10");
        ASSERT_TRUE(app->start());
        main = app->mainWindow();
    }

    // Puts the book name straight into the session values, without the open-book dialog and its
    // password, and then refreshes the menus and the figures by hand. It needs a started
    // application, because it goes through app and main.
    void openBook(const QString &book)
    {
        app->values().CurrentBook = book;
        app->dm().myShow(true);
        main->mySum();
    }

    test::TestFolder folder;
    test::UiHarness ui;
    std::unique_ptr<AccountApp> app;
    TfrmMain *main = nullptr;
};

} // namespace

// Dashboard labels are looked up by their full caption, underscores included, so a changed caption
// breaks the lookup as well as the display.
TEST_F(MainWindow, WithoutABookOnlyTheBookAndHelpMenusShowAndTheDashboardIsEmpty)
{
    start();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(visibleMenus(main), (QStringList{"账簿【&Z】", "帮助【&H】"}));
    EXPECT_EQ(visibleItems(main->menu("账簿【&Z】")), (QStringList{"新建账簿 &N", "打开账簿 &O", "退出 &X"}));
    EXPECT_FALSE(main->toolBar()->isEnabled());
    for (const char *caption : {"现金________________________", "信用卡______________________", "资金合计：",
                                "净资金：", "负债合计："})
        EXPECT_EQ(main->dashboard()->valueLabel(QString::fromUtf8(caption))->text(), QStringLiteral("0.00"));
    EXPECT_EQ(main->statusPanel(0)->text(), QStringLiteral("Orvalo记账软件"));
    // 10 February 2024 is the first day of the lunar year and a Saturday, so this one date checks
    // both calendars and the weekday.
    EXPECT_EQ(main->statusPanel(1)->text(), QStringLiteral("公历2024年02月10日 农历二零二四年一月初一  星期六"));
    // With no income there is nothing to divide by, so the ratio is shown as a dash and not as 0%.
    EXPECT_EQ(main->statusPanel(2)->text(), QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：—"));
    EXPECT_TRUE(ui.shown.isEmpty());
}

// On a small screen the status bar's figures were cut mid-number ("支出占收入：0.") and below that
// its panels overlapped. The figures come first: whole at 1024 wide; narrower, every panel is
// elided with its whole text in the tooltip, and the panels never overlap.
TEST_F(MainWindow, TheStatusBarFitsSmallScreensFiguresFirst)
{
    // Seven-digit and six-digit amounts with decimals make the figures panel long enough for the
    // narrow widths below to matter. Both rows lie in February 2024, the month of the fixed date.
    folder.addBook(QStringLiteral("家"));
    Database &db = folder.db();
    db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, AMoney, theType) VALUES ('钱', '家', 0, '现金')"));
    db.run(QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) "
                          "VALUES ('家', '2024-02-01', '工资', ?, '钱', '我')"),
           *Money::parse("1234567.89"));
    db.run(QStringLiteral("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName) "
                          "VALUES ('家', '2024-02-03', '餐饮', ?, '钱', '我')"),
           *Money::parse("-987654.32"));
    start();
    openBook(QStringLiteral("家"));
    main->FormShow();
    const QString figures = main->statusPanel(2)->text();
    ASSERT_TRUE(figures.startsWith(QStringLiteral("收入：1,234,567.89 支出：-987,654.32"))) << figures.toStdString();

    // A true flag demands that the text fits; a false one demands nothing and merely skips the
    // check. At 1024, for example, the figures must be whole while the other panels may or may not
    // be cut.
    struct Case { int width; bool figuresWhole; bool allWhole; };
    // Without sync the fourth panel is hidden; with a household its short state comes right after
    // the figures.
    for (const QString &syncState : {QString(), QStringLiteral("2 个冲突")}) {
        SCOPED_TRACE(syncState.toStdString());
        // QLabel::setText is not virtual, so the pointer's type decides which setText runs; the
        // cast selects the one of ElidedLabel.
        static_cast<ElidedLabel *>(main->statusPanel(3))->setText(syncState);
        main->statusPanel(3)->setVisible(!syncState.isEmpty());
        // The previous round ended at 1366, so both rounds are brought to the same width before
        // the cases begin.
        main->resize(900, 600);
        QCoreApplication::processEvents();
        // The fourth panel is hidden when there is no sync state, and a hidden widget's geometry
        // is not kept up by the layout, so it is left out of the overlap checks.
        const int panels = syncState.isEmpty() ? 3 : 4;
        // The window shrinks from 1024 to 640 and then grows to 1366, so the last case also shows
        // that shortened panels recover their whole text and lose their tooltips.
        for (const Case c : {Case{1024, true, false}, Case{800, false, false}, Case{640, false, false},
                             Case{1366, true, true}}) {
            SCOPED_TRACE(c.width);
            main->resize(c.width, 600);
            // A resize posts layout requests, and handling those can post more. Several passes let
            // the geometry settle before it is measured; after a single pass the old positions
            // could still be read.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const QRect bar = main->statusBar()->rect();
            for (int i = 0; i < panels; ++i) {
                const QLabel *panel = main->statusPanel(i);
                SCOPED_TRACE(i);
                EXPECT_TRUE(bar.contains(panel->geometry())) << panel->geometry().right() << " > " << bar.right();
                // Starting at i + 1 compares each pair once: three pairs for three panels, six for
                // four.
                for (int j = i + 1; j < panels; ++j)
                    EXPECT_FALSE(panel->geometry().intersects(main->statusPanel(j)->geometry()));
                // Measures the full text against the room inside the panel. This works since
                // text() is expected to keep the whole string even while a shortened one is drawn;
                // the tooltip check on the next line relies on the same thing.
                const bool whole = panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width();
                EXPECT_EQ(panel->toolTip(), whole ? QString() : panel->text());
                if (c.allWhole) {
                    EXPECT_TRUE(whole);
                }
            }
            // Measures the figures string taken before any resizing, so a panel that had shortened
            // its own text would still fail here. For an empty sync state the width is 0, so the
            // second check matters in the round with a conflict text.
            if (c.figuresWhole) {
                EXPECT_LE(main->statusPanel(2)->fontMetrics().horizontalAdvance(figures),
                          main->statusPanel(2)->contentsRect().width());
                EXPECT_LE(main->statusPanel(3)->fontMetrics().horizontalAdvance(syncState),
                          main->statusPanel(3)->contentsRect().width());
            }
        }
    }
    // After all the shrinking and growing the stored text must be unchanged: shortening affects
    // the drawing and never the content.
    EXPECT_EQ(main->statusPanel(2)->text(), figures);
}

// The lock file taken by the case itself plays the running first copy. The second copy has to give
// up before it builds a window, hence the null mainWindow().
TEST_F(MainWindow, ASecondStartWarnsAndEnds)
{
    QLockFile first(AccountApp::lockPath());
    // A timeout of 0 means one attempt without waiting, so a lock left over from elsewhere fails
    // the case at once.
    ASSERT_TRUE(first.tryLock(0));
    AccountApp second(folder.path());
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.mainWindow(), nullptr);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Warning);
    EXPECT_EQ(ui.shown[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Orvalo 已经打开了！"));
    // The lock has to be released before start(), which would otherwise be refused in the same
    // way.
    first.unlock();
    start(); // the first copy gone, a start works again
}

// Unlike the refused second copy, this start gets as far as building the main window: mainWindow()
// can be dereferenced here, but the window is not visible.
TEST_F(MainWindow, AMissingDatabaseShowsTheMessageOpensTheProductPageAndEnds)
{
    QFile::remove(folder.folder().databasePath());
    AccountApp account(folder.path());
    EXPECT_FALSE(account.start());
    EXPECT_FALSE(account.mainWindow()->isVisible());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Orvalo 的 数据库文件 不存在，请尽快与我们联系！")});
    ASSERT_EQ(ui.openedUrls.size(), 1);
    // Just the end of the address is compared, so the case does not depend on the host.
    EXPECT_TRUE(ui.openedUrls[0].toString().endsWith(QStringLiteral("/qvx/")));
}

TEST_F(MainWindow, AnOpenBookShowsItsMenusAndItsMoneyWithLiabilitiesInRed)
{
    // The expected figures come from three rows: cash 1,234.50, a card balance of -500 and 2,000
    // borrowed. Borrowed money is stored positive but counts as a liability, so liabilities are
    // -500 - 2,000 = -2,500.00 and net funds are 1,234.50 - 2,500 = -1,265.50.
    Database &db = folder.db();
    db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) VALUES ('卡', '家', '启用', ?, '信用卡')"),
           Money::fromYuan(-500));
    db.run(QStringLiteral("INSERT INTO Borrow (BName, BMoney) VALUES ('家', ?)"), Money::fromYuan(2000));
    db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) VALUES ('钱', '家', '启用', ?, '现金')"),
           *Money::parse("1234.5"));
    start();
    openBook(QStringLiteral("家"));
    EXPECT_EQ(visibleMenus(main).size(), 8);
    EXPECT_TRUE(main->toolBar()->isEnabled());
    EXPECT_EQ(visibleItems(main->menu("账簿【&Z】")).size(), 12); // with the sync group
    DashboardView *d = main->dashboard();
    EXPECT_EQ(d->valueLabel("现金________________________")->text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(d->valueLabel("负债合计：")->text(), QStringLiteral("-2,500.00"));
    EXPECT_EQ(d->valueLabel("净资金：")->text(), QStringLiteral("-1,265.50"));
    // Red marks the liability label and must not spread to cash, so one label of either kind is
    // checked.
    EXPECT_TRUE(d->valueLabel("债务________________________")->styleSheet().contains("red"));
    EXPECT_FALSE(d->valueLabel("现金________________________")->styleSheet().contains("red"));
    EXPECT_TRUE(d->valueLabel("现金________________________")->font().bold());
    EXPECT_TRUE(d->valueLabel("现金________________________")->alignment() & Qt::AlignRight);

    // Closing the book must undo what opening did: the menus drop from eight to two and the
    // figures return to zero. The last check reads through the pointer d taken earlier, so the
    // dashboard has to be reused and not rebuilt.
    main->command(MenuCommand::CloseBook)->trigger();
    EXPECT_TRUE(app->values().CurrentBook.isEmpty());
    EXPECT_EQ(visibleMenus(main).size(), 2);
    EXPECT_EQ(d->valueLabel("现金________________________")->text(), QStringLiteral("0.00"));
}

TEST_F(MainWindow, CommandsAreEnabledAndShortcutsAreSet)
{
    start();
    openBook(QStringLiteral("家"));
    EXPECT_TRUE(main->command(MenuCommand::MonthlyReport)->isEnabled());
    EXPECT_TRUE(main->command(MenuCommand::NewPlan)->isEnabled());
    EXPECT_TRUE(main->command(MenuCommand::ImportIncome)->isEnabled());
    EXPECT_EQ(main->command(MenuCommand::Income)->shortcut(), QKeySequence("Ctrl+I"));
    EXPECT_EQ(main->command(MenuCommand::Investment)->shortcut(), QKeySequence("Ctrl+T"));
    // Tool buttons show iconText(), which is kept apart from the menu caption with its mnemonic,
    // so it is checked on its own.
    EXPECT_EQ(main->command(MenuCommand::Transfer)->iconText(), QStringLiteral("转账"));
    for (const char *enabled : {"关闭账簿 &C", "打印设置 &P", "退出 &X", "计算器 &P", "帮助 &H", "Orvalo网站 &W",
                                "软件升级 &U", "关于... &A", "主界面"})
        EXPECT_TRUE(main->command(QString::fromUtf8(enabled))->isEnabled()) << enabled;
    // For these three commands the case asks no more than that they exist.
    EXPECT_NE(main->command(MenuCommand::IncomeByAccount), nullptr);
    EXPECT_NE(main->command(MenuCommand::ExpenseByAccount), nullptr);
    EXPECT_NE(main->command(MenuCommand::ExpenseAnalysis), nullptr);
}

// Commands are found by their ids; the captions are data of the menu, each id one action of its own.
TEST_F(MainWindow, EveryCommandIdHasItsOwnActionWithItsCaption)
{
    start();
    // Two ids that shared an action would both pass the null check, so the actions seen so far are
    // collected and a repeat is reported with its id. The loop relies on the ids running without
    // gaps from 0 up to Count.
    QSet<QAction *> actions;
    for (int id = 0; id < int(MenuCommand::Count); ++id) {
        QAction *action = main->command(MenuCommand(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_FALSE(actions.contains(action)) << id;
        actions.insert(action);
    }
    // Items in submenus are found by a path of parent and child captions. The path is needed
    // because the income and the expense report both have a child with the caption 按账户名称 &A, which
    // alone could not tell the two apart.
    const struct
    {
        MenuCommand id;
        const char *caption;
    } cases[] = {
        {.id = MenuCommand::Members, .caption = "家庭成员 &F"},
        {.id = MenuCommand::IncomeByAccount, .caption = "收入月报表 &C ▸ 按账户名称 &A"},
        {.id = MenuCommand::ExpenseByAccount, .caption = "支出月报表 &G ▸ 按账户名称 &A"},
        {.id = MenuCommand::Home, .caption = "主界面"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(main->command(c.id), main->command(QString::fromUtf8(c.caption))) << c.caption;
    // The path serves the lookup only; the action itself carries the last part as its text.
    EXPECT_EQ(main->command(MenuCommand::IncomeByAccount)->text(), QStringLiteral("按账户名称 &A"));
}

TEST_F(MainWindow, HelpAndUpdaterOpenTheirPagesWhenTheUpdaterIsMissing)
{
    start();
    // Help opens its page silently, so the one recorded message belongs to the updater. The URLs
    // are recorded in the order of the triggers: the help page at index 0, the download at index
    // 1.
    main->command(MenuCommand::Help)->trigger();
    main->command(MenuCommand::Update)->trigger();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Update.exe 不存在，请下载后，解压到 Orvalo 文件夹里。")});
    ASSERT_EQ(ui.openedUrls.size(), 2);
    EXPECT_TRUE(ui.openedUrls[0].toString().endsWith(QStringLiteral("/help/qvxyhsc.htm")));
    EXPECT_TRUE(ui.openedUrls[1].toString().endsWith(QStringLiteral("/qvx/update/update.zip")));
}

TEST_F(MainWindow, ClosingAsksAndNoKeepsTheWindow)
{
    start();
    // The answer must be queued before close(), since the question is asked and answered inside
    // that call. QWidget::close() returns false when the close event is ignored, which is how a No
    // reaches the caller.
    ui.answer({false});
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Question);
    EXPECT_EQ(ui.shown[0].caption, QStringLiteral("确认退出"));
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("确认要退出 Orvalo记账软件 吗？  ^_^  "));
    ui.answer({true});
    EXPECT_TRUE(main->close());
}

TEST_F(MainWindow, DuePlansPlayTheSoundOnlyWhenSwitchedOnAndTheFileExists)
{
    folder.db().run(QStringLiteral("INSERT INTO UPlan (BName, PType, PDate, PState) VALUES ('家', '收入', '2024-02-10', '否')"));
    const QString sound = folder.folder().soundPath();
    // QFile::copy does not create directories, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(sound).absolutePath());
    QFile::copy(QStringLiteral(ORVALO_SOURCE_DIR "/Music/1.mp3"), sound);
    // The first row meets all conditions; each later row breaks exactly one of them, so a silent
    // round can be traced to the switch, the file or the date.
    const struct
    {
        bool txm;
        bool fileThere;
        const char *planDate;
        bool plays;
    } cases[] = {
        {true, true, "2024-02-10", true},
        {false, true, "2024-02-10", false},
        {true, false, "2024-02-10", false},
        {true, true, "2024-02-11", false}, // not due yet
    };
    for (const auto &c : cases) {
        // There is one plan in the table, so the update needs no WHERE clause. It runs before
        // start(), so the round's application meets the plan with its new date.
        folder.db().run(QStringLiteral("UPDATE UPlan SET PDate = ?"), QString::fromUtf8(c.planDate));
        // The file is moved aside and moved back after the check, because the rounds share one
        // folder and a later one needs it again.
        if (!c.fileThere)
            QFile::rename(sound, sound + ".away");
        // Each round gets a new application, so lastPlayed() cannot still hold the sound of an
        // earlier round.
        start();
        app->values().CurrentBook = QStringLiteral("家");
        app->values().DefaultItems.TX_M = c.txm;
        main->FormShow();
        EXPECT_EQ(main->soundPlayer()->lastPlayed().isEmpty(), !c.plays) << c.txm << c.fileThere << c.planDate;
        // A missing sound file is passed over in silence: no message may appear in any round.
        EXPECT_TRUE(ui.shown.isEmpty());
        if (!c.fileThere)
            QFile::rename(sound + ".away", sound);
        main->soundPlayer()->stop();
        // Ends this application before the next round builds another. The assignment in start()
        // constructs the new one first, so without the reset two would exist side by side for a
        // moment.
        app.reset();
    }
}

TEST_F(MainWindow, EntryCommandsAskForAMemberAndAnAccountFirstThenOpenTheirWindowsAndCloseIntoTheDashboard)
{
    folder.addBook(QStringLiteral("家"));
    start();
    openBook(QStringLiteral("家"));
    // Returns null unless exactly one child window is open. Every cast below therefore also checks
    // that the command closed the window before it.
    auto child = [&]() -> QWidget * {
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    };

    // With no member the command opens the member window in place of the entry window; once a
    // member exists, a missing account leads to the account window in the same way.
    main->command(MenuCommand::Income)->trigger();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！")});
    EXPECT_NE(qobject_cast<TfrmFamily *>(child()), nullptr);
    app->dm().NewFamily(QStringLiteral("爸爸"));
    // texts() covers everything recorded since the last clear, so the list is emptied before the
    // next single message is expected.
    ui.shown.clear();
    main->command(MenuCommand::Transfer)->trigger();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("您还没有录入 账户名称，请先录入 账户名称！")});
    EXPECT_NE(qobject_cast<TfrmA_Manage *>(child()), nullptr);
    app->dm().NewAccount(QStringLiteral("钱"), QStringLiteral("爸爸"));
    ui.shown.clear();

    main->command(MenuCommand::Transfer)->trigger();
    EXPECT_NE(qobject_cast<TfrmChangeT *>(child()), nullptr);
    main->command(MenuCommand::Expense)->trigger();
    EXPECT_NE(qobject_cast<TfrmOutTable *>(child()), nullptr);
    main->command(MenuCommand::Income)->trigger();
    auto *income = qobject_cast<TfrmInTable *>(child());
    ASSERT_NE(income, nullptr);
    // Either the form itself or the sub-window around it may carry the maximized state, so both
    // are accepted.
    EXPECT_TRUE(child()->isMaximized() || child()->parentWidget()->isMaximized());
    EXPECT_TRUE(ui.shown.isEmpty());

    income->frame()->button(ListFrame::Add)->click();
    income->panel()->box("category")->setEditText(QStringLiteral("工资"));
    income->panel()->box("account")->setEditText(QStringLiteral("钱"));
    income->panel()->box("member")->setEditText(QStringLiteral("爸爸"));
    income->panel()->edit("amount")->setText(QStringLiteral("1234.5"));
    income->frame()->button(ListFrame::SaveNew)->click();
    // Saving alone does not touch the dashboard: it still shows 0.00 while the entry window is
    // open, and the 1,234.50 appears when the Close button has been clicked.
    EXPECT_EQ(main->dashboard()->valueLabel("现金________________________")->text(), QStringLiteral("0.00"));
    income->frame()->button(ListFrame::Close)->click();
    EXPECT_EQ(main->dashboard()->valueLabel("现金________________________")->text(), QStringLiteral("1,234.50"));
}

TEST_F(MainWindow, TheAboutBoxNamesTheProductItsVersionAndTheMaker)
{
    start();
    QStringList labels;
    // The handler has to be set before the trigger, because a modal dialog holds up trigger()
    // until it is closed. The labels are copied inside the handler, while the dialog still exists,
    // and the click on its first button then lets trigger() return.
    ui.onModal([&](QWidget *about) {
        for (QLabel *label : about->findChildren<QLabel *>())
            labels << label->text();
        about->findChild<QPushButton *>()->click();
    });
    main->command(MenuCommand::About)->trigger();
    EXPECT_EQ(ui.modalTitles.last(), QStringLiteral("关于...")); // after the new-book wizard the empty book asked for
    EXPECT_TRUE(labels.contains(QStringLiteral("产品名称：Orvalo记账软件")));
    EXPECT_TRUE(labels.contains(QStringLiteral("产品版本：5.2.0.720")));
    EXPECT_TRUE(labels.contains(QStringLiteral("HalvorySoft")));
    // Just the start of the link label is compared, so its address can change without breaking the
    // case.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QString &t) { return t.startsWith(QStringLiteral("Halvory网站：<a href=")); }));
}

TEST_F(MainWindow, PlanCommandsOpenTheirWindowsAndDuePlansOpenAtStartWhenSwitchedOn)
{
    // The plan is dated on the fixed today and is not yet executed, so it counts as due
    // throughout. It names a member and an account for which this case has not yet added any rows.
    folder.addBook(QStringLiteral("家"));
    folder.db().run(QStringLiteral("INSERT INTO UPlan (BName, PType, PDate, PName, PMoney, AName, FName, PState) "
                                   "VALUES ('家', '收入', '2024-02-10', '工资', 0, '钱', '爸爸', '否')"));
    start();
    openBook(QStringLiteral("家"));
    auto child = [&]() -> QWidget * {
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    };
    // A new plan needs a member and an account first.
    main->command(MenuCommand::NewPlan)->trigger();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！")});
    app->dm().NewFamily(QStringLiteral("爸爸"));
    app->dm().NewAccount(QStringLiteral("钱"), QStringLiteral("爸爸"));
    // Start-up may already have recorded modal titles, so the count is taken here and only the
    // titles added after it are compared.
    const int before = int(ui.modalTitles.size());
    main->command(MenuCommand::NewPlan)->trigger();
    main->command(MenuCommand::TodaysPlans)->trigger();
    EXPECT_EQ(ui.modalTitles.mid(before), (QStringList{"新建计划", "到今天未执行的计划"}));
    main->command(MenuCommand::ViewPlans)->trigger();
    EXPECT_NE(qobject_cast<TfrmPlan_V *>(child()), nullptr);
    main->command(MenuCommand::ExecutePlans)->trigger();
    EXPECT_NE(qobject_cast<TfrmPlan_EX *>(child()), nullptr);
    // Collects the tool buttons whose short text ends in 计划 and marks enabled ones with a plus, so
    // one list comparison covers their presence, order and state.
    QStringList buttons;
    for (QAction *a : main->toolBar()->actions())
        if (a->iconText().endsWith(QStringLiteral("计划")))
            buttons << a->iconText() + (a->isEnabled() ? "+" : "-");
    EXPECT_EQ(buttons, (QStringList{"新建计划+", "查看计划+", "今日计划+"}));

    // At start-up the due plans open only when TX_T is on.
    for (const bool txt : {false, true}) {
        // FormShow() is called directly to repeat the start-up step without a new application.
        // TX_M is switched off so that the sound stays out of it, and the titles are again counted
        // from here.
        const int seen = int(ui.modalTitles.size());
        app->values().DefaultItems.TX_M = false;
        app->values().DefaultItems.TX_T = txt;
        main->FormShow();
        EXPECT_EQ(ui.modalTitles.mid(seen), txt ? QStringList{"到今天未执行的计划"} : QStringList{}) << txt;
    }
}

TEST_F(MainWindow, PeriodReportCommandsOpenTheirWindowsAndCrossTabsWriteWorkbooks)
{
    folder.addBook(QStringLiteral("家"));
    start();
    openBook(QStringLiteral("家"));
    // Two expenses in different months and by different members give the cross-tab a filled and an
    // empty cell in each of its two month rows.
    Postings(app->dm(), PostingKind::expense()).save({"2024-01-05", "餐饮", "12.5", "钱", "爸爸", ""});
    Postings(app->dm(), PostingKind::expense()).save({"2024-02-05", "餐饮", "7.5", "钱", "妈妈", ""});
    auto child = [&]() -> QWidget * {
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    };
    main->command(MenuCommand::MonthlyReport)->trigger();
    EXPECT_NE(qobject_cast<TfrmSZ_M *>(child()), nullptr);
    main->command(MenuCommand::YearlyReport)->trigger();
    EXPECT_NE(qobject_cast<TfrmSZ_Y *>(child()), nullptr);

    // A cross-tab closes the open windows and opens its workbook.
    main->command(MenuCommand::ExpenseByMember)->trigger();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // When no workbook was opened, the last message is printed with the failure, since it is the
    // likeliest place to find the reason.
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    EXPECT_EQ(s.cells.value("A1"), "家-支出月报表-按家庭成员");
    EXPECT_EQ(s.row(2, 5), (QStringList{"序号", "月份", "爸爸", "妈妈", "合计"})); // members by pinyin
    // January has an expense for the first member alone: the empty cell reads 0 without decimals
    // while amounts have two. The totals row adds up the months: 12.50 + 7.50 = 20.00.
    EXPECT_EQ(s.row(3, 5), (QStringList{"1", "2024-01", "12.50", "0", "12.50"}));
    EXPECT_EQ(s.row(5, 5), (QStringList{"", "合计", "12.50", "7.50", "20.00"}));
}

// Each kept total fits the 64-bit range, their sums do not: two cash balances, 50,000 incomes of
// 9,999,999,999.9999 and as many expenses of the negative amount, all in one month. Opening such a
// book through the open-book dialog brought the program down; every window shows the exact figures.
TEST_F(MainWindow, ABookWhoseSumsLeaveThe64BitRangeOpensAndShowsThemExactly)
{
    Books(folder.dm()).createFirstBook({QStringLiteral("家"), QStringLiteral("pw"), QStringLiteral("pw"), QString()},
                                       true, true, true);
    // No book is current when the application starts, so it has to be chosen in the dialog below.
    folder.values().CurrentBook.clear();
    Database &db = folder.db();
    // In units of 1/10,000 this is 499,999,999,999,995.00. One such value fits a signed 64-bit
    // integer, whose limit is about 9.22e18, but two together make 9,999,999,999,999,900,000 and
    // do not.
    const qint64 near = 4999999999999950000;
    for (const char *name : {"甲", "乙"})
        db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, AMoney, theType) VALUES (?, '家', ?, '现金')"),
               QString::fromUtf8(name), near);
    db.run(QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) "
                          "VALUES ('家', '2024-02-01', '工资', ?, '甲', '我')"),
           near);
    // The expense is negative, so the surplus is income minus a negative amount, which again
    // doubles the value beyond the range, and the expense-to-income ratio is -100%.
    db.run(QStringLiteral("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName) "
                          "VALUES ('家', '2024-02-01', '餐饮', ?, '乙', '我')"),
           -near);
    // Set before start(), because the open-book dialog appears during that call. The ASSERT inside
    // leaves only the lambda; the check of the current book after start() catches a dialog that
    // was not completed.
    ui.onModal([](QWidget *w) {
        auto *open = qobject_cast<TfrmOpenBook *>(w);
        ASSERT_NE(open, nullptr);
        open->bookBox->setCurrentIndex(open->bookBox->findText("家"));
        open->password->setText("pw");
        open->openButton->click();
    });
    start();
    ASSERT_EQ(app->values().CurrentBook, QStringLiteral("家"));
    main->show();
    DashboardView *d = main->dashboard();
    EXPECT_EQ(d->valueLabel("现金________________________")->text(), QStringLiteral("999,999,999,999,990.00"));
    EXPECT_EQ(d->valueLabel("资金合计：")->text(), QStringLiteral("999,999,999,999,990.00"));
    EXPECT_EQ(main->statusPanel(2)->text(), QStringLiteral("收入：499,999,999,999,995.00 支出：-499,999,999,999,995.00 "
                                                           "结余：999,999,999,999,990.00 支出占收入：-100.00%"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.lastText().toStdString();

    auto child = [&]() -> QWidget * {
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    };
    main->command(MenuCommand::MonthlyReport)->trigger();
    auto *monthly = qobject_cast<TfrmSZ_M *>(child());
    ASSERT_NE(monthly, nullptr);
    // Twelve months are listed, with the month of the fixed date last at index 11. Column 6 gives
    // the ratio as a plain number, -1.00, where the status bar writes -100.00%.
    monthly->compute();
    const QAbstractItemModel *rows = monthly->grid()->model();
    ASSERT_EQ(rows->rowCount(), 12);
    EXPECT_EQ(rows->index(11, 5).data().toString(), QStringLiteral("999,999,999,999,990.00")); // 2024-02's surplus
    EXPECT_EQ(rows->index(11, 6).data().toString(), QStringLiteral("-1.00"));
    EXPECT_EQ(monthly->totalLabels().last()->text(), QStringLiteral("结余合计：999,999,999,999,990.00"));

    main->command(MenuCommand::Statistics)->trigger();
    auto *stats = qobject_cast<TfrmPage1 *>(child());
    ASSERT_NE(stats, nullptr);
    // Without the date condition the totals cover all entries; compute() has to run again for the
    // changed filter to take effect.
    stats->controls().tick("date")->setChecked(false);
    stats->compute();
    EXPECT_EQ(stats->amountLabel(EntrySide::Income)->text(), QStringLiteral("合计金额：499,999,999,999,995.00"));
    EXPECT_EQ(stats->amountLabel(EntrySide::Expense)->text(), QStringLiteral("合计金额：-499,999,999,999,995.00"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.lastText().toStdString();

    // A figure that cannot be read at all shows why in its place, and the window stays.
    db.exec(QStringLiteral("DROP TABLE UTotals"));
    main->mySum();
    EXPECT_TRUE(d->valueLabel("现金________________________")->text().contains(QStringLiteral("UTotals")));
    EXPECT_TRUE(main->statusPanel(2)->text().contains(QStringLiteral("UTotals")));
}
