/*
 * Drives the query windows for income, debts, investments, accounts and repayment records against
 * two small books, and checks what they list, total, export and print. The fixture fills the books
 * and hands the windows the folder's database and values through one shared context. A test sets
 * conditions on a window, runs its query, then reads back the list model, the total labels, the
 * exported workbook or the print preview. Conditions count from the next query on, so a changed
 * box has no effect on the rows, the export or the print until query() runs again.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "reports/TfrmA_Q.h"
#include "reports/TfrmBR_Q.h"
#include "reports/TfrmDR_Q.h"
#include "reports/TfrmP_B.h"
#include "reports/TfrmTR_Q.h"
#include "reports/TfrmP_In.h"
#include "reports/TfrmTZ_Qu.h"
#include "reports/logic/QueryLists.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Tests count on the three incomes of 家 saved in SetUp, with 100 and 80 on account A and 250.5 on
// B. The database changes that a test makes come on top of these.
class QueryWindows : public ::testing::Test
{
protected:
    // The current book decides where a posting lands, so it is switched before each group of
    // saves. The 999 goes to 别家 and must not turn up in any total of 家. With today at 2024-03-20,
    // the January income falls outside the default date range and the two March ones inside it.
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().TodayText = "2024-03-20";
        folder.values().CurrentBook = "别家";
        Postings(folder.dm(), PostingKind::income()).save({"2024-03-10", "工资", "999", "A", "爸爸", ""});
        folder.values().CurrentBook = "家";
        Postings income(folder.dm(), PostingKind::income());
        // The remarks hold a quote, a percent sign and an underscore on purpose: these characters
        // have a meaning in SQL text or in LIKE patterns.
        income.save({"2024-03-01", "工资", "100", "A", "爸爸", "it's mine"});
        income.save({"2024-03-05", "奖金", "250.5", "B", "妈妈", "100% a_b"});
        income.save({"2024-01-05", "工资", "80", "A", "爸爸", "old"});
    }

    static QStringList column(ListFrame *f, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < f->model()->rowCount(); ++r)
            values << f->model()->text(r, name);
        return values;
    }
    static QStringList labels(TfrmQueryList &w)
    {
        QStringList texts;
        for (QLabel *l : w.totalLabels())
            texts << l->text();
        return texts;
    }

    // Members are built in the order they are declared, and ctx takes its arguments from folder,
    // so folder has to stay above it.
    test::TestFolder folder;
    test::UiHarness ui;
    // The callbacks do nothing, since these tests open the windows directly, without a main window
    // around them.
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(QueryWindows, ConditionsSortAndTotalsOfTheLastQuery)
{
    TfrmP_In w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "收入查询");
    EXPECT_TRUE(w.tick("date")->isChecked());
    // Before the first query there are no rows to write, so the export button starts disabled.
    EXPECT_FALSE(w.exportButton()->isEnabled());
    EXPECT_EQ(w.tick("name")->text(), "收入类别");

    w.query();
    EXPECT_EQ(column(w.frame(), "IDate"), (QStringList{"2024-03-01", "2024-03-05"}));
    // 100 + 250.50 = 350.50; the 80 from January is cut off by the ticked date condition.
    EXPECT_EQ(labels(w), (QStringList{"笔数：2", "合计金额：350.50"}));
    EXPECT_TRUE(w.printButton()->isEnabled());

    // The date box unchecked lists the whole book; 降序 by 金额 puts the largest first.
    w.tick("date")->setChecked(false);
    w.sortBox()->setCurrentText("金额");
    w.directionBox()->setCurrentText("降序");
    w.query();
    // The order is by value: compared as text, 80.00 would come before 250.50.
    EXPECT_EQ(column(w.frame(), "IMoney"), (QStringList{"250.50", "100.00", "80.00"}));

    // The date condition is still off, so all three incomes are candidates. As LIKE wildcards, %
    // and _ alone would match all three remarks; taken literally, they match just "100% a_b".
    const struct
    {
        QString remark;
        int rows;
    } remarks[] = {{"it's", 1}, {"100%", 1}, {"a_b", 1}, {"%", 1}, {"_", 1}, {"没有", 0}};
    for (const auto &r : remarks) {
        w.tick("remark")->setChecked(true);
        w.remarkEdit()->setText(r.remark);
        w.query();
        EXPECT_EQ(w.frame()->model()->rowCount(), r.rows) << r.remark.toStdString();
    }
    // The last remark tried matches nothing. The sum of no rows is shown as an empty text here,
    // not as 0.00.
    EXPECT_EQ(labels(w), (QStringList{"笔数：0", "合计金额："}));

    // Typing a quick code ticks the box; the name offered is taken when the box is left.
    w.tick("remark")->setChecked(false);
    // Real key events are needed from here on, because the box reacts to typing and to losing the
    // focus. The code jj stands for 奖金, and Tab moves the focus away so that the name replaces the
    // code.
    w.box("name")->lineEdit()->setFocus();
    QTest::keyClicks(w.box("name")->lineEdit(), "jj");
    QTest::keyClick(w.box("name")->lineEdit(), Qt::Key_Tab);
    EXPECT_TRUE(w.tick("name")->isChecked());
    EXPECT_EQ(w.box("name")->currentText(), "奖金");
    w.query();
    EXPECT_EQ(column(w.frame(), "IName"), QStringList{"奖金"});
}

TEST_F(QueryWindows, ExcelWritesTheLastQuerysRowsAndPrintShowsTheReport)
{
    TfrmP_In w(ctx);
    w.show();
    w.query();
    w.tick("date")->setChecked(false); // changed after the query: the export and print keep to it
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    // The title carries the range of the query that was run, from one month before today up to
    // today, although the date box has been unticked since.
    EXPECT_EQ(s.cells.value("A1"), "家-收入表（2024-02-20至2024-03-20）");
    // Row 1 is the title and row 2 the headings, so data starts at row 3. Two incomes fill rows 3
    // and 4, which puts the total in row 5.
    EXPECT_EQ(s.row(3, 7), (QStringList{"1", "2024-03-01", "工资", "100.00", "A", "爸爸", "it's mine"}));
    EXPECT_EQ(s.row(5, 7), (QStringList{"合计", "2", "", "350.50", "", "", ""}));

    int pages = 0;
    // The preview is modal, so the click on the print button does not return until the dialog
    // closes. The handler therefore has to be registered first and must reject the dialog itself.
    // If no preview opened, pages would stay 0 and the check after the click would fail.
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

TEST_F(QueryWindows, DebtsShowTheirRepaymentsUnderTheChosenRowAndInvestmentsTwoTotals)
{
    OpenAmounts debts(folder.dm(), OpenAmountKind::debt());
    const qint64 repaid = debts.save({"2024-03-01", "老王", "1000", "A", "爸爸", ""});
    debts.save({"2024-03-02", "老李", "500", "A", "爸爸", ""});
    // Repaying 300 of the 1000 leaves 700 open; with the untouched 500 of the second debt the
    // total becomes 1200.
    OpenAmountRecords(folder.dm(), OpenAmountKind::debt()).repay(repaid, {"2024-03-03", "300", "A", "爸爸", "先还"});

    TfrmP_B w(ctx);
    w.show();
    // Sorting by date fixes 老王 in row 0 and 老李 in row 1, which the two clicks below rely on.
    w.sortBox()->setCurrentText("日期");
    w.query();
    EXPECT_EQ(labels(w), (QStringList{"笔数：2", "合计金额：1200.00"})); // what is still owed
    ASSERT_NE(w.detailFrame(), nullptr);
    QTableView *list = w.frame()->view();
    // A table view gets its mouse events through the viewport, and visualRect gives the cell in
    // viewport coordinates, so the click must be sent there and not to the view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
    EXPECT_EQ(column(w.detailFrame(), "RMoney"), QStringList{"300.00"});
    // The second debt has no repayments, so the detail list has to be emptied and not keep the
    // 300.00 of the row chosen before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    EXPECT_TRUE(column(w.detailFrame(), "RMoney").isEmpty());

    OpenAmounts(folder.dm(), OpenAmountKind::investment()).save({"2024-03-01", "基金", "800", "A", "爸爸", ""});
    TfrmTZ_Qu t(ctx);
    t.query();
    // Nothing has been returned on the fund yet, so the earnings total is 0.00 beside the 800.00
    // invested.
    EXPECT_EQ(labels(t), (QStringList{"笔数：1", "合计投资金额：800.00", "合计收益金额：0.00"}));
}

TEST_F(QueryWindows, AFilterSpeaksOnlyOfItsOwnColumns)
{
    QueryFilter f;
    // The pair holds a column and a value. A column name becomes part of the SQL text and cannot
    // be bound as a parameter, so sql() has to refuse names that do not belong to the kind.
    f.equal.append(std::pair<QString, QString>("Remark; DROP TABLE UList", "x"));
    EXPECT_THROW(f.sql(QueryKind::of("TfrmP_In")), std::invalid_argument);
    EXPECT_THROW(QueryKind::of("TfrmNone"), std::out_of_range);
}

TEST_F(QueryWindows, RecordQueriesJoinTheirParentsAndTotalTheirOwnAmounts)
{
    OpenAmounts debts(folder.dm(), OpenAmountKind::debt());
    const qint64 debt = debts.save({"2024-03-01", "老王", "1000", "A", "爸爸", ""});
    OpenAmountRecords repayments(folder.dm(), OpenAmountKind::debt());
    // The repayment on account B is saved first, so the order A, B expected below can come only
    // from the sort and not from the order of saving.
    repayments.repay(debt, {"2024-03-03", "300", "B", "爸爸", "it's"});
    repayments.repay(debt, {"2024-03-04", "200", "A", "妈妈", ""});
    // A repayment whose debt is gone is not listed.
    folder.db().run("INSERT INTO BorrowR (BID, RDate, RMoney, AName, FName, Remark, BName) "
                    "VALUES (999, '2024-03-05', 70000, 'A', '爸爸', '', '家')");
    TfrmBR_Q w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "还债记录查询");
    EXPECT_FALSE(w.printButton()->isVisible());
    w.sortBox()->setCurrentText("账户名称");
    w.query();
    EXPECT_EQ(column(w.frame(), "BorrowR.AName"), (QStringList{"A", "B"}));
    // The name is that of the debt, reached through the join; both repayments belong to the same
    // one.
    EXPECT_EQ(column(w.frame(), "BPro"), (QStringList{"老王", "老王"}));
    // 300 + 200 = 500. Amounts are stored in ten-thousandths, so the row without a debt holds 7.00
    // and would raise the total to 507.00 if it were listed.
    EXPECT_EQ(labels(w), (QStringList{"笔数：2", "合计金额：500.00"}));
    // The debt itself was saved with an empty remark, so the match has to come from the
    // repayment's own remark.
    w.tick("remark")->setChecked(true);
    w.remarkEdit()->setText("it's");
    w.query();
    EXPECT_EQ(labels(w), (QStringList{"笔数：1", "合计金额：300.00"}));

    OpenAmounts investments(folder.dm(), OpenAmountKind::investment());
    const qint64 fund = investments.save({"2024-03-01", "基金", "1000", "A", "爸爸", ""});
    OpenAmountRecords(folder.dm(), OpenAmountKind::investment()).giveReturn(fund, {"2024-03-06", "400", "25", "A", "爸爸", ""});
    TfrmTR_Q returns(ctx);
    returns.query();
    EXPECT_EQ(labels(returns), (QStringList{"笔数：1", "合计金额：25.00"})); // the earnings, not the principal
    QTest::mouseClick(returns.exportButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    EXPECT_EQ(s.row(3, 7), (QStringList{"1", "2024-03-06", "基金", "25.00", "A", "爸爸", ""}));
    // One record takes row 3, so the total follows in row 4, and it sums the earnings just as the
    // label does.
    EXPECT_EQ(s.row(4, 7), (QStringList{"合计", "1", "", "25.00", "", "", ""}));
}

TEST_F(QueryWindows, RecordQueriesCaptionTheAccountInTheirOwnSpelling)
{
    TfrmBR_Q repayments(ctx);
    TfrmDR_Q collections(ctx);
    TfrmTR_Q returns(ctx);
    const struct
    {
        TfrmQueryList *window;
        // Captions are spelled 账户 or 帐户 depending on the window, and in the collections window the
        // sort item differs from the column heading. The texts are compared exactly, so making
        // them uniform breaks this test.
        const char *accountColumn, *caption, *sortItem;
    } cases[] = {{&repayments, "BorrowR.AName", "账户名称", "账户名称"},
                 {&collections, "DebtR.AName", "账户名称", "帐户名称"},
                 {&returns, "TTableR.AName", "帐户名称", "帐户名称"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window->windowTitle().toStdString());
        // The column is looked up in the query held by the model, so the window has to run one
        // first.
        c.window->query();
        const int column = c.window->frame()->model()->query().columnIndex(QString::fromUtf8(c.accountColumn));
        ASSERT_GE(column, 0);
        EXPECT_EQ(c.window->frame()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), c.caption);
        EXPECT_EQ(c.window->tick("account")->text(), c.caption);
        // findText gives -1 for a missing item, so 0 or more means that the sort box offers this
        // spelling.
        EXPECT_GE(c.window->sortBox()->findText(QString::fromUtf8(c.sortItem)), 0);
    }
}

TEST_F(QueryWindows, TheAccountQueryListsEnabledAccountsByKindMemberAndName)
{
    TfrmDM &dm = folder.dm();
    dm.NewFamily("妈妈");
    dm.NewAccount("工行卡", "妈妈");
    dm.NewAccount("停用卡", "爸爸");
    // The rows are changed directly in the table, to give the accounts a kind, a state and a
    // balance without further postings. B is left out and stays 现金.
    folder.db().exec("UPDATE SAccount SET theType = '银行卡' WHERE AName IN ('工行卡', '停用卡', 'A')");
    folder.db().exec("UPDATE SAccount SET theState = '停用' WHERE AName = '停用卡'");
    folder.db().exec("UPDATE SAccount SET AMoney = 12345000 WHERE AName = '工行卡'"); // 1,234.50

    TfrmA_Q w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "账户查询");
    EXPECT_EQ(w.box("kind")->currentText(), "现金");
    for (const char *key : {"kind", "member", "account", "remark"})
        EXPECT_FALSE(w.tick(key)->isChecked()) << key;
    // Accounts have no date condition, so the window has no date field, and the export title below
    // carries no range.
    EXPECT_EQ(w.fromDate(), nullptr);
    EXPECT_FALSE(w.printButton()->isVisible());

    w.query();
    EXPECT_TRUE(w.exportButton()->isEnabled());
    // Kind, then member, then name; the disabled account never.
    EXPECT_EQ(column(w.frame(), "AName"), (QStringList{"B", "A", "工行卡"}));
    // A holds 100 + 80 = 180.00, B 250.50 and 工行卡 1,234.50, together 1,665.00. The 999 posted in
    // 别家 is not part of it.
    EXPECT_EQ(labels(w), (QStringList{"账户记录：3", "账户余额：1,665.00"}));

    w.box("kind")->setCurrentText("银行卡");
    w.tick("kind")->setChecked(true);
    w.query();
    EXPECT_EQ(column(w.frame(), "AName"), (QStringList{"A", "工行卡"}));

    w.box("member")->setCurrentText("妈妈");
    w.tick("member")->setChecked(true);
    // The kind is still ticked, so both conditions apply together: A is a 银行卡 too but drops out by
    // its member.
    w.query();
    EXPECT_EQ(column(w.frame(), "AName"), QStringList{"工行卡"});
    w.exportList();
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    EXPECT_EQ(s.cells.value("A1"), "家-账户表");
    EXPECT_EQ(s.row(2, 6), (QStringList{"序号", "账户分类", "家庭成员", "账户名称", "账户余额", "备注"}));
    EXPECT_EQ(s.row(3, 6), (QStringList{"1", "银行卡", "妈妈", "工行卡", "1,234.50", ""}));
    EXPECT_EQ(s.row(4, 6), (QStringList{"合计", "1", "", "", "1,234.50", ""}));
    EXPECT_EQ(s.orientation, "portrait");

    // The kind and member ticks from above stay on, so the account name is a third condition on
    // top of them.
    w.box("account")->setCurrentText("停用卡");
    w.tick("account")->setChecked(true);
    w.query();
    EXPECT_EQ(w.frame()->model()->rowCount(), 0);
    // With no rows this total reads 0.00, whereas the income window leaves its total empty.
    EXPECT_EQ(labels(w), (QStringList{"账户记录：0", "账户余额：0.00"}));
}
