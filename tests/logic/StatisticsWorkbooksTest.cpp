/*
 * Writes statistics workbooks to disk, reads them back and compares cells, cell kinds, merges,
 * borders, widths and page set-up with fixed expectations. Before each test the fixture fills one
 * household book and a decoy book, and leaves 家 current, the name the titles start with. A test
 * computes a result through Statistics for a period or filter, lets StatisticsWorkbooks turn it
 * into a sheet and sends that through written(), which returns what the file holds. The expected
 * amounts, shares and row numbers build on the fixture's few postings, so a changed posting moves
 * figures in several tests at once.
 */
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "masterdata/logic/Accounts.h"
#include "reports/logic/StatisticsWorkbooks.h"
#include "reports/logic/WorkbookWriter.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XlsxReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;
using test::XlsxSheet;

namespace {

// written() passes this to the writer and the footer is expected to show it, so expectPageSetUp
// must change along with it.
const QString Web = QStringLiteral("http://www.example.com/");

// Joins a column and a row into a reference: ('D', 4) gives "D4". The column is a single char,
// enough for these sheets, which end at H at the latest.
QString cell(char column, int row)
{
    return QString(QChar(column)) + QString::number(row);
}

// Every cell of the rows and columns has thin lines on every side, or none has.
void expectBorders(const XlsxSheet &s, int firstRow, int lastRow, char lastColumn, bool bordered)
{
    // Both ends are included: rows 3 to 6 up to column E are 20 cells, and a failing one is named
    // by its column and row.
    for (int row = firstRow; row <= lastRow; ++row)
        for (char column = 'A'; column <= lastColumn; ++column)
            EXPECT_EQ(s.style(cell(column, row)).thinBorderAllSides, bordered) << column << row;
}

// The width the file holds for a column asked to be this many characters wide. For 4: (4 * 7 + 5)
// / 7 is 4.714, times 256 is 1206.86, cut to 1206, and 1206 / 256 gives 4.7109375.
double stored(double characters)
{
    // The cast cuts off and does not round; 1207 / 256 would fail the exact comparison of the
    // widths.
    return int((characters * 7 + 5) / 7 * 256) / 256.0;
}

// Three accounts opened on 2010-01-01 (卡, 钱包) and 2011-01-01 (新户); income and expense of two
// months, the last expense back-dated; and a second book that must never show.
class StatisticsWorkbooksTest : public ::testing::Test
{
protected:
    // The order of the steps matters: TodayText and CurrentBook have to be set before the accounts
    // and postings that depend on them are saved.
    StatisticsWorkbooksTest()
    {
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
        folder.values().TodayText = QStringLiteral("2010-01-01");
        folder.values().CurrentBook = QStringLiteral("别家");
        // A decoy with the same category, account and member as the first real income. If the book
        // were ignored, 工资 would come to 1099 instead of 100.
        Postings(folder.dm(), PostingKind::income()).save({"2010-01-31", "工资", "999", "卡", "爸爸", ""});
        folder.values().CurrentBook = QStringLiteral("家");
        Accounts(folder.dm()).create({"银行卡", "爸爸", "卡", "", "0"});
        Accounts(folder.dm()).create({"现金", "妈妈", "钱包", "", "10"});
        income.save({"2010-01-31", "工资", "100", "卡", "爸爸", ""});
        income.save({"2010-02-01", "奖金", "50.5", "钱包", "妈妈", ""});
        expense.save({"2010-02-15", "餐饮", "20", "钱包", "妈妈", ""});
        // Moves the day on before 新户 is created, so that account counts as 0.00 at 2010-02-28 and
        // as 5.00 in 2030.
        folder.values().TodayText = QStringLiteral("2011-01-01");
        Accounts(folder.dm()).create({"其它", "爸爸", "新户", "", "5"});
        // Saved last but dated before the salary of 2010-01-31. It still has to lower the later
        // balance of 卡: 0 + 100 - 5 = 95.
        expense.save({"2010-01-20", "餐饮", "5", "卡", "爸爸", ""});
    }

    // Goes through a real file, so the tests see what was stored and not merely what the
    // SheetExport held in memory.
    XlsxSheet written(const SheetExport &sheet)
    {
        const QString path = WorkbookWriter::newFileName(dir.path(), sheet, QStringLiteral("stamp"));
        WorkbookWriter::write(sheet, path, Web);
        return XlsxSheet::read(path);
    }

    // Holds for the analysis workbook too, which otherwise has no formatting. An empty orientation
    // means the reader found none set.
    static void expectPageSetUp(const XlsxSheet &s)
    {
        EXPECT_TRUE(s.orientation.isEmpty());
        EXPECT_NEAR(s.margins.value("bottom"), 18 / 0.35 / 72, 1e-6);
        EXPECT_NEAR(s.margins.value("left"), 0.7, 1e-9);
        // In a spreadsheet footer &C starts the centred part, &N is the number of pages and &P the
        // current page.
        EXPECT_EQ(s.footer, "&COrvalo http://www.example.com/ 共&N页，第&P页");
    }

    // Members are built from top to bottom and destroyed in reverse. The folder has to stay first,
    // because the four below it take folder.dm() when they are built.
    test::TestFolder folder;
    Postings income{folder.dm(), PostingKind::income()};
    Postings expense{folder.dm(), PostingKind::expense()};
    Statistics stats{folder.dm()};
    StatisticsWorkbooks books{folder.dm()};
    QTemporaryDir dir;
};

} // namespace

// Covers the full layout with groups by category. The shares are parts of their own section: 100 /
// 150.50 is 66.45%, 95 / 135.50 is 70.11%; the surplus is 150.50 - 25 = 125.50 and the expense's
// share 25 / 150.50 = 16.61%.
TEST_F(StatisticsWorkbooksTest, IncomeExpenseSurplusAndAccountsAtTheSecondDate)
{
    const IncomeExpenseResult r = IncomeExpenseResult::compute(stats, "收支类别", "金额降序", {"2010-01-01", "2010-02-28"});
    const XlsxSheet s = written(books.incomeExpense(r, {"2010-01-01", "2010-02-28"}));

    EXPECT_EQ(s.cells.value("A1"), "家-收支统计表（2010-01-01至2010-02-28）");
    const QList<QStringList> rows = {
        {"收入", "", "", "", ""},
        {"序号", "收入名称", "笔数", "金额", "所占比例"},
        {"1", "工资", "1", "100.00", "66.45%"},
        {"2", "奖金", "1", "50.50", "33.55%"},
        {"合计", "", "2", "150.50", ""},
        {"", "", "", "", ""},
        {"支出", "", "", "", ""},
        {"序号", "支出名称", "笔数", "金额", "所占比例"},
        {"1", "餐饮", "2", "25.00", "100.00%"},
        {"合计", "", "2", "25.00", ""},
        {"", "", "", "", ""},
        {"结余", "", "", "", ""},
        {"", "", "", "收入减支出", "支出占收入"},
        {"", "", "", "125.50", "16.61%"},
        {"", "", "", "", ""},
        {"账户", "", "", "", ""},
        {"序号", "账户名称", "家庭成员", "账户余额", "所占比例"},
        // Largest current balance first; 卡's last move on or before the day is the back-dated
        // expense, 新户 was opened after it.
        {"1", "银行卡  卡", "爸爸", "95.00", "70.11%"},
        {"2", "现金  钱包", "妈妈", "40.50", "29.89%"},
        {"3", "其它  新户", "爸爸", "0.00", "0.00%"},
        {"合计", "", "", "135.50", ""},
    };
    // The title in row 1 was checked above, so rows[0] is sheet row 2 and the 21 entries end at
    // row 22.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(s.row(i + 2, 5), rows[i]) << "row " << i + 2;
    EXPECT_EQ(s.lastRow, 22);

    // The title and the four section names span the whole width. Rows 14 and 15 merge only A to C,
    // as the surplus uses just D and E.
    EXPECT_EQ(s.merges, (QStringList{"A1:E1", "A2:E2", "A8:E8", "A13:E13", "A14:C14", "A15:C15", "A17:E17"}));
    EXPECT_EQ(s.style("A1").font.name, "宋体");
    EXPECT_EQ(s.style("A1").font.size, 16);
    EXPECT_TRUE(s.style("A1").font.bold && s.style("A1").centred);
    EXPECT_EQ(s.style("A2").font.size, 12);
    EXPECT_TRUE(s.style("A2").centred);
    // Lines surround each table from its header to its last row; titles, section names and the
    // blank rows between sections stay without.
    expectBorders(s, 1, 2, 'E', false);
    expectBorders(s, 3, 6, 'E', true);
    expectBorders(s, 7, 8, 'E', false);
    expectBorders(s, 9, 11, 'E', true);
    expectBorders(s, 12, 13, 'E', false);
    expectBorders(s, 14, 15, 'E', true);
    expectBorders(s, 16, 17, 'E', false);
    expectBorders(s, 18, 22, 'E', true);
    const double widths[] = {4, 40, 10, 10, 10};
    for (int c = 0; c < 5; ++c)
        EXPECT_DOUBLE_EQ(s.widths.value(c + 1), stored(widths[c])) << c;
    expectPageSetUp(s);
}

// Grouped by day, the two expenses fall into separate rows, so everything below them sits one row
// lower than in the test by category.
TEST_F(StatisticsWorkbooksTest, CountsAmountsSharesAndDaysAreNumbersAndDatesThatSumToTheTotals)
{
    const IncomeExpenseResult r = IncomeExpenseResult::compute(stats, "日期", "名称升序", {"2010-01-01", "2010-02-28"});
    const XlsxSheet s = written(books.incomeExpense(r, {"2010-01-01", "2010-02-28"}));
    // One letter for each column: in row 4 "cdcap" goes with 1, 2010-01-31, 1, 100.00 and 66.45%,
    // and a dash marks an empty cell.
    const QList<std::pair<int, QString>> kinds = {
        {3, "ttttt"}, {4, "cdcap"}, {5, "cdcap"}, {6, "t-ca-"},   // income
        {9, "ttttt"}, {10, "cdcap"}, {11, "cdcap"}, {12, "t-ca-"}, // expense
        {20, "cttap"}, {21, "cttap"}, {22, "cttap"}, {23, "t--a-"}, // accounts
    };
    for (const auto &[row, expected] : kinds)
        EXPECT_EQ(s.kinds(row, 5), expected) << "row " << row;
    EXPECT_EQ(s.kinds(16, 5).mid(3), "ap"); // the surplus and the expense's share of the income
    EXPECT_EQ(s.row(4, 5), (QStringList{"1", "2010-01-31", "1", "100.00", "66.45%"}));
    EXPECT_EQ(s.row(16, 5).mid(3), (QStringList{"125.50", "16.61%"}));
    // The number itself is rounded to the two decimals shown; the unrounded quotient 0.66445 would
    // fail here.
    EXPECT_DOUBLE_EQ(s.numbers.value("E4"), 0.6645);
    // Each pair is the first data row and the total row, which the inner loop leaves out: rows 4
    // and 5 must add up to row 6.
    for (const auto &[first, total] : {std::pair{4, 6}, std::pair{10, 12}, std::pair{20, 23}}) {
        double sum = 0;
        for (int row = first; row < total; ++row)
            sum += s.numbers.value(cell('D', row));
        EXPECT_DOUBLE_EQ(sum, s.numbers.value(cell('D', total))) << "total in row " << total;
    }
}

TEST_F(StatisticsWorkbooksTest, NoEntryInThePeriodKeepsEverySectionWithEmptySums)
{
    // The balances are those at the second date; the title names the dates given.
    const IncomeExpenseResult r = IncomeExpenseResult::compute(stats, "月份", "名称升序", {"2030-01-01", "2030-01-31"});
    const XlsxSheet s = written(books.incomeExpense(r, {"2030-01-01", "2030-01-31"}));
    EXPECT_EQ(s.cells.value("A1"), "家-收支统计表（2030-01-01至2030-01-31）");
    EXPECT_EQ(s.row(3, 5), (QStringList{"序号", "月份", "笔数", "金额", "所占比例"}));
    EXPECT_EQ(s.row(4, 5), (QStringList{"合计", "", "0", "", ""}));
    EXPECT_EQ(s.cells.value("A6"), "支出");
    EXPECT_EQ(s.row(8, 5), (QStringList{"合计", "", "0", "", ""}));
    EXPECT_EQ(s.cells.value("A10"), "结余");
    // With no income to divide by, the share is a plain 0 and not a percentage.
    EXPECT_EQ(s.row(12, 5), (QStringList{"", "", "", "0.00", "0"}));
    EXPECT_EQ(s.cells.value("A14"), "账户");
    // By 2030 新户 counts as well, so the total grows to 140.50 and the share of 卡 falls from 70.11%
    // to 95 / 140.50 = 67.62%.
    EXPECT_EQ(s.row(16, 5), (QStringList{"1", "银行卡  卡", "爸爸", "95.00", "67.62%"}));
    EXPECT_EQ(s.row(18, 5), (QStringList{"3", "其它  新户", "爸爸", "5.00", "3.56%"}));
    EXPECT_EQ(s.row(19, 5), (QStringList{"合计", "", "", "140.50", ""}));
    EXPECT_EQ(s.merges, (QStringList{"A1:E1", "A2:E2", "A6:E6", "A10:E10", "A11:C11", "A12:C12", "A14:E14"}));
    expectBorders(s, 3, 4, 'E', true);
    expectBorders(s, 7, 8, 'E', true);
    expectBorders(s, 15, 19, 'E', true);
}

TEST_F(StatisticsWorkbooksTest, AccountBalancesThatAddUpPastThe64BitRangeHaveAnExactTotal)
{
    // Amounts are stored in ten-thousandths, so this is 499,999,999,999,995.00. One fits into
    // qint64, but two make 9999999999999900000, past its limit of 9223372036854775807.
    const qint64 near = 4999999999999950000;
    for (const char *name : {"甲", "乙"}) {
        // Inserted by SQL, past the Accounts class. No member is given, hence the empty third
        // column expected in row 16.
        folder.db().run(QStringLiteral("INSERT INTO SAccount (AName, BName, AMoney, theType) VALUES (?, '家', ?, '现金')"),
                        QString::fromUtf8(name), near);
        folder.db().run(QStringLiteral("INSERT INTO UList (theDate, AName, AMoney, BName) VALUES ('2030-01-01', ?, ?, '家')"),
                        QString::fromUtf8(name), near);
    }
    const IncomeExpenseResult r = IncomeExpenseResult::compute(stats, "月份", "名称升序", {"2030-01-01", "2030-01-31"});
    const XlsxSheet s = written(books.incomeExpense(r, {"2030-01-01", "2030-01-31"}));
    // Fifteen digits a spreadsheet holds as a number; more stay text, so the total stays exact.
    EXPECT_EQ(s.row(16, 5), (QStringList{"1", "现金  甲", "", "499,999,999,999,995.00", "50.00%"}));
    // Twice 499,999,999,999,995 plus the fixture's 140.50. The five accounts fill rows 16 to 20
    // and push the total to row 21.
    EXPECT_EQ(s.row(21, 5), (QStringList{"合计", "", "", "1000000000000130.50", ""}));
    EXPECT_EQ(s.kinds(16, 5).mid(3), QStringLiteral("ap"));
    EXPECT_EQ(s.kinds(21, 5).mid(3, 1), QStringLiteral("t"));
}

// Entries are grouped by person and sorted by amount, largest first: 老王 owes 100 + 250 = 350 over
// two accounts and comes before 老李 with 300. The total row gives the number of persons, then of
// entries, then the sum.
TEST_F(StatisticsWorkbooksTest, DebtAndCreditListsOfDifferentLengthsShareTheTotalRowUnderTheLonger)
{
    OpenAmounts debts(folder.dm(), OpenAmountKind::debt());
    OpenAmounts credits(folder.dm(), OpenAmountKind::credit());
    debts.save({"2010-03-01", "老王", "100", "卡", "爸爸", ""});
    debts.save({"2010-03-02", "老李", "300", "卡", "爸爸", ""});
    debts.save({"2010-03-03", "老王", "250", "钱包", "妈妈", ""});
    credits.save({"2010-03-05", "小张", "80.5", "卡", "爸爸", ""});
    credits.save({"2010-04-05", "小赵", "1", "卡", "爸爸", ""});
    credits.save({"2010-04-06", "小钱", "2", "卡", "爸爸", ""});

    const QStringList header{"序号", "债权人", "笔数", "未还金额", "序号", "债务人", "笔数", "未收金额"};
    const struct
    {
        // The periods pick the sides: the first ends before the April credits, the second starts
        // after the last debt. A side without entries totals 0 persons and 0 entries but leaves
        // its sum empty.
        const char *from, *to;
        QList<QStringList> rows; // from row 3, the total row last
        QStringList kinds;       // of those rows, see XlsxSheet::kinds
    } cases[] = {
        // Two creditors, one debtor: the total row under the debts.
        {"2010-03-01",
         "2010-03-31",
         {{"1", "老王", "2", "350.00", "1", "小张", "1", "80.50"},
          {"2", "老李", "1", "300.00", "", "", "", ""},
          {"合计", "2", "3", "650.00", "", "1", "1", "80.50"}},
         {"ctcactca", "ctca----", "tcca-cca"}},
        // No creditor, three debtors: under the credits.
        {"2010-03-04",
         "2010-04-30",
         {{"", "", "", "", "1", "小张", "1", "80.50"},
          {"", "", "", "", "2", "小钱", "1", "2.00"},
          {"", "", "", "", "3", "小赵", "1", "1.00"},
          {"合计", "0", "0", "", "", "3", "3", "83.50"}},
         {"----ctca", "----ctca", "----ctca", "tcc--cca"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        const XlsxSheet s = written(books.openAmounts(OpenAmountResult::compute(stats, {c.from, c.to}), {c.from, c.to}));
        EXPECT_EQ(s.cells.value("A1"), QStringLiteral("家-债务债权统计表（%1至%2）").arg(c.from, c.to));
        EXPECT_EQ(s.row(2, 8), header);
        for (int i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(s.row(i + 3, 8), c.rows[i]) << "row " << i + 3;
            EXPECT_EQ(s.kinds(i + 3, 8), c.kinds[i]) << "row " << i + 3;
        }
        // The data starts in row 3, so three expected rows end at row 5. The last row is thus set
        // by the longer list.
        const int total = int(c.rows.size()) + 2;
        EXPECT_EQ(s.lastRow, total);
        EXPECT_EQ(s.merges, QStringList{"A1:H1"});
        expectBorders(s, 1, 1, 'H', false);
        // The empty cells beside the shorter list have lines as well.
        expectBorders(s, 2, total, 'H', true);
        EXPECT_TRUE(s.style("A1").font.bold && s.style("A1").centred);
        EXPECT_EQ(s.style("A1").font.size, 16);
        EXPECT_TRUE(s.style("F2").font.bold && s.style("F2").centred);
        EXPECT_EQ(s.style("F2").font.size, 12);
        EXPECT_FALSE(s.style("F3").font.bold);
        const double widths[] = {4, 15, 6, 10, 4, 15, 6, 10};
        for (int col = 0; col < 8; ++col)
            EXPECT_DOUBLE_EQ(s.widths.value(col + 1), stored(widths[col])) << col;
        expectPageSetUp(s);
    }
}

// The total row holds the number of groups in its second column, and an empty sum when there are
// none. The last case gets there with a category the fixture has no entry for.
TEST_F(StatisticsWorkbooksTest, AnalysisWorkbookHasNoFormattingAndItsTotalRowUnderTheGroups)
{
    const struct
    {
        EntrySide side;
        const char *item;
        ReportFilter filter;
        QList<QStringList> rows; // from row 1
        QStringList kinds;       // of those rows, see XlsxSheet::kinds
    } cases[] = {
        {EntrySide::Income,
         "月收入",
         {},
         {{"家-收入分析表", "", ""},
          {"序号", "统计的项", "金额"},
          {"1", "2010-01", "100.00"},
          {"2", "2010-02", "50.50"},
          {"合计", "2", "150.50"}},
         {"t--", "ttt", "cta", "cta", "tca"}},
        // Days are dates.
        {EntrySide::Income,
         "日收入",
         {},
         {{"家-收入分析表", "", ""},
          {"序号", "统计的项", "金额"},
          {"1", "2010-01-31", "100.00"},
          {"2", "2010-02-01", "50.50"},
          {"合计", "2", "150.50"}},
         {"t--", "ttt", "cda", "cda", "tca"}},
        // No matching entry: the total row right under the header.
        {EntrySide::Expense,
         "支出类别",
         {.from = "2010-01-01", .to = "2010-12-31", .category = "水费"},
         {{"家-支出分析表", "", ""}, {"序号", "统计的项", "金额"}, {"合计", "0", ""}},
         {"t--", "ttt", "tc-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const XlsxSheet s = written(books.analysis(AnalysisResult::compute(stats, c.side, c.item, c.filter)));
        for (int i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(s.row(i + 1, 3), c.rows[i]) << "row " << i + 1;
            EXPECT_EQ(s.kinds(i + 1, 3), c.kinds[i]) << "row " << i + 1;
        }
        EXPECT_EQ(s.lastRow, c.rows.size());
        EXPECT_TRUE(s.merges.isEmpty());
        EXPECT_TRUE(s.widths.isEmpty());
        // One cell each from the title, the header and the first row below it, which in the last
        // case is the total row.
        for (const char *at : {"A1", "A2", "C3"}) {
            EXPECT_FALSE(s.style(at).thinBorderAllSides) << at;
            EXPECT_FALSE(s.style(at).font.bold) << at;
        }
        expectPageSetUp(s);
    }
}

// Caught by hand because the message is compared too; it has to list the six items that are
// accepted. FAIL() is reached only if compute() returns.
TEST_F(StatisticsWorkbooksTest, AnUnknownGroupItemIsRefusedBeforeAnythingIsComputed)
{
    try {
        IncomeExpenseResult::compute(stats, "星期", "金额降序", {});
        FAIL() << "not refused";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message, "统计的项只能是：收支类别、账户名称、家庭成员、日期、月份、年份");
    }
}
