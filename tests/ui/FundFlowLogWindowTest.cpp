/*
 * Drives the fund flow log window against a temporary folder with two books that hold the same
 * three postings, so a change leaking into the other book shows up in a count or a balance. A test
 * builds the window, sets filter or sort controls and runs a query; the menu, export and print
 * become usable only after that. Results are checked in the widgets and by SQL on UList. Replies
 * to modal dialogs are registered before the action that opens them, because that action does not
 * return until the dialog has closed.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "entries/logic/Postings.h"
#include "reports/TfrmPage3.h"
#include "reports/TfrmPage3_M.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class FundFlowLogWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().TodayText = "2024-03-20";
        // 家 comes last on purpose: the loop leaves CurrentBook on it, so the windows of the tests
        // open on 家 while 别家 serves as the untouched neighbour.
        for (const char *book : {"别家", "家"}) {
            folder.values().CurrentBook = QString::fromUtf8(book);
            // Each book gets income of 150 (100 on A, 50 on B) and an expense of 30 on A, so A
            // ends at 70. The log rows the tests read come from these saves, in the order 工资, 奖金,
            // 餐饮.
            Postings income(folder.dm(), PostingKind::income());
            income.save({"2024-03-01", "工资", "100", "A", "爸爸", "一"});
            income.save({"2024-03-02", "奖金", "50", "B", "妈妈", "二"});
            Postings(folder.dm(), PostingKind::expense()).save({"2024-03-03", "餐饮", "30", "A", "爸爸", "三"});
        }
    }

    // The order is fixed: record count, income total, expense total. Tests index into it, so
    // labels(w)[1] is the income.
    QStringList labels(TfrmPage3 &w)
    {
        QStringList texts;
        for (QLabel *l : w.statusLabels())
            texts << l->text();
        return texts;
    }
    // Separators become "-", so one list comparison checks grouping as well as captions. The list
    // is empty while no menu is attached.
    QStringList items(TfrmPage3 &w)
    {
        QStringList names;
        for (QAction *a : w.frame()->popup()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return names;
    }
    // Dereferences the result without a check, so the statement has to yield a value, as count(*)
    // does even on an empty table.
    qint64 count(const char *sql) { return *folder.db().scalarInt(QString::fromUtf8(sql)); }

    // Must stay above ctx: members are initialised in declaration order, and ctx takes its
    // database, values and folder from this one.
    test::TestFolder folder;
    test::UiHarness ui;
    // The callbacks do nothing, which lets the window run alone without a main window around it.
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(FundFlowLogWindow, OpensEmptyAndTheFirstQueryListsTotalsAndAttachesTheMenu)
{
    TfrmPage3 w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "资金流动日志");
    EXPECT_EQ(w.frame()->model()->rowCount(), 0);
    EXPECT_FALSE(w.exportButton()->isEnabled());
    EXPECT_TRUE(items(w).isEmpty());
    // The range starts one month before the fixed today, 2024-03-20, and so takes in all three
    // postings of early March.
    EXPECT_EQ(w.fromDate()->date(), QDate(2024, 2, 20));
    EXPECT_EQ(w.sortBox()->currentText(), "日期");

    QTest::mouseClick(w.queryButton(), Qt::LeftButton);
    EXPECT_EQ(w.frame()->model()->rowCount(), 3);
    EXPECT_EQ(labels(w), (QStringList{"记录：3", "收入合计：150.00", "支出合计：30.00"}));
    EXPECT_EQ(items(w), (QStringList{"删除当前选中日志 &D", "-", "删除所有日志 &A", "-", "修改日志 &M", "重新计算本次余额 &J"}));
    EXPECT_TRUE(w.exportButton()->isEnabled());

    // Using a control ticks its box; the filter changes only with the next query.
    QTest::keyClicks(w.remarkEdit(), "nothing");
    EXPECT_TRUE(w.tick("remark")->isChecked());
    EXPECT_EQ(w.frame()->model()->rowCount(), 3);
    QTest::mouseClick(w.queryButton(), Qt::LeftButton);
    // With no rows the totals are blank, not 0.00.
    EXPECT_EQ(labels(w), (QStringList{"记录：0", "收入合计：", "支出合计："}));
    // Nothing listed: the delete-all asks nothing and deletes nothing.
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "删除所有日志 &A"));
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(FundFlowLogWindow, RecomputeNeedsAnAccountAndTouchesOnlyItsRows)
{
    TfrmPage3 w(ctx);
    w.show();
    // Plants a wrong balance in both books. 7 is no value a recompute could produce here, so a row
    // still holding it was not touched.
    folder.db().run("UPDATE UList SET AMoney = 7");
    w.query();
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "重新计算本次余额 &J"));
    EXPECT_EQ(ui.texts(), QStringList{"请选择 账户名称！"});
    w.box("account")->setCurrentIndex(w.box("account")->findText("A"));
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "重新计算本次余额 &J"));
    // Balances are stored in ten-thousandths: 工资 gives 100 × 10000 = 1000000, then 餐饮 takes 30 ×
    // 10000 off, leaving 700000. The 奖金 row between them belongs to B.
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(AMoney) FROM (SELECT AMoney FROM UList WHERE BName = '家' ORDER BY ID)"),
              "1000000,7,700000"); // B keeps its row
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(DISTINCT AMoney) FROM UList WHERE BName = '别家'"), "7");
}

TEST_F(FundFlowLogWindow, RecomputeWalksTheRowsAsShownAndCarriesTheBalanceThroughARowMovingNothing)
{
    // A by ID: 工资 +100 dated 03-09, 餐饮 −30 on 03-03, then a row of 03-04 that moves nothing.
    folder.db().run("UPDATE UList SET theDate = '2024-03-09' WHERE theType = '工资'");
    folder.db().run("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE) "
                    "VALUES ('2024-03-04', '备忘', '', 0, 0, 'A', 0, '爸爸', '家', 'InTable', 0, '修改')");
    // A stale value on all rows, the neutral one included, so the expected balances can only come
    // from the recompute.
    folder.db().run("UPDATE UList SET AMoney = 70000");
    TfrmPage3 w(ctx);
    w.show();
    w.box("account")->setCurrentIndex(w.box("account")->findText("A"));
    w.query(); // listed by ID
    // Walking by date instead would start with 餐饮 and give −300000, −300000 and 700000. Expecting
    // 1000000 first proves that the listed order counts, not the sort controls as they stand.
    w.sortTick()->setChecked(true);
    w.sortBox()->setCurrentText("日期"); // not applied until the next query
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "重新计算本次余额 &J"));
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(theType || ' ' || AMoney, ',') FROM "
                                     "(SELECT * FROM UList WHERE BName = '家' AND AName = 'A' ORDER BY ID)"),
              "工资 1000000,餐饮 700000,备忘 700000");
}

TEST_F(FundFlowLogWindow, TheEditWindowKeepsLongTextsAndTheRowsOwnNames)
{
    const QString longRemark = QString(25, QChar(0x957f)); // 长…, more than can be typed
    // The row now carries a remark over the typing limit and a member name changed in the log
    // alone, so the edit window has to take both from the row.
    folder.db().run("UPDATE UList SET Remark = ?, FName = '旧人' WHERE BName = '家' AND theType = '工资'", longRemark);
    // The account is put out of use as well; the edit box must still show A, or saving would lose
    // the row's account.
    folder.db().run("UPDATE SAccount SET theState = '停用' WHERE BName = '家' AND AName = 'A'");
    TfrmPage3 w(ctx);
    w.show();
    w.query();
    ASSERT_EQ(w.frame()->text("theType"), "工资");
    // The handler runs while the edit window is open, inside the menu trigger below. Its save
    // click closes the window and lets the trigger return.
    ui.onModal([&](QWidget *d) {
        auto *edit = static_cast<TfrmPage3_M *>(d);
        EXPECT_EQ(edit->edit("remark")->text(), longRemark);
        EXPECT_EQ(edit->accountBox()->currentText(), "A");
        EXPECT_EQ(edit->memberBox()->currentText(), "旧人");
        // Typing stops at 20 characters; the long remark takes no more, deleting from it works.
        edit->edit("remark")->setFocus();
        QTest::keyClicks(edit->edit("remark"), "x");
        EXPECT_EQ(edit->edit("remark")->text(), longRemark);
        QTest::keyClick(edit->edit("remark"), Qt::Key_Backspace);
        EXPECT_EQ(edit->edit("remark")->text(), longRemark.left(24));
        QTest::keyClicks(edit->edit("type"), QString(30, 'y'));
        // 工资 already fills two of the 20 places, so 18 of the 30 typed letters fit.
        EXPECT_EQ(edit->edit("type")->text(), "工资" + QString(18, 'y'));
        QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "修改日志 &M"));
    EXPECT_EQ(ui.lastText(), "资金流动日志 修改成功！");
    EXPECT_EQ(folder.db().scalarText("SELECT theType || '|' || Remark || '|' || AName || '|' || FName FROM UList "
                                     "WHERE BName = '家' AND theType LIKE '工资%'"),
              "工资" + QString(18, 'y') + '|' + longRemark.left(24) + "|A|旧人");
}

TEST_F(FundFlowLogWindow, EditDeleteAndDeleteAllStayInTheOpenBooksLog)
{
    TfrmPage3 w(ctx);
    w.show();
    w.showAccount("A");
    EXPECT_TRUE(w.tick("account")->isChecked());
    EXPECT_EQ(w.frame()->model()->rowCount(), 2);
    EXPECT_TRUE(items(w).isEmpty()); // opened for an account: the menu waits for a query

    w.query();
    ui.onModal([](QWidget *d) {
        auto *edit = static_cast<TfrmPage3_M *>(d);
        EXPECT_EQ(edit->windowTitle(), "修改日志");
        EXPECT_EQ(edit->edit("in")->text(), "100.00");
        edit->edit("in")->setText("1.2.3");
        edit->save();
        EXPECT_TRUE(edit->isVisible()); // not a number: nothing written
        edit->edit("in")->setText("120");
        edit->edit("remark")->setText("改过");
        QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "修改日志 &M"));
    EXPECT_EQ(ui.lastText(), "资金流动日志 修改成功！");
    EXPECT_EQ(w.frame()->text("Remark"), "改过");
    // The list is refreshed after the save without another query: 工资 went from 100 to 120, the
    // only income of A.
    EXPECT_EQ(labels(w)[1], "收入合计：120.00");

    // Queued before the trigger, as the confirmation is asked while the delete runs.
    ui.answer({true});
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "删除当前选中日志 &D"));
    EXPECT_EQ(w.frame()->model()->rowCount(), 1);
    // Clearing the tick and querying again brings B's 奖金 row back into the list, so delete-all has
    // the whole remaining log of 家 before it.
    w.tick("account")->setChecked(false);
    w.query();
    ui.answer({true});
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "删除所有日志 &A"));
    EXPECT_EQ(count("SELECT count(*) FROM UList WHERE BName = '家'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM UList WHERE BName = '别家'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM InTable WHERE BName = '家'"), 2); // the postings stay
}

TEST_F(FundFlowLogWindow, ExcelWritesTheListedRowsAndOpensTheWorkbook)
{
    TfrmPage3 w(ctx);
    w.show();
    w.sortTick()->setChecked(true);
    w.sortBox()->setCurrentText("收支类别");
    w.query();
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    // Row 1 holds the title with book and date range, the three postings fill rows 3 to 5 and the
    // totals stand in row 6.
    EXPECT_EQ(s.cells.value("A1"), "家-资金流动日志（2024-02-20至2024-03-20）");
    // Listed order (by type, pinyin): 餐饮, 工资, 奖金.
    EXPECT_EQ(s.row(3, 9), (QStringList{"1", "2024-03-03", "餐饮", "三", "0.00", "30.00", "A", "70.00", "爸爸"}));
    EXPECT_EQ(s.row(6, 9), (QStringList{"合计", "", "", "", "150.00", "30.00", "", "", ""}));
    // A second export never replaces the first.
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 2);
    EXPECT_NE(ui.openedUrls[0], ui.openedUrls[1]);
}

TEST_F(FundFlowLogWindow, PrintShowsThePreviewOfTheLastQuery)
{
    TfrmPage3 w(ctx);
    w.show();
    EXPECT_FALSE(w.printButton()->isEnabled());
    w.query();
    ASSERT_TRUE(w.printButton()->isEnabled());
    int pages = 0;
    // The preview is modal: the handler reads the page count and then rejects the dialog, without
    // which the click below would not return. The count goes to a local so it can be checked
    // afterwards.
    ui.onModal([&](QWidget *open) {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(open);
        ASSERT_NE(dialog, nullptr);
        pages = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
        dialog->reject();
    });
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
}

TEST_F(FundFlowLogWindow, ADatabaseErrorWhilePrintingShowsTheErrorBoxAndTheWindowStays)
{
    TfrmPage3 w(ctx);
    w.show();
    w.showAccount("A"); // a condition: the rows are counted from the log itself
    w.query();
    folder.db().run("DROP TABLE UList"); // the book fails under the window
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Error);
    EXPECT_TRUE(ui.shown[0].text.contains("UList")) << ui.lastText().toStdString();
    // No dialog title was recorded, so the failure came before a preview opened.
    EXPECT_TRUE(ui.modalTitles.isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(FundFlowLogWindow, EveryColumnFitsA1024PixelScreen)
{
    TfrmPage3 w(ctx);
    w.resize(1000, 600); // a maximised working window at 1024×768
    w.show();
    w.query();
    QTableView *view = w.frame()->view();
    const int event = view->model()->columnCount() - 2; // 事件; the ID after it is hidden
    ASSERT_EQ(view->model()->headerData(event, Qt::Horizontal).toString(), "事件");
    // Position and width are measured in viewport coordinates, so the right edge of the column
    // must not pass the viewport's width, or the user would have to scroll sideways.
    EXPECT_LE(view->columnViewportPosition(event) + view->columnWidth(event), view->viewport()->width());
    EXPECT_GE(view->columnWidth(event), view->fontMetrics().horizontalAdvance("事件"));
    EXPECT_GE(view->columnWidth(2), 100) << "the summary keeps room";
}
