/*
 * Exercises the windows that create, list, delete and execute plans, and compares what they show
 * with the rows in the book. A plan is saved as one UPlan row per date, with PState 否 while it
 * waits; running a due row posts it to the table of its kind and moves the account balance. The
 * tests create plans either through the new-plan dialog or directly with add(). The harness
 * records messages and supplies the answers to questions, which must be set before the click that
 * asks. Today is fixed at 2024-03-20, which decides what is due.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "plans/TfrmPlan_EX.h"
#include "plans/TfrmPlan_New.h"
#include "plans/TfrmPlan_Now.h"
#include "plans/TfrmPlan_V.h"
#include "plans/logic/Plans.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class PlanWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().TodayText = "2024-03-20";
        folder.values().CurrentBook = "家";
        dm().NewFamily("爸爸");
        dm().NewAccount("A", "爸爸");
        dm().mySaveNew("InD", "IName", "工资");
        dm().mySaveNew("InD", "IName", "奖金");
        dm().mySaveNew("PD", "PName", "老王");
        dm().mySaveNew("PD", "PName", "老李");
        DefaultItems &d = folder.values().DefaultItems;
        d.FName = "爸爸";
        d.AName = "A";
        d.IName = "工资";
        // 老李 is saved second but is the default, so a test can tell an applied default from a box
        // that merely shows its first entry.
        d.PName = "老李";
    }

    TfrmDM &dm() { return folder.dm(); }
    // -1 stands for a query without a value; no expected count equals it, so such a query cannot
    // pass for zero rows.
    qint64 count(const QString &sql) { return folder.db().scalarInt(sql).value_or(-1); }

    // Saves straight through Plans, without the dialog and its checks. The rule is daily with both
    // ends included, so 2024-03-19 to 2024-03-21 gives three rows of the full amount each. kind
    // must be a word that byWord() knows, since its result is dereferenced. The account need not
    // exist: one test plans on 旧卡 to make the run stop.
    void add(const char *kind, const QString &name, const QString &amount, const QString &start, const QString &end,
             const QString &account = "A")
    {
        Plans(dm()).save(*PlanKind::byWord(QString::fromUtf8(kind)),
                         {name, amount, account, "爸爸", "", PlanRule::daily(), start, end});
    }

    static QStringList column(ListFrame *f, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < f->model()->rowCount(); ++r)
            values << f->model()->text(r, name);
        return values;
    }

    static QStringList popupItems(ListFrame *f)
    {
        QStringList items;
        for (QAction *a : f->popup()->actions())
            items << a->text();
        return items;
    }

    test::TestFolder folder;
    test::UiHarness ui;
    // Counts the calls of the one context callback that the tests follow; the others do nothing.
    // ctx is built from folder, so folder must stay declared before it.
    int sums = 0;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [this] { ++sums; }, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(PlanWindows, TheNewPlanDialogStartsAtTheDefaultsAndItsRulesSetTheEndDate)
{
    TfrmPlan_New w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "新建计划");
    EXPECT_EQ(w.kinds()->checkedId(), 0);
    EXPECT_EQ(w.nameLabel()->text(), "收入类别：");
    EXPECT_EQ(w.nameBox()->currentText(), "工资");
    EXPECT_EQ(w.accountBox()->currentText(), "A");
    EXPECT_EQ(w.memberBox()->currentText(), "爸爸");
    EXPECT_EQ(w.remarkEdit()->maxLength(), 36);
    EXPECT_EQ(w.amountEdit()->maxLength(), 10);
    EXPECT_EQ(w.rules()->checkedId(), 0);
    EXPECT_EQ(w.startDate()->date(), QDate(2024, 3, 20));
    EXPECT_EQ(w.endDate()->date(), QDate(2024, 4, 20));

    // Limits and first values of the rule boxes. Days of the month stop at 28, which every month
    // has, and start at 20, the day of the fixed today.
    const struct
    {
        const char *key;
        int low, high, initial;
    } numbers[] = {{"days", 1, 31, 7},  {"day", 1, 28, 20},    {"yearMonth", 1, 12, 1},
                   {"yearDay", 1, 28, 20}, {"months", 1, 12, 3}, {"monthsDay", 1, 28, 20}};
    for (const auto &n : numbers) {
        QSpinBox *box = w.number(n.key);
        ASSERT_NE(box, nullptr) << n.key;
        EXPECT_EQ(QList<int>({box->minimum(), box->maximum(), box->value()}), QList<int>({n.low, n.high, n.initial}))
            << n.key;
    }
    // Both arrays are indexed by rule id. From 2024-03-20 the end date moves on by one month,
    // three months, one year, five years and one year.
    const QStringList captions = {"每天 执行", "每", "每月", "每年", "每"};
    const QDate ends[] = {QDate(2024, 4, 20), QDate(2024, 6, 20), QDate(2025, 3, 20), QDate(2029, 3, 20),
                          QDate(2025, 3, 20)};
    for (int i : {3, 1, 4, 2, 0}) {
        // No rule expects 2030, so a match shows that the click set the date. Without the reset,
        // rule 2 after rule 4 would pass untouched, as both expect 2025-03-20.
        w.endDate()->setDate(QDate(2030, 1, 1));
        QTest::mouseClick(w.rules()->button(i), Qt::LeftButton);
        EXPECT_EQ(w.rules()->button(i)->text(), captions[i]);
        EXPECT_EQ(w.endDate()->date(), ends[i]) << i;
    }

    // A debt plan (3) asks for the creditor and a credit plan (4) for the debtor: the label names
    // the other party.
    const char *labels[] = {"收入类别：", "支出类别：", "投资类别：", "债  权  人：", "债  务  人："};
    for (int i : {3, 1, 2, 4, 0}) {
        QTest::mouseClick(w.kinds()->button(i), Qt::LeftButton);
        EXPECT_EQ(w.nameLabel()->text(), QString::fromUtf8(labels[i]));
        EXPECT_FALSE(w.nameBox()->isHidden());
    }
    QTest::mouseClick(w.kinds()->button(4), Qt::LeftButton);
    EXPECT_EQ(w.nameBox()->currentText(), "老李");
}

// Each fault is set up alone, with the other inputs valid, so the message can have only one cause.
// The table is still empty after the last refusal, and the same dialog then saves, which shows
// that a refusal writes nothing and leaves the window usable.
TEST_F(PlanWindows, SavingRefusesWithTheMessagesAndWritesEveryOccurrenceOnce)
{
    TfrmPlan_New w(ctx);
    w.show();
    for (const char *amount : {"", "0", ".0"}) {
        w.amountEdit()->setText(amount);
        w.BitBtn1Click();
        EXPECT_EQ(ui.lastText(), "金额不能为空！请重新录入！") << amount;
        EXPECT_EQ(w.amountEdit()->text(), "");
    }
    w.amountEdit()->setText("1000");
    QTest::mouseClick(w.kinds()->button(3), Qt::LeftButton);
    w.nameBox()->setEditText("");
    w.BitBtn1Click();
    EXPECT_EQ(ui.lastText(), "请选择 债权人！");
    w.nameBox()->setEditText("老王");
    w.endDate()->setDate(w.startDate()->date());
    w.BitBtn1Click();
    EXPECT_EQ(ui.lastText(), "结束日期 不能小于或等于 开始日期，请重新选择日期！");
    // Monthly on the 20th from the 21st to the 19th of the next month names no date.
    QTest::mouseClick(w.rules()->button(2), Qt::LeftButton);
    // The dates are set after the rule because clicking a rule replaces the end date.
    w.startDate()->setDate(QDate(2024, 3, 21));
    w.endDate()->setDate(QDate(2024, 4, 19));
    w.BitBtn1Click();
    EXPECT_EQ(ui.lastText(), "开始日期 至 结束日期 之间没有执行日期，请重新选择日期！");
    EXPECT_EQ(w.focusWidget(), w.endDate());
    w.startDate()->setDate(QDate(2024, 3, 20));
    EXPECT_EQ(count("SELECT count(*) FROM UPlan"), 0);
    EXPECT_EQ(w.result(), 0);

    QTest::mouseClick(w.rules()->button(4), Qt::LeftButton); // every 3 months on the 20th, for a year
    w.BitBtn1Click();
    EXPECT_EQ(ui.lastText(), "计划保存成功！");
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    // The inner ORDER BY hands group_concat the rows in ID order. From 2024-03-20 every third
    // month gives five dates, the end date 2025-03-20 included, and 1000 yuan is stored as
    // 10000000, in units of 1/10000.
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(PType || PDate || PName || PMoney || AName || FName || PState, ',') "
                                     "FROM (SELECT * FROM UPlan ORDER BY ID)"),
              "债务2024-03-20老王10000000A爸爸否,债务2024-06-20老王10000000A爸爸否,债务2024-09-20老王10000000A爸爸否,"
              "债务2024-12-20老王10000000A爸爸否,债务2025-03-20老王10000000A爸爸否");
}

// The expected sums follow from add(): three incomes of 10 make 30.00, two debts of 7.5 to 老王 make
// 15.00, and two of 1 to 老李 stay out of that sum.
TEST_F(PlanWindows, TheViewWindowListsByKindAndConditionsDeletesAndExports)
{
    add("收入", "工资", "10", "2024-03-19", "2024-03-21");
    add("债务", "老王", "7.5", "2024-03-01", "2024-03-02");
    add("债务", "老李", "1", "2024-05-01", "2024-05-02");
    TfrmPlan_V w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "查看计划");
    EXPECT_EQ(w.thirdButton()->text(), "Excel");
    EXPECT_FALSE(w.thirdButton()->isEnabled());
    EXPECT_FALSE(w.tick("date")->isChecked());
    EXPECT_EQ(w.fromDate()->date(), QDate(2024, 3, 20));
    EXPECT_EQ(w.toDate()->date(), QDate(2024, 4, 20));
    EXPECT_EQ(w.tick("name")->text(), "收入类别");
    EXPECT_EQ(w.tick("remark")->text(), "备        注");
    EXPECT_TRUE(popupItems(w.frame()).isEmpty());
    EXPECT_EQ(w.frame()->model()->rowCount(), 0);

    // Using a control ticks nothing: only the user ticks a condition.
    w.fromDate()->setDate(QDate(2024, 3, 21));
    w.box("account")->setCurrentIndex(w.box("account")->findText("A"));
    // activated is sent only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    Q_EMIT w.box("account")->activated(w.box("account")->currentIndex());
    Q_EMIT w.box("member")->activated(0);
    QTest::keyClicks(w.remarkEdit(), "nothing");
    for (const char *key : {"date", "name", "account", "member", "remark"})
        EXPECT_FALSE(w.tick(key)->isChecked()) << key;
    w.remarkEdit()->clear();
    w.fromDate()->setDate(QDate(2024, 3, 20));

    w.query();
    // 2024-03-19 is before the from date and is still listed, because the date condition is not
    // ticked.
    EXPECT_EQ(column(w.frame(), "PDate"), (QStringList{"2024-03-19", "2024-03-20", "2024-03-21"}));
    EXPECT_EQ(w.countLabel()->text(), "笔数：3");
    EXPECT_EQ(w.sumLabel()->text(), "合计金额：30.00");
    EXPECT_TRUE(w.thirdButton()->isEnabled());
    EXPECT_EQ(popupItems(w.frame()), (QStringList{"删除选中计划 &D", "全部删除 &A"}));
    EXPECT_TRUE(w.frame()->view()->isColumnHidden(0));
    EXPECT_EQ(w.frame()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "收入类别");

    // Excel: the listed rows under the kind's name title, with the count and the sum.
    QTest::mouseClick(w.thirdButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    EXPECT_EQ(s.cells.value("A1"), "家-计划表");
    EXPECT_EQ(s.merges, QStringList{"A1:H1"});
    EXPECT_EQ(s.row(2, 8), (QStringList{"序号", "类别", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}));
    EXPECT_EQ(s.row(3, 8), (QStringList{"1", "收入", "2024-03-19", "工资", "10.00", "A", "爸爸", ""}));
    // Title and headings take rows 1 and 2 and the three plans rows 3 to 5, so the totals are on
    // row 6.
    EXPECT_EQ(s.row(6, 8), (QStringList{"合计", "3", "", "", "30.00", "", "", ""}));

    // A kind clicked lists at once, with its own name caption and names.
    QTest::mouseClick(w.kinds()->button(3), Qt::LeftButton);
    EXPECT_EQ(w.tick("name")->text(), "债权人");
    EXPECT_EQ(column(w.frame(), "PName"), (QStringList{"老王", "老王", "老李", "老李"}));
    EXPECT_EQ(w.frame()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "债权人");
    w.tick("name")->setChecked(true);
    w.box("name")->setCurrentText("老王");
    w.query();
    EXPECT_EQ(w.countLabel()->text(), "笔数：2");
    EXPECT_EQ(w.sumLabel()->text(), "合计金额：15.00");

    // Deleting the current row asks nothing.
    w.frame()->view()->selectRow(0);
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "删除选中计划 &D"));
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Information);
    EXPECT_EQ(ui.lastText(), "数据删除成功！");
    EXPECT_EQ(w.countLabel()->text(), "笔数：1");

    // Deleting all asks, and deletes only the rows of the last query.
    ui.answer({false});
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "全部删除 &A"));
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Question);
    EXPECT_EQ(ui.shown.last().caption, "删除");
    EXPECT_EQ(ui.lastText(), "确认要全部删除吗？该删除将不可恢复！");
    // Six rows are left after the single deletion: three incomes, one debt to 老王 and two to 老李.
    // The declined question removed none.
    EXPECT_EQ(count("SELECT count(*) FROM UPlan"), 6);
    ui.answer({true});
    w.box("name")->setCurrentText("老李"); // changed after the query: not a condition yet
    ASSERT_TRUE(test::triggerItem(w.frame()->popup(), "全部删除 &A"));
    EXPECT_EQ(ui.lastText(), "数据删除成功！");
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(PName) FROM UPlan WHERE PType = '债务'"), "老李,老李");
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE PType = '收入'"), 3);
    EXPECT_EQ(w.countLabel()->text(), "笔数：0");
    EXPECT_EQ(w.sumLabel()->text(), "合计金额：");
}

TEST_F(PlanWindows, TheExecutionWindowRunsTheListedDueRowsAndStopsOnAMissingAccount)
{
    add("收入", "工资", "10", "2024-03-19", "2024-03-21");
    auto w = std::make_unique<TfrmPlan_EX>(ctx);
    w->show();
    EXPECT_EQ(w->windowTitle(), "执行计划");
    EXPECT_EQ(w->thirdButton()->text(), "执行");
    EXPECT_FALSE(w->thirdButton()->isEnabled());
    w->query();
    EXPECT_TRUE(popupItems(w->frame()).isEmpty());

    ui.answer({false});
    QTest::mouseClick(w->thirdButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown.last().caption, "执行计划");
    EXPECT_EQ(ui.lastText(), "确认要执行全部计划吗？该执行将不可恢复！");
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 0);

    ui.answer({true});
    QTest::mouseClick(w->thirdButton(), Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), "计划执行成功！");
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 2);
    EXPECT_EQ(dm().RetAMoney("A"), Money::fromYuan(20));
    // The bar counts each listed row, so it ends at 3 although the row of 2024-03-21 is not due
    // and is not posted.
    EXPECT_EQ(w->progressBar()->maximum(), 3);
    EXPECT_EQ(w->progressBar()->value(), 3);
    EXPECT_EQ(column(w->frame(), "PDate"), QStringList{"2024-03-21"}); // after today: left listed

    // The kind's name condition narrows what runs; a row without its account stops the run.
    add("收入", "奖金", "5", "2024-03-01", "2024-03-02", "旧卡");
    w->tick("name")->setChecked(true);
    w->box("name")->setCurrentText("奖金");
    w->query();
    EXPECT_EQ(w->countLabel()->text(), "笔数：2");
    ui.answer({true});
    QTest::mouseClick(w->thirdButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Warning);
    // 旧卡 was never created as an account. The warning names the row of 2024-03-01, where the run
    // stopped, and both rows stay listed and unposted.
    EXPECT_TRUE(ui.lastText().contains("2024-03-01  收入  奖金  5.00  旧卡")) << ui.lastText().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 2);
    EXPECT_EQ(w->countLabel()->text(), "笔数：2");
    // Only the call made by closing is measured, whatever the runs before it added.
    const int before = sums;
    w->close();
    EXPECT_EQ(sums, before + 1);
}

// Kinds are mixed here, so the name heading is the general 计划名称. Due are two incomes of 10 and the
// first of three credits of 3, 23.00 in all. Running them leaves the account at 20 - 3 = 17, since
// a credit pays money out, and the credits of the 21st and 22nd stay at 否.
TEST_F(PlanWindows, TheDuePlansDialogListsNewestFirstAndExecutesEveryKind)
{
    add("收入", "工资", "10", "2024-03-18", "2024-03-19");
    add("债权", "老王", "3", "2024-03-20", "2024-03-22");
    TfrmPlan_Now w(ctx);
    EXPECT_EQ(w.windowTitle(), "到今天未执行的计划");
    // The rows are there before show(): the constructor already lists them.
    EXPECT_EQ(column(w.frame(), "PDate"), (QStringList{"2024-03-20", "2024-03-19", "2024-03-18"}));
    EXPECT_EQ(w.frame()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "计划名称");
    EXPECT_TRUE(w.frame()->view()->isColumnHidden(0));
    EXPECT_EQ(w.countLabel()->text(), "笔数：3");
    EXPECT_EQ(w.sumLabel()->text(), "合计金额：23.00");
    w.show();
    ui.answer({true});
    QTest::mouseClick(w.executeButton(), Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), "计划执行成功！");
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(sums, 1);
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM Debt"), 1);
    EXPECT_EQ(dm().RetAMoney("A"), Money::fromYuan(17));
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE PState = '否'"), 2);
}

TEST_F(PlanWindows, ARefusedRunOrAFailingBookShowsItsBoxAndTheWindowStaysOpen)
{
    // A balance at the top of the exact range: one more yuan is refused.
    add("收入", "工资", "10", "2024-03-18", "2024-03-19");
    // Stored amounts are 64-bit, in units of 1/10000 yuan. The largest value is
    // 9223372036854775807, so 807 units of room are left, and the 100000 units of 10 yuan do not
    // fit.
    folder.db().run("UPDATE SAccount SET AMoney = 9223372036854775000 WHERE AName = 'A'");
    TfrmPlan_EX run(ctx);
    run.show();
    run.query();
    ui.answer({true});
    QTest::mouseClick(run.thirdButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Information);
    EXPECT_EQ(ui.lastText(), Money::outOfRangeMessage());
    EXPECT_TRUE(run.isVisible());
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE PState = '否'"), 2);
    EXPECT_EQ(run.countLabel()->text(), "笔数：2");

    // A due row whose kind is no plan's.
    folder.db().run("UPDATE SAccount SET AMoney = 0 WHERE AName = 'A'");
    folder.db().run("INSERT INTO UPlan (BName, PType, PDate, PName, PMoney, AName, FName, PState, Remark) "
                    "VALUES ('家', '其他', '2024-03-01', '工资', 10000, 'A', '爸爸', '否', '')");
    TfrmPlan_Now due(ctx);
    due.show();
    ui.answer({true});
    QTest::mouseClick(due.executeButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Information);
    EXPECT_EQ(ui.lastText(), "计划类别不正确：其他");
    EXPECT_TRUE(due.isVisible());
    EXPECT_NE(due.result(), int(QDialog::Accepted));
    // The two incomes are due and valid, yet neither is posted: one bad row keeps the whole run
    // out of the book.
    EXPECT_EQ(count("SELECT count(*) FROM InTable"), 0);

    // The view window's Excel on a book that fails under it.
    TfrmPlan_V view(ctx);
    view.show();
    view.query();
    // Dropped only after the query, which needs the table and enables the button. The export then
    // fails because it reads the book again.
    folder.db().run("DROP TABLE UPlan");
    const qsizetype shown = ui.shown.size();
    QTest::mouseClick(view.thirdButton(), Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), shown + 1);
    EXPECT_EQ(ui.shown.last().kind, Messages::Kind::Error);
    EXPECT_TRUE(ui.lastText().contains("UPlan")) << ui.lastText().toStdString();
    EXPECT_TRUE(ui.openedUrls.isEmpty());
    EXPECT_TRUE(view.isVisible());
}
