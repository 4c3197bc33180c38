/*
 * Runs the import commands of a fully started application against a temporary book, from the menu
 * action through the modal import window to the database and the dashboard. The tests write small
 * workbooks, hand their paths to the window through its replaceable chooseFile function, then
 * press open and import as a user would. Opening only fills the grid and enables the import
 * button; booking happens on the import click. The failing cases check that a refused, unreadable
 * or cancelled sheet keeps the window open, and where an import was tried, that the tables stay
 * empty.
 */
#include "account/AccountApp.h"
#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "import/TfrmD_Import.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/ProgressCancel.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class ImportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the book exists and the date is fixed before the application starts,
        // and the current book is chosen before myShow and mySum bring the main window up to date
        // with it.
        folder.addBook(QStringLiteral("家"));
        app = std::make_unique<AccountApp>(folder.path());
        app->values().TodayText = QStringLiteral("2024-02-10");
        // A fatal check, because the main window is used right below and the tests make no sense
        // without it.
        ASSERT_TRUE(app->start());
        main = app->mainWindow();
        app->values().CurrentBook = QStringLiteral("家");
        app->dm().myShow(true);
        main->mySum();
    }

    // Runs the main window's command; the handler drives the import window while it is open.
    void runCommand(const QString &caption, std::function<void(TfrmD_Import *)> handler)
    {
        // Fatal checks inside the handler leave only the handler, so this flag is what tells the
        // test that the expected window really opened. It stays false if the window has another
        // type.
        bool ran = false;
        ui.onModal([&](QWidget *w) {
            auto *window = qobject_cast<TfrmD_Import *>(w);
            ASSERT_NE(window, nullptr);
            ran = true;
            handler(window);
            // A handler that did not finish the import leaves the window open. It has to be closed
            // here, or trigger() would never return from the modal loop.
            if (window->isVisible())
                window->reject();
        });
        main->command(caption)->trigger();
        EXPECT_TRUE(ran) << caption.toStdString();
    }

    // A missing value becomes -1, which no expected count or sum equals, so it fails the
    // comparison instead of passing as 0.
    qint64 scalar(const char *sql) { return app->dm().db().scalarInt(QString::fromUtf8(sql)).value_or(-1); }

    // Declared before app, so it is destroyed after it: the application has let go of the folder's
    // files by the time the folder goes.
    test::TestFolder folder{true};
    test::UiHarness ui;
    std::unique_ptr<AccountApp> app;
    // Borrowed from app and not deleted here.
    TfrmMain *main = nullptr;
};

TEST_F(ImportWindow, EachCommandOpensItsWindowWithItsHint)
{
    const struct
    {
        const char *command, *window, *caption, *hint;
    } cases[] = {
        {"收入导入 &I", "TfrmD_In", "收入导入", "日期、收入类别、金额、账户名称、家庭成员、备注"},
        {"支出导入 &O", "TfrmD_Out", "支出导入", "日期、支出类别、金额、账户名称、家庭成员、备注"},
        {"账户转账导入 &A", "TfrmD_A", "账户转账导入", "日期、原账户、到账账户、转账金额、家庭成员、备注"},
        {"债务导入 &B", "TfrmD_B", "债务导入", "日期、债权人、债务金额、账户名称、家庭成员、备注"},
        {"债权导入 &D", "TfrmD_D", "债权导入", "日期、债务人、债权金额、账户名称、家庭成员、备注"},
        {"投资导入 &T", "TfrmD_T", "投资导入", "日期、投资类别、投资金额、账户名称、家庭成员、备注"},
    };
    // Each round opens and closes one window. The handler closes nothing itself; runCommand
    // rejects the window after the checks.
    for (const auto &c : cases) {
        runCommand(QString::fromUtf8(c.command), [&](TfrmD_Import *w) {
            EXPECT_EQ(w->objectName(), QString::fromUtf8(c.window));
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_TRUE(w->isModal());
            EXPECT_EQ(w->hint()->text(),
                      QStringLiteral("打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为") + QString::fromUtf8(c.hint));
            EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("EXCEL数据"));
            EXPECT_FALSE(w->importButton()->isEnabled());
        });
    }
}

TEST_F(ImportWindow, OpensASheetImportsItAndRecomputesTheDashboard)
{
    const QString file = folder.path(QStringLiteral("data.xlsx"));
    // The two rows differ on purpose: a real date cell against the text 2024-1-6, a whole amount
    // against a fraction, and a remark against an empty cell.
    test::writeXlsx(file, {{"日期", "投资类别", "投资金额", "账户名称", "家庭成员", "备注"},
                           {QDate(2024, 1, 5), "基金", 300, "银行卡", "爸爸", "买入"},
                           {"2024-1-6", "股票", 200.5, "银行卡", "妈妈", QVariant()}});
    const QString empty = folder.path(QStringLiteral("empty.xlsx"));
    test::writeXlsx(empty, {{"日期", "投资类别", "投资金额", "账户名称", "家庭成员", "备注"}});
    runCommand(QStringLiteral("投资导入 &T"), [&](TfrmD_Import *w) {
        // A cancelled dialog changes nothing; an unreadable file leaves the window as it was.
        w->chooseFile = [] { return QString(); };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("EXCEL数据"));
        w->chooseFile = [&] { return folder.path(QStringLiteral("Data/db.hbq")); };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("所选文件不是EXCEL文件！"));
        EXPECT_FALSE(w->importButton()->isEnabled());
        // A sheet with headings only has no rows to import.
        w->chooseFile = [&] { return empty; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("EXCEL数据  共有 0 条数据"));
        EXPECT_FALSE(w->importButton()->isEnabled());

        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("EXCEL数据  共有 2 条数据"));
        QTableView *grid = w->grid();
        // The six columns follow the six headings of the sheet, the last one wider for the remark.
        ASSERT_EQ(grid->model()->columnCount(), 6);
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(grid->columnWidth(c), 100);
        EXPECT_EQ(grid->columnWidth(5), 180);
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("投资类别"));
        // The grid shows dates with two-digit month and day, whatever the cell held.
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("2024-01-05"));
        EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("200.5"));
        // Rows are numbered as in the workbook: the headings are row 1, so the second data row is
        // row 3. A user can find a row in the sheet by it.
        EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toInt(), 3);
        ASSERT_TRUE(w->importButton()->isEnabled());
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        // A finished import closes the window by itself.
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据导入 保存成功！\n共导入 2 条数据。"));
    // Money is stored in ten-thousandths: 300 + 200.5 = 500.5, times 10000 is 5005000. The
    // dashboard label below shows the same sum as 500.50, so it was recomputed after the import.
    EXPECT_EQ(scalar("SELECT sum(TMoney) FROM TTable WHERE BName = '家'"), 5005000);
    EXPECT_EQ(scalar("SELECT count(*) FROM UList WHERE theE = '导入'"), 2);
    EXPECT_EQ(main->dashboard()->valueLabel(QStringLiteral("投资________________________"))->text(),
              QStringLiteral("500.50"));
}

TEST_F(ImportWindow, ARefusedSheetKeepsTheWindowOpenAndBooksNothing)
{
    const QString file = folder.path(QStringLiteral("bad.xls.xlsx"));
    // The heading 备注 is left out while the row itself is complete, so the refusal can only come
    // from the headings.
    test::writeXlsx(file, {{"日期", "收入类别", "金额", "账户名称", "家庭成员"}, {"2024-1-5", "工资", 1, "卡", "爸爸"}});
    runCommand(QStringLiteral("收入导入 &I"), [&](TfrmD_Import *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("EXCEL表格头部缺少“备注”！\n没有导入任何数据。"));
        EXPECT_TRUE(w->isVisible());
    });
    // Neither the posting nor the sheet's account 卡 may be left behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM InTable"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM SAccount"), 0);
}

// A reader that runs out of memory (or fails in any other way) shows the import's error box and
// leaves the window as it was; it never ends the program.
TEST_F(ImportWindow, AReaderFailingOfMemoryShowsTheErrorBoxAndKeepsTheSheet)
{
    const QString file = folder.path(QStringLiteral("good.xlsx"));
    test::writeXlsx(file, {{"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}, {"2024-1-5", "工资", 1, "卡", "爸爸", ""}});
    runCommand(QStringLiteral("收入导入 &I"), [&](TfrmD_Import *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        // Taken after the good sheet was opened, so the title holds its row count and shows later
        // whether that sheet is still loaded.
        const QString caption = w->dataGroup()->title();
        ASSERT_TRUE(w->importButton()->isEnabled());
        // bad_alloc has a message of its own. length_error is no bad_alloc and stands for the
        // other failures, which share the general text.
        const struct
        {
            std::function<void()> fail;
            QString message;
        } cases[] = {
            {[] { throw std::bad_alloc(); }, WorkbookReader::outOfMemoryMessage()},
            {[] { throw std::length_error("vector"); }, QStringLiteral("所选文件无法读取！")},
        };
        for (const auto &c : cases) {
            // Captures c by reference, which holds only because the reader is called within the
            // same round.
            w->readFile = [&](const QString &) -> WorkbookSheet {
                c.fail();
                // Not reached, since fail() throws; it only completes the function's return type.
                return {};
            };
            QTest::mouseClick(w->openButton(), Qt::LeftButton);
            EXPECT_EQ(ui.lastText(), c.message);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->dataGroup()->title(), caption);
            EXPECT_TRUE(w->importButton()->isEnabled());
        }
    });
}

// A long import shows how far it has come, and its 取消 button stops it with nothing booked.
TEST_F(ImportWindow, ALongImportShowsItsProgressAndCancellingItBooksNothing)
{
    // The first row is the headings. The 400 data rows follow with days running 1 to 28 and
    // starting over, so i = 27 gives 2024-1-28 and i = 28 gives 2024-1-1 again.
    test::SheetData data{{"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}};
    for (int i = 0; i < 400; ++i)
        data.append({QStringLiteral("2024-1-%1").arg(1 + i % 28), "工资", 10 + i, "银行卡", "爸爸", QVariant()});
    const QString file = folder.path(QStringLiteral("long.xlsx"));
    test::writeXlsx(file, data);
    // SQLite keeps its AUTOINCREMENT counters in this table. An equal text before and after shows
    // that not even an ID was used up.
    const QString sequence = app->dm().db().scalarText(QStringLiteral("SELECT group_concat(name || seq) FROM sqlite_sequence"));

    // Lives outside the handler because what was seen of the progress dialog is checked after the
    // window has closed.
    std::shared_ptr<test::ProgressSeen> seen;
    runCommand(QStringLiteral("收入导入 &I"), [&](TfrmD_Import *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        // Has to be armed before the click, which does not return until the import has stopped.
        seen = test::cancelNextProgress(ui);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("导入已取消。"));
        EXPECT_TRUE(w->isVisible());
        // The progress dialog is gone and no longer blocks the import window.
        EXPECT_EQ(qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()), nullptr);
    });
    EXPECT_TRUE(seen->visible);
    EXPECT_TRUE(seen->cancellable);
    EXPECT_EQ(seen->label, QStringLiteral("正在导入……"));
    EXPECT_EQ(seen->maximum, 400);
    // Strictly between 0 and 400: the import was stopped under way, so rows had been worked
    // through and the empty tables below mean they were taken back.
    EXPECT_GT(seen->value, 0);
    EXPECT_LT(seen->value, 400);
    for (const char *table : {"InTable", "SAccount", "InD", "UList"})
        EXPECT_EQ(scalar((QByteArray("SELECT count(*) FROM ") + table).constData()), 0) << table;
    EXPECT_EQ(app->dm().db().scalarText(QStringLiteral("SELECT group_concat(name || seq) FROM sqlite_sequence")), sequence);
}

} // namespace
