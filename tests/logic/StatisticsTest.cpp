/*
 * Checks grouped sums, totals, period rows, cross tabs, dated balances and debt lists against
 * entries whose results can be worked out by hand. Entries go in through Postings and OpenAmounts,
 * Statistics reads them back through the same folder.dm(), and the rows are mostly flattened to
 * short strings and compared with tables of cases. CurrentBook decides which book is written and
 * which is queried, so it has to be set before either step. The last test does without the fixture
 * and inserts very large amounts with SQL, so that sums over several rows pass the 64-bit range
 * while each row stays inside it.
 */
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "reports/logic/ListReport.h"
#include "reports/logic/PeriodReport.h"
#include "reports/logic/Statistics.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;

namespace {

// An exact amount without trailing zeros ("50.5", "200"), so the tables of cases stay short.
QString yuan(WideMoney m)
{
    QString t = m.toPlain();
    // Zeros may be trimmed only after a decimal point: "200.00" becomes "200." and then "200", but
    // without this test a plain "200" would shrink to "2".
    if (t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    return t;
}

// One string per row, "group count amount", in the order given, so comparing the lists checks the
// sorting too. It stands outside the fixture because the range test, which has no fixture, uses it
// as well.
QStringList groupsText(const QList<GroupRow> &rows)
{
    QStringList out;
    for (const GroupRow &r : rows)
        out << QStringLiteral("%1 %2 %3").arg(r.group).arg(r.count).arg(yuan(r.amount));
    return out;
}

// A small book: income and expense across a month boundary and two years, two accounts, two members,
// and a second book whose rows must never be counted.
class StatisticsTest : public ::testing::Test
{
protected:
    StatisticsTest()
    {
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
        // The other book gets the same dates, names, account and member as the rows below, only
        // with 999. A query that forgot the book would therefore merge them: 工资 would read "3
        // 1199" instead of "2 200".
        folder.values().CurrentBook = QStringLiteral("别家");
        Postings(folder.dm(), PostingKind::income()).save({"2010-01-31", "工资", "999", "卡", "爸爸", ""});
        Postings(folder.dm(), PostingKind::expense()).save({"2010-01-31", "餐饮", "999", "卡", "爸爸", ""});
        // The members income and expense were built before either book existed, so these saves
        // reach 家 only because the book is looked up when saving. Later tests start with 家 as the
        // current book.
        folder.values().CurrentBook = QStringLiteral("家");
        // The order of these saves matters as well as their dates: the balance test depends on all
        // income being logged before the expenses.
        income.save({"2010-01-31", "工资", "100", "卡", "爸爸", ""});
        income.save({"2010-02-01", "奖金", "50.5", "现金", "妈妈", ""});
        income.save({"2010-02-01", "工资", "100", "卡", "爸爸", ""});
        income.save({"2011-03-10", "利息", "0.25", "卡", "妈妈", ""});
        expense.save({"2010-01-31", "餐饮", "30", "卡", "爸爸", ""});
        expense.save({"2010-02-15", "餐饮", "20", "现金", "妈妈", ""});
        expense.save({"2010-02-16", "水费", "10.1", "卡", "妈妈", ""});
    }

    static QStringList text(const QList<GroupRow> &rows) { return groupsText(rows); }
    static QStringList text(const QList<PeriodRow> &rows)
    {
        // Written as "period income/count expense/count surplus ratio". January 2010 with 100 in
        // and 30 out reads "2010-01 100/1 30/1 70 0.30", the ratio being expense divided by
        // income.
        QStringList out;
        for (const PeriodRow &r : rows)
            out << QStringLiteral("%1 %2/%3 %4/%5 %6 %7")
                       .arg(r.period, yuan(r.income))
                       .arg(r.incomeCount)
                       .arg(yuan(r.expense))
                       .arg(r.expenseCount)
                       .arg(yuan(r.surplus), WideMoney::formatHundredths(r.ratioHundredths));
        return out;
    }

    // Must stay the first member: the three below call folder.dm() in their initialisers, and
    // members are built in declaration order and destroyed in reverse. GoogleTest builds a new
    // fixture for each test, so rows saved inside one test do not reach the next.
    TestFolder folder;
    Postings income{folder.dm(), PostingKind::income()};
    Postings expense{folder.dm(), PostingKind::expense()};
    Statistics stats{folder.dm()};
};

} // namespace

TEST_F(StatisticsTest, GroupsByEachItemInEachOrder)
{
    const struct
    {
        EntrySide side;
        const char *group, *sort;
        // The positions are first day, last day, account, member. An empty pair of braces leaves a
        // condition out, while "" sets it to an empty text, which is a different case.
        ReportFilter filter;
        QStringList rows;
    } cases[] = {
        {EntrySide::Income, "收支类别", "金额降序", {}, {"工资 2 200", "奖金 1 50.5", "利息 1 0.25"}},
        {EntrySide::Income, "收支类别", "金额升序", {}, {"利息 1 0.25", "奖金 1 50.5", "工资 2 200"}},
        {EntrySide::Income, "收支类别", "笔数降序", {}, {"工资 2 200", "奖金 1 50.5", "利息 1 0.25"}},
        {EntrySide::Income, "账户名称", "名称升序", {}, {"卡 3 200.25", "现金 1 50.5"}},
        {EntrySide::Income, "账户名称", "名称降序", {}, {"现金 1 50.5", "卡 3 200.25"}},
        // Ties and names by pinyin: 爸 (ba) before 妈 (ma), 工 (gong) before 奖 (jiang) and 利 (li).
        {EntrySide::Income, "家庭成员", "笔数升序", {}, {"爸爸 2 200", "妈妈 2 50.75"}},
        {EntrySide::Income, "家庭成员", "名称升序", {}, {"爸爸 2 200", "妈妈 2 50.75"}},
        {EntrySide::Income, "收支类别", "名称升序", {}, {"工资 2 200", "奖金 1 50.5", "利息 1 0.25"}},
        {EntrySide::Income, "收支类别", "名称降序", {}, {"利息 1 0.25", "奖金 1 50.5", "工资 2 200"}},
        {EntrySide::Income, "日期", "名称升序", {}, {"2010-01-31 1 100", "2010-02-01 2 150.5", "2011-03-10 1 0.25"}},
        // Across a month boundary: two months.
        {EntrySide::Income, "月份", "名称升序", {"2010-01-01", "2010-12-31"}, {"2010-01 1 100", "2010-02 2 150.5"}},
        {EntrySide::Income, "年份", "名称降序", {}, {"2011 1 0.25", "2010 3 250.5"}},
        {EntrySide::Expense, "收支类别", "金额降序", {"2010-02-01", "2010-02-28", {}, "妈妈"}, {"餐饮 1 20", "水费 1 10.1"}},
        {EntrySide::Expense, "账户名称", "金额降序", {{}, {}, "卡"}, {"卡 2 40.1"}},
        {EntrySide::Expense, "月份", "金额降序", {"2020-01-01", "2020-12-31"}, {}},
        // A ticked account or member with an empty box matches no entry; an unticked one every entry.
        {EntrySide::Income, "家庭成员", "名称升序", {{}, {}, ""}, {}},
        {EntrySide::Income, "账户名称", "名称升序", {{}, {}, {}, ""}, {}},
        {EntrySide::Income, "月份", "名称升序", {"2010-01-01", "2010-12-31", "", {}}, {}},
        {EntrySide::Income, "日期", "名称升序", {"2010-02-01", "2010-02-01", {}, ""}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(stats.groups(c.side, c.group, c.sort, c.filter)), c.rows) << c.group << " " << c.sort;

    // A sort text that is none of the items orders by nothing but still groups.
    EXPECT_EQ(text(stats.groups(EntrySide::Income, "家庭成员", "随便", {})).size(), 2);
    // A group text that is none of the items is refused, naming the items.
    try {
        // InTable and IName are real names in the database, so the refusal has to come from
        // comparing the text with the list of items, not from a query that fails.
        stats.groups(EntrySide::Income, "IName; DROP TABLE InTable", "金额降序", {});
        // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the message is checked too.
        ADD_FAILURE() << "no refusal";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message, "统计的项只能是：收支类别、账户名称、家庭成员、日期、月份、年份");
    }
    // Only the category item changes its title with the side; the month keeps its own text.
    EXPECT_EQ(Statistics::groupTitle(EntrySide::Expense, "收支类别"), "支出名称");
    EXPECT_EQ(Statistics::groupTitle(EntrySide::Income, "月份"), "月份");
}

TEST_F(StatisticsTest, TotalsAndSharesOverNoRowsAndSomeRows)
{
    const GroupTotals all = stats.totals(EntrySide::Income, {});
    EXPECT_EQ(all.count, 4);
    // 100 + 50.5 + 100 + 0.25 = 250.75, and one yuan is 10,000 units, hence 2,507,500.
    EXPECT_EQ(all.amount, Money::fromUnits(2507500));
    const GroupTotals none = stats.totals(EntrySide::Expense, {"2020-01-01", "2020-01-31"});
    EXPECT_EQ(none.count, 0);
    // With no matching row the amount is absent rather than zero, so callers must test it before
    // reading it.
    EXPECT_FALSE(none.amount.has_value());
    for (const ReportFilter &empty : {ReportFilter{{}, {}, "", {}}, ReportFilter{{}, {}, {}, ""}}) {
        const GroupTotals nothing = stats.totals(EntrySide::Income, empty);
        EXPECT_EQ(nothing.count, 0);
        EXPECT_FALSE(nothing.amount.has_value());
    }

    const struct
    {
        // Both are in units, and the share is rounded to two decimals: 2 of 3 is 66.666… and gives
        // 66.67%. A whole of zero cannot be divided by and gives a bare "0", whereas a part of
        // zero in a real whole gives "0.00%".
        qint64 part, whole;
        const char *share;
    } shares[] = {{1, 3, "33.33%"}, {2, 3, "66.67%"}, {1, 8, "12.50%"}, {5, 0, "0"}, {0, 0, "0"}, {0, 7, "0.00%"},
                  {2000, 1, "200,000.00%"}, {-1, 8, "-12.50%"}};
    for (const auto &s : shares)
        EXPECT_EQ(shareText(Money::fromUnits(s.part), Money::fromUnits(s.whole)), s.share);
}

TEST_F(StatisticsTest, DebtsAndCreditsByCounterpartyLargestFirst)
{
    OpenAmounts debts(folder.dm(), OpenAmountKind::debt());
    OpenAmounts credits(folder.dm(), OpenAmountKind::credit());
    debts.save({"2010-03-01", "老王", "100", "卡", "爸爸", ""});
    debts.save({"2010-03-02", "老李", "300", "卡", "爸爸", ""});
    debts.save({"2010-04-02", "老王", "250", "现金", "妈妈", ""});
    credits.save({"2010-03-05", "小张", "80.5", "卡", "爸爸", ""});

    // The first argument chooses debts (true) or credits (false). 老王 leads with 100 + 250 = 350
    // against 300.
    EXPECT_EQ(text(stats.openAmounts(true, {})), (QStringList{"老王 2 350", "老李 1 300"}));
    EXPECT_EQ(text(stats.openAmounts(false, {})), (QStringList{"小张 1 80.5"}));
    // Within March only the 100 of 老王 counts, so the order turns round: sorting follows the
    // filtered sums, not the overall ones.
    EXPECT_EQ(text(stats.openAmounts(true, {"2010-03-01", "2010-03-31"})), (QStringList{"老李 1 300", "老王 1 100"}));
    EXPECT_EQ(text(stats.openAmounts(true, {{}, {}, {}, "妈妈"})), (QStringList{"老王 1 250"}));
    EXPECT_EQ(stats.openAmountTotals(true, {}).count, 3);
    EXPECT_EQ(stats.openAmountTotals(true, {}).amount, Money::fromYuan(650));
    EXPECT_FALSE(stats.openAmountTotals(false, {"2011-01-01", "2011-12-31"}).amount.has_value());
}

TEST_F(StatisticsTest, BalanceAtADateIsTheLastLoggedMoveOnOrBeforeIt)
{
    // 卡 in log order: +100 (01-31) =100, +100 (02-01) =200, +0.25 (2011-03-10) =200.25, -30 (01-31) =170.25,
    // -10.1 (02-16) =160.15; the other book's 卡 is another account.
    const struct
    {
        // The balance is taken from a log row, not summed up by date. For 2010-02-01 the last
        // logged row in reach is the -30 dated 01-31, so the answer is 170.25 and already contains
        // the 0.25 dated 2011, which was logged before it.
        const char *account, *date, *balance;
    } cases[] = {
        {"卡", "2010-01-30", "0"},
        // The highest ID dated on or before the day wins, whatever the order of the dates.
        {"卡", "2010-01-31", "170.25"},
        {"卡", "2010-02-01", "170.25"},
        {"卡", "2010-02-28", "160.15"},
        {"卡", "2099-01-01", "160.15"},
        {"现金", "2010-02-01", "50.5"},
        {"无此账户", "2099-01-01", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(yuan(stats.balanceAt(c.account, c.date)), c.balance) << c.account << " " << c.date;

    // A posting back-dated after later ones: its log row has the highest ID, so it carries the
    // balance after every move so far from its own date on.
    expense.save({"2010-01-15", "餐饮", "5", "卡", "爸爸", ""});
    // 160.15 - 5 = 155.15, although on that date no other move had taken place.
    EXPECT_EQ(yuan(stats.balanceAt("卡", "2010-01-15")), "155.15");
    // No row is dated this early, which gives zero and not an error.
    EXPECT_EQ(yuan(stats.balanceAt("卡", "2010-01-14")), "0");
}

TEST_F(StatisticsTest, MonthlyAndYearlyRowsListEveryPeriodOfTheRange)
{
    const auto d = [](const char *t) { return QDate::fromString(QString::fromLatin1(t), Qt::ISODate); };
    const struct
    {
        bool yearly;
        // The range comes from these two dates, and the filter's own dates stay empty. Both ends
        // are widened to whole periods: the single day 2010-02-20 yields all of February,
        // including the income of 02-01.
        const char *from, *to;
        ReportFilter filter;
        QStringList rows;
    } cases[] = {
        // One day across a month boundary still lists both months, each summed whole.
        {false, "2010-01-31", "2010-02-01", {}, {"2010-01 100/1 30/1 70 0.30", "2010-02 150.5/2 30.1/2 120.4 0.20"}},
        {false, "2010-01-15", "2010-03-10", {}, {"2010-01 100/1 30/1 70 0.30", "2010-02 150.5/2 30.1/2 120.4 0.20",
                                                 "2010-03 0/0 0/0 0 0.00"}},
        {false, "2010-02-20", "2010-02-20", {{}, {}, "现金"}, {"2010-02 50.5/1 20/1 30.5 0.40"}},
        {false, "2010-02-20", "2010-02-20", {{}, {}, {}, "妈妈"}, {"2010-02 50.5/1 30.1/2 20.4 0.60"}},
        // Income without expense, and expense without income: ratio 0 both times.
        {false, "2011-03-01", "2011-03-01", {}, {"2011-03 0.25/1 0/0 0.25 0.00"}},
        {false, "2010-02-01", "2010-02-01", {{}, {}, "现金", "爸爸"}, {"2010-02 0/0 0/0 0 0.00"}},
        {true, "2009-06-30", "2011-01-01", {}, {"2009 0/0 0/0 0 0.00", "2010 250.5/3 60.1/3 190.4 0.24",
                                                "2011 0.25/1 0/0 0.25 0.00"}},
        {true, "2010-05-05", "2010-05-05", {{}, {}, "卡"}, {"2010 200/2 40.1/2 159.9 0.20"}},
        // A ticked account or member with an empty box: every period empty.
        {false, "2010-02-01", "2010-02-01", {{}, {}, ""}, {"2010-02 0/0 0/0 0 0.00"}},
        {true, "2010-05-05", "2010-05-05", {{}, {}, {}, ""}, {"2010 0/0 0/0 0 0.00"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(stats.periods(c.yearly, d(c.from), d(c.to), c.filter)), c.rows) << c.from << " " << c.to;

    // Expense only: no division by zero.
    expense.save({"2012-07-01", "餐饮", "3", "卡", "爸爸", ""});
    EXPECT_EQ(text(stats.periods(false, d("2012-07-01"), d("2012-07-31"), {})), (QStringList{"2012-07 0/0 3/1 -3 0.00"}));

    // Twelve whole months give twelve rows, the last month last.
    const QList<PeriodRow> year = stats.periods(false, d("2024-02-01"), d("2025-01-31"), {});
    // ASSERT stops the test here, since first() and last() below must not be called on an empty
    // list. No entry lies in these months, yet each one still gets its row.
    ASSERT_EQ(year.size(), 12);
    EXPECT_EQ(year.first().period, "2024-02");
    EXPECT_EQ(year.last().period, "2025-01");

    try {
        // Both days lie in the same month, so the check has to compare the days themselves and not
        // the months they fall in.
        stats.periods(false, d("2010-02-02"), d("2010-02-01"), {});
        ADD_FAILURE() << "no refusal";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message, "日期选择错误，请重新选择！");
    }
}

TEST_F(StatisticsTest, CrossTabHasEveryMonthAndGroupWithTotals)
{
    const CrossTab t = stats.crossTab(EntrySide::Income, "category");
    // Only months with entries appear, so the gap between 2010-02 and 2011-03 is not filled,
    // unlike in periods().
    EXPECT_EQ(t.months, (QStringList{"2010-01", "2010-02", "2011-03"}));
    EXPECT_EQ(t.groups, (QStringList{"工资", "奖金", "利息"})); // by pinyin
    QStringList cells;
    // The cells are indexed by month and then by group, in the order of months and groups. A group
    // without entries in a month holds zero, so each row is as long as the list of groups.
    for (int m = 0; m < t.months.size(); ++m) {
        QStringList row;
        for (const WideMoney &v : t.cells.at(m))
            row << yuan(v);
        cells << row.join(' ') + " = " + yuan(t.monthTotals.at(m));
    }
    EXPECT_EQ(cells, (QStringList{"100 0 0 = 100", "100 50.5 0 = 150.5", "0 0 0.25 = 0.25"}));
    QStringList totals;
    for (const WideMoney &v : t.groupTotals)
        totals << yuan(v);
    EXPECT_EQ(totals, (QStringList{"200", "50.5", "0.25"}));
    // Adding up the month totals (100 + 150.5 + 0.25) or the group totals (200 + 50.5 + 0.25)
    // gives the same figure.
    EXPECT_EQ(yuan(t.total), "250.75");

    EXPECT_EQ(stats.crossTab(EntrySide::Expense, "member").groups, (QStringList{"爸爸", "妈妈"}));
    EXPECT_EQ(stats.crossTab(EntrySide::Expense, "account").groupTotals.size(), 2);
    EXPECT_THROW(stats.crossTab(EntrySide::Expense, "day"), ValidationError);

    // Thirty categories: thirty columns.
    for (int i = 0; i < 30; ++i)
        expense.save({"2013-01-01", QStringLiteral("类%1").arg(i, 2, 10, QChar('0')), "1", "卡", "爸爸", ""});
    const CrossTab wide = stats.crossTab(EntrySide::Expense, "category");
    // The thirty new names plus 餐饮 and 水费 make 32, and the total is 60.1 + 30 = 90.1.
    EXPECT_EQ(wide.groups.size(), 32);
    EXPECT_EQ(yuan(wide.total), "90.1");

    // A book without entries.
    folder.addBook(QStringLiteral("空"));
    // The stats object already exists at this point; it follows the switch because it reads the
    // current book at query time.
    folder.values().CurrentBook = QStringLiteral("空");
    const CrossTab empty = stats.crossTab(EntrySide::Income, "category");
    EXPECT_TRUE(empty.months.isEmpty());
    EXPECT_TRUE(empty.groups.isEmpty());
    EXPECT_TRUE(empty.total.isZero());
}

TEST_F(StatisticsTest, AnalysisGroupsAscendingUnderItsConditions)
{
    const struct
    {
        EntrySide side;
        const char *item;
        // The fifth position, used only here, is the entry's name. 工资 keeps one income group and
        // matches no expense.
        ReportFilter filter;
        QStringList rows;
    } cases[] = {
        {EntrySide::Income, "月收入", {}, {"2010-01 1 100", "2010-02 2 150.5", "2011-03 1 0.25"}},
        {EntrySide::Income, "日收入", {"2010-02-01", "2010-02-01"}, {"2010-02-01 2 150.5"}},
        {EntrySide::Income, "年收入", {}, {"2010 3 250.5", "2011 1 0.25"}},
        {EntrySide::Income, "收入类别", {{}, {}, {}, {}, "工资"}, {"工资 2 200"}},
        {EntrySide::Expense, "家庭成员", {{}, {}, "卡"}, {"爸爸 1 30", "妈妈 1 10.1"}}, // by pinyin
        {EntrySide::Expense, "支出类别", {}, {"餐饮 2 50", "水费 1 10.1"}},
        {EntrySide::Expense, "账户名称", {}, {"卡 2 40.1", "现金 1 20"}},
        {EntrySide::Expense, "支出类别", {{}, {}, {}, {}, "工资"}, {}},
        {EntrySide::Expense, "支出类别", {{}, {}, ""}, {}},
        {EntrySide::Expense, "月支出", {{}, {}, {}, ""}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(stats.analysis(c.side, c.item, c.filter)), c.rows) << c.item;
    // The item texts belong to a side: 月收入 is valid for income, but for expense the month item is
    // 月支出.
    EXPECT_THROW(stats.analysis(EntrySide::Expense, "月收入", {}), ValidationError);
}

// Every kept total fits the 64-bit range (each posting, each running aggregate row, each book total),
// while sums over several of them do not: two months of 工资 near the limit, a refund between them
// that keeps the book's total in range, and a negative expense beside the first.
TEST(StatisticsRange, SumsAndSurplusesPastThe64BitRangeAreExact)
{
    TestFolder folder;
    folder.addBook(QStringLiteral("家"));
    folder.values().CurrentBook = QStringLiteral("家");
    Database &db = folder.db();
    // Twice this is 9,999,999,999,999,900,000, beyond the signed 64-bit maximum of
    // 9,223,372,036,854,775,807, so a sum of two rows kept in a qint64 would overflow.
    const qint64 near = 4999999999999950000; // 50,000 postings of 9,999,999,999.9999
    const auto in = [&](const char *date, const char *name, qint64 units) {
        db.run(QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES ('家', ?, ?, ?, '卡', '我')"),
               QString::fromUtf8(date), QString::fromUtf8(name), units);
    };
    // Keep this order of inserts: the income of the book then runs near, 0, near. With both 工资
    // rows first it would pass through twice near, although the final total is the same.
    in("2024-01-05", "工资", near);
    in("2024-03-05", "退款", -near);
    in("2024-02-05", "工资", near);
    db.run(QStringLiteral("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName) "
                          "VALUES ('家', '2024-01-06', '餐饮', ?, '卡', '我')"),
           -near);
    // The same amounts in yuan: near divided by 10,000, and its double.
    const QString twice = QStringLiteral("999999999999990"), once = QStringLiteral("499999999999995");

    const Statistics stats(folder.dm());
    // Each sort order must leave the sum exact. Only the presence of the row is checked, because
    // its place changes with the order.
    for (const QString &sort : Statistics::sortItems())
        EXPECT_TRUE(groupsText(stats.groups(EntrySide::Income, QStringLiteral("收支类别"), sort, {})).contains(
            QStringLiteral("工资 2 ") + twice))
            << sort.toStdString();
    // The dates shut out the refund of March; with it the account would come to near only and stay
    // within range.
    EXPECT_EQ(groupsText(stats.groups(EntrySide::Income, QStringLiteral("账户名称"), QStringLiteral("金额降序"),
                                               {QStringLiteral("2024-01-01"), QStringLiteral("2024-02-29")})),
              QStringList{QStringLiteral("卡 2 ") + twice});
    EXPECT_EQ(groupsText(stats.groups(EntrySide::Income, QStringLiteral("收支类别"), QStringLiteral("金额升序"), {})),
              (QStringList{QStringLiteral("退款 1 -") + once, QStringLiteral("工资 2 ") + twice}));
    const GroupTotals totals = stats.totals(EntrySide::Income, {QStringLiteral("2024-01-01"), QStringLiteral("2024-02-29")});
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.amount->toDisplay(), QStringLiteral("999,999,999,999,990.00"));

    const QList<PeriodRow> months = stats.periods(false, QDate(2024, 1, 1), QDate(2024, 3, 31), {});
    ASSERT_EQ(months.size(), 3);
    // Income near minus expense -near gives twice near, and the ratio -near / near is -1.00.
    EXPECT_EQ(months[0].surplus.toPlain(), twice + QStringLiteral(".00"));
    EXPECT_EQ(WideMoney::formatHundredths(months[0].ratioHundredths), QStringLiteral("-1.00"));
    const PeriodReport report(PeriodKind::monthly(), months);
    EXPECT_EQ(report.displayed(0).at(5), QStringLiteral("999,999,999,999,990.00"));
    // The surpluses are twice near, near and -near, so the running sum touches three times near
    // before it ends at twice near.
    EXPECT_EQ(report.totals().surplus.toPlain(), twice + QStringLiteral(".00"));
    // The printed report shows the same figures and sums them exactly.
    const ListReport printed = report.report({}, {});
    ReportSums printedSums(printed.columns);
    QList<ReportValue> row;
    // nextRow() fills the row and returns false at the end. This first row is taken by hand to
    // check its text, so it must also be added to the sums before the loop takes the rest.
    ASSERT_TRUE(printed.nextRow(row));
    // The surplus has index 6 in the printed columns but index 5 in displayed(), so the two
    // indexes cannot be swapped.
    EXPECT_EQ(printed.columns.at(6).text(row.at(6)), QStringLiteral("999,999,999,999,990.00"));
    printedSums.add(row);
    while (printed.nextRow(row))
        printedSums.add(row);
    EXPECT_EQ(printedSums.text(6), QStringLiteral("999,999,999,999,990.00"));
    const QList<PeriodRow> year = stats.periods(true, QDate(2024, 1, 1), QDate(2024, 12, 31), {});
    // Over the year the refund cancels one 工资 row, leaving near as income; the negative expense
    // then lifts the surplus to twice near.
    EXPECT_EQ(year.at(0).income.toPlain(), once + QStringLiteral(".00"));
    EXPECT_EQ(year.at(0).surplus.toPlain(), twice + QStringLiteral(".00"));

    const CrossTab table = stats.crossTab(EntrySide::Income, QStringLiteral("category"));
    EXPECT_EQ(table.groups, (QStringList{QStringLiteral("工资"), QStringLiteral("退款")}));
    EXPECT_EQ(table.groupTotals.at(0).toPlain(), twice + QStringLiteral(".00"));
    EXPECT_EQ(table.total.toPlain(), once + QStringLiteral(".00"));
    // A share can exceed 100% when another group is negative: 工资 is twice near, 退款 is -near, and
    // the whole is only near.
    EXPECT_EQ(shareText(table.groupTotals.at(0), table.total), QStringLiteral("200.00%"));
}
