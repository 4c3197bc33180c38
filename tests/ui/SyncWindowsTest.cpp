/*
 * Clicks through the sync dialogs and the main window's own syncing, with separate program folders
 * playing the computers of one household. The computers have only one temporary folder in common,
 * so a change reaches another computer once the writer has run a round and the reader runs one
 * after it. Starting, joining and the main window's rounds finish later than the click that begins
 * them, so the tests wait on busy() or on the number of finished rounds before they look at
 * results. Handlers for modal dialogs and answers to questions are set up before the click that
 * needs them.
 */
#include "account/AccountApp.h"
#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/TfrmNewBook.h"
#include "core/ui/TfrmOpenBook.h"
#include "entries/EntryPanel.h"
#include "entries/EntryWindow.h"
#include "entries/TfrmInTable.h"
#include "entries/logic/Postings.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SyncRound.h"
#include "sync/journal/SyncConflicts.h"
#include "sync/ui/SyncDriver.h"
#include "sync/ui/SyncFolderChoice.h"
#include "sync/ui/TfrmSync.h"
#include "sync/ui/TfrmSyncConflicts.h"
#include "sync/ui/TfrmSyncJoin.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

const QString Book = QStringLiteral("家");
const QString Password = QStringLiteral("household-pw");

// One computer of the household: its program folder with its data services, as its windows see them.
struct Computer
{
    test::TestFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of declaration. The callbacks do nothing, which lets a window run without a main window
    // around it.
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {},
                      [](bool) {}, [](const QString &) {}, [] {}};

    // Made anew from the folder's path on each call, so callers that pass it on keep it in a local
    // variable first.
    sync::DeviceIdentity identity() { return sync::DeviceIdentity::ofProgramFolder(folder.path()); }
    sync::SyncRound::Report round()
    {
        sync::DeviceIdentity id = identity();
        return sync::SyncRound::run(folder.dm(), id);
    }
    Postings income() { return Postings(folder.dm(), PostingKind::income()); }
    // The row is dereferenced at once, so the id must belong to an income this computer already
    // holds. Amounts come back with two decimals: one saved as "120" reads "120.00".
    QString amountOf(qint64 id) { return income().row(id)->amount.toPlain(); }
};

// Each test gets its own fixture object, and with it an empty shared folder and a new harness, so
// no household carries over between tests.
class SyncWindows : public ::testing::Test
{
protected:
    // The environment belongs to the whole process, so TearDown has to take the variable out again
    // or later tests in the same program would run with it.
    void SetUp() override { qputenv("ORVALO_SYNC_WEAK_KDF", "1"); }
    void TearDown() override { qunsetenv("ORVALO_SYNC_WEAK_KDF"); }

    // The first computer keeps the book with one income, and starts the household in the folder.
    qint64 startHousehold(Computer &c)
    {
        c.folder.addBook(Book);
        c.folder.values().CurrentBook = Book;
        // The id is returned because it names the same income on every computer; tests use it to
        // change and read that row on both sides.
        const qint64 id = c.income().save({"2024-02-05", "工资", "100", "现金", "爸爸", ""});
        sync::DeviceIdentity id0 = c.identity();
        sync::SyncRound::start(c.folder.dm(), id0, shared.path(), sync::SyncRound::password(Password.toUtf8()));
        return id;
    }
    // The second computer joins and is admitted by the first; both hold every op.
    void joinAndAdmit(Computer &first, Computer &second)
    {
        sync::DeviceIdentity id = second.identity();
        const auto joined = sync::SyncRound::join(second.folder.dm(), id, shared.path(), sync::SyncRound::password(Password.toUtf8()));
        // Joining is called directly here, with no open-book dialog after it to choose the book,
        // so the current book is set by hand.
        second.folder.values().CurrentBook = Book;
        sync::DeviceIdentity firstId = first.identity();
        sync::FolderExchange exchange(first.folder.db(), firstId);
        sync::SyncHousehold::admit(exchange, firstId, joined.code);
        // The order matters: the second computer's round can take in only what the first has
        // already put in the folder.
        first.round();
        second.round();
    }

    QTemporaryDir shared;
    test::UiHarness ui;
};

} // namespace

// Three computers take part: a starts the household, b joins from the new-book wizard and is let
// in by a, and c is turned away because it already has a book. The settings window of a stays open
// throughout.
TEST_F(SyncWindows, StartingRefusesWhatWillNotDoThenJoiningFromTheFirstScreenAndAdmittingByTheCodeShown)
{
    Computer a;
    a.folder.addBook(Book);
    a.folder.values().CurrentBook = Book;
    TfrmSync settings(a.ctx);
    settings.show();
    ASSERT_TRUE(settings.startGroup->isVisible());
    ASSERT_FALSE(settings.householdGroup->isVisible());
    // Each row spoils one input and leaves the others good, so the message can only come from that
    // one. "short" has 5 characters, under the 8 required, and is repeated in confirm so that the
    // mismatch check has nothing to report.
    const struct
    {
        QString folder, password, confirm, message;
    } refused[] = {
        {QString(), Password, Password, "请选择 同步文件夹！"},
        {shared.path(), "short", "short", "同步密码至少要 8 个字符！"},
        {shared.path(), Password, Password + "x", "同步密码与确认密码不一致！"},
        {shared.path() + "/none", Password, Password, "同步文件夹不存在。"},
    };
    for (const auto &r : refused) {
        settings.folder->path->setText(r.folder);
        settings.password->setText(r.password);
        settings.confirm->setText(r.confirm);
        QTest::mouseClick(settings.startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!settings.busy(), 10000);
        EXPECT_EQ(ui.lastText(), r.message);
        // A refused start must leave no trace in the database; otherwise the next row would begin
        // from a computer that is already syncing.
        EXPECT_FALSE(sync::FolderExchange::syncedBook(a.folder.db())) << r.message.toStdString();
    }
    settings.password->setText(Password);
    settings.confirm->setText(Password);
    settings.computerName->setText("客厅电脑");
    // The last refused row left a folder that does not exist in this field, so it has to be put
    // right along with the passwords.
    settings.folder->path->setText(shared.path());
    QTest::mouseClick(settings.startButton, Qt::LeftButton);
    EXPECT_TRUE(settings.busy()); // the window is not held while the key is derived
    QTRY_VERIFY_WITH_TIMEOUT(!settings.busy(), 10000);
    EXPECT_TRUE(ui.lastText().startsWith("账簿“家”已开始同步。"));
    EXPECT_EQ(sync::FolderExchange::syncedBook(a.folder.db()), Book);
    EXPECT_FALSE(settings.startGroup->isVisible());
    ASSERT_TRUE(settings.householdGroup->isVisible());
    // The computer that starts the household is a member straight away and needs nobody to admit
    // it.
    ASSERT_EQ(settings.devices->rowCount(), 1);
    EXPECT_EQ(settings.devices->item(0, 1)->text(), "已加入（本机）");

    // A new computer with no book: the first-book wizard offers the household book instead.
    Computer b;
    QString code;
    // The click on the wizard's join button does not return until the dialogs it opens are closed,
    // so both handlers are queued beforehand. The first takes the join dialog, the second the
    // open-book dialog that follows it.
    ui.onModal([&](QWidget *w) {
        auto *join = qobject_cast<TfrmSyncJoin *>(w);
        ASSERT_TRUE(join);
        join->folder->path->setText(shared.path());
        join->password->setText("wrong-password");
        QTest::mouseClick(join->joinButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!join->busy(), 10000);
        EXPECT_EQ(ui.lastText(), "同步密码错误，请重新录入！");
        // A wrong password joins nothing and leaves the dialog usable, so the second attempt below
        // goes through the same window.
        EXPECT_TRUE(join->joinedBook().isEmpty());
        join->password->setText(Password);
        join->computerName->setText("书房电脑");
        QTest::mouseClick(join->joinButton, Qt::LeftButton);
        EXPECT_TRUE(join->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!join->busy(), 10000);
        EXPECT_EQ(join->joinedBook(), Book);
        code = join->code();
        EXPECT_TRUE(join->result->text().contains(code));
        // Closes the modal dialog; until that happens the wizard cannot go on to the open-book
        // dialog.
        QTest::mouseClick(join->quitButton, Qt::LeftButton);
    });
    ui.onModal([&](QWidget *w) {
        auto *open = qobject_cast<TfrmOpenBook *>(w);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->bookBox->currentText(), Book);
        QTest::mouseClick(open->openButton, Qt::LeftButton);
    });
    TfrmNewBook wizard(b.ctx);
    wizard.show();
    QTest::mouseClick(wizard.joinButton, Qt::LeftButton);
    EXPECT_EQ(ui.modalTitles, (QStringList{"加入家庭账簿", "打开账簿"}));
    EXPECT_EQ(b.folder.values().CurrentBook, Book);
    // Every string contains the empty string, so without this check the later comparison of codes
    // could pass with no code at all.
    ASSERT_FALSE(code.isEmpty());

    // A computer with a book of its own is told why it cannot take the household's in beside it.
    Computer c;
    c.folder.addBook(QStringLiteral("我的"));
    ui.onModal([&](QWidget *w) {
        auto *join = qobject_cast<TfrmSyncJoin *>(w);
        ASSERT_TRUE(join);
        join->folder->path->setText(shared.path());
        join->password->setText(Password);
        QTest::mouseClick(join->joinButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!join->busy(), 10000);
        EXPECT_TRUE(ui.lastText().startsWith("这台电脑上已经有自己的账簿。")) << ui.lastText().toStdString();
        QTest::mouseClick(join->quitButton, Qt::LeftButton);
    });
    TfrmOpenBook open(c.ctx);
    open.show();
    QTest::mouseClick(open.joinButton, Qt::LeftButton);
    // The refusal comes before anything is taken in: c still has no synced book afterwards.
    EXPECT_FALSE(sync::FolderExchange::syncedBook(c.folder.db()));

    // The computer that is in shows the waiting one with the same code and lets it in.
    settings.refresh();
    ASSERT_EQ(settings.devices->rowCount(), 2);
    // Each computer by the name it gave itself, as every computer of the household reads it.
    EXPECT_EQ(settings.devices->item(0, 0)->text(), "客厅电脑");
    EXPECT_EQ(settings.devices->item(1, 0)->text(), "书房电脑");
    EXPECT_EQ(settings.devices->item(1, 1)->text(), "等待允许加入");
    EXPECT_EQ(settings.devices->currentRow(), 1); // the one waiting is chosen
    EXPECT_TRUE(settings.code->text().contains(code));
    ASSERT_TRUE(settings.admitButton->isEnabled());
    QTest::mouseClick(settings.admitButton, Qt::LeftButton);
    EXPECT_EQ(settings.devices->item(1, 1)->text(), "已加入");
    // Being admitted is something b learns from the folder, so it takes a round of its own to
    // report it.
    EXPECT_TRUE(b.round().admitted);
}

// Follows one income of 100 on two computers. A second income of 50 brings the total to 150; then
// a changes the first to 110 and b to 120, 120 wins, and the user brings back 110 in the conflict
// window.
TEST_F(SyncWindows, TheMainWindowSyncsByItselfRefreshesWhatCameAndAConflictIsListedAndResolvedEverywhere)
{
    Computer a, b;
    const qint64 posting = startHousehold(a);
    joinAndAdmit(a, b);

    // Computer a's program, with the book open; the status bar tells how syncing went.
    ui.onModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }); // the open-book dialog at start
    AccountApp app(a.folder.path());
    app.values().TodayText = QStringLiteral("2024-02-10");
    // The app works on the same program folder, so the connection opened by the test's own
    // services is closed before it starts. From here on computer a is read and written through
    // app.dm().
    a.folder.dm().db().close();
    ASSERT_TRUE(app.start());
    TfrmMain *main = app.mainWindow();
    // The open-book dialog was rejected, so the book it would have chosen is set here before the
    // window is shown with it.
    app.values().CurrentBook = Book;
    app.dm().myShow(true);
    SyncDriver *driver = main->syncDriver();
    ASSERT_TRUE(driver->active());
    // Counts rounds from the start. The waits below compare with exact totals, so each step must
    // cause exactly one more round; an added step that syncs shifts all later numbers.
    QSignalSpy rounds(driver, &SyncDriver::roundDone);
    QTRY_COMPARE_WITH_TIMEOUT(rounds.size(), 1, 10000);
    EXPECT_TRUE(main->statusPanel(3)->text().startsWith("已同步 ")) << main->statusPanel(3)->text().toStdString();
    EXPECT_TRUE(main->statusPanel(3)->isVisible());

    // Another computer's income arrives by 立即同步; the open income window and the figures follow.
    main->command(MenuCommand::Income)->trigger();
    auto *incomes = qobject_cast<EntryWindow *>(main->mdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(incomes);
    EXPECT_EQ(incomes->frame()->model()->rowCount(), 1);
    b.income().save({"2024-02-06", "工资", "50", "银行卡", "妈妈", ""});
    // Without this round the new income would exist only in b's database and a would find nothing
    // to fetch.
    b.round();
    main->command(MenuCommand::SyncNow)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rounds.size(), 2, 10000);
    EXPECT_EQ(incomes->frame()->model()->rowCount(), 2);
    main->myfrmClose();
    // 100.00 from the first income and 50.00 from b's.
    EXPECT_TRUE(main->statusPanel(2)->text().startsWith("收入：150.00")) << main->statusPanel(2)->text().toStdString();

    // The same income changed on both: the later version wins, the other is listed.
    Postings(app.dm(), PostingKind::income()).modify(posting, {"2024-02-05", "工资", "110", "现金", "爸爸", ""});
    QTRY_COMPARE_WITH_TIMEOUT(rounds.size(), 3, 10000); // a round by itself after the write
    // Puts b's clock 60,000 ms, one minute, ahead, so that its change counts as the later one
    // however quickly the test runs.
    b.folder.values().wallClock = [] { return QDateTime::currentMSecsSinceEpoch() + 60000; };
    // b has run no round since a wrote 110, so it changes the row without knowing of that version.
    // This is what makes the two changes a conflict and not a plain sequence.
    b.income().modify(posting, {"2024-02-05", "工资", "120", "现金", "爸爸", ""});
    b.round();
    main->command(MenuCommand::SyncNow)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rounds.size(), 4, 10000);
    EXPECT_EQ(main->statusPanel(3)->text(), "1 个冲突");
    EXPECT_EQ(Postings(app.dm(), PostingKind::income()).row(posting)->amount.toPlain(), "120.00");

    ui.onModal([&](QWidget *w) {
        auto *conflicts = qobject_cast<TfrmSyncConflicts *>(w);
        ASSERT_TRUE(conflicts);
        ASSERT_EQ(conflicts->list->rowCount(), 1);
        EXPECT_EQ(conflicts->list->item(0, 0)->text(), "修改 收入");
        // Column 1 shows the version that won and column 4 the one that lost.
        EXPECT_TRUE(conflicts->list->item(0, 1)->text().contains("120.00"));
        EXPECT_TRUE(conflicts->list->item(0, 4)->text().contains("110.00"));
        EXPECT_FALSE(conflicts->againButton->isEnabled());
        // Takes the losing version, 110, in place of the winner; the conflict leaves the list at
        // once.
        QTest::mouseClick(conflicts->otherButton, Qt::LeftButton);
        EXPECT_EQ(conflicts->list->rowCount(), 0);
        QTest::mouseClick(conflicts->quitButton, Qt::LeftButton);
    });
    main->command(MenuCommand::SyncConflicts)->trigger();
    EXPECT_EQ(Postings(app.dm(), PostingKind::income()).row(posting)->amount.toPlain(), "110.00");
    // The choice must have left a before b looks for it, so the test waits for the status to turn
    // from the conflict count back to synced.
    QTRY_VERIFY_WITH_TIMEOUT(main->statusPanel(3)->text().startsWith("已同步 "), 10000);
    b.round();
    EXPECT_TRUE(sync::SyncConflicts::list(b.folder.dm()).isEmpty());
    EXPECT_EQ(b.amountOf(posting), "110.00");
}

TEST_F(SyncWindows, ARowAnotherComputerChangedWhileItWasBeingModifiedIsNotSavedOverUnlessTheUserSaysSo)
{
    Computer a, b;
    const qint64 posting = startHousehold(a);
    joinAndAdmit(a, b);
    // With reload the user drops the 90 being typed and b's 70 stays. Without it b's 60 is in the
    // database until the user saves a second time, and 90 is the end result.
    const struct
    {
        bool reload;
        QString other, kept;
    } cases[] = {{true, "70", "70.00"}, {false, "60", "90.00"}};
    for (const auto &c : cases) {
        TfrmInTable w(a.ctx);
        w.show();
        // The household has a single income, so the first row is the posting that b changes below.
        w.frame()->view()->setCurrentIndex(w.frame()->model()->index(0, 0));
        // Editing has to begin before b's change arrives; started afterwards, it would begin from
        // the new version and there would be nothing to warn about.
        w.frame()->button(ListFrame::Modify)->click();
        w.panel()->edit("amount")->setText("90");
        b.income().modify(posting, {"2024-02-05", "工资", c.other, "现金", "爸爸", ""});
        b.round();
        a.round();
        // The question comes up inside the click on save, so its answer must be waiting already.
        ui.answer({c.reload});
        w.frame()->button(ListFrame::SaveModify)->click();
        ASSERT_FALSE(ui.shown.isEmpty());
        EXPECT_TRUE(ui.lastText().startsWith("这条记录已在另一台电脑上修改，本次修改没有保存。"));
        // The first save writes nothing whichever answer is given: with "70" from b the row reads
        // 70.00, not 90.00.
        EXPECT_EQ(a.amountOf(posting), c.other + ".00");
        if (c.reload) {
            EXPECT_EQ(w.frame()->mode(), ListFrame::Mode::Browse);
            EXPECT_EQ(w.panel()->edit("amount")->text(), "70.00");
        } else {
            // Told, the user saves again over the other computer's change.
            EXPECT_EQ(w.frame()->mode(), ListFrame::Mode::Modify);
            w.frame()->button(ListFrame::SaveModify)->click();
        }
        EXPECT_EQ(a.amountOf(posting), c.kept);
    }
}
