/*
 * Follows income and expense entries from saving to the finished report. Postings stores them,
 * Statistics sums them into rows, and the rows become either a workbook, written to disk and read
 * back as an XlsxSheet, or a printed report laid out by ReportPages. Cells are compared as text,
 * with separate checks for their kinds, borders, widths and merges. The last two tests do the same
 * for the cross-tab workbook, whose width depends on the number of categories.
 */
#include "entries/logic/Postings.h"
#include "reports/logic/CrossTabReport.h"
#include "reports/logic/PeriodReport.h"
#include "reports/logic/ReportPages.h"
#include "reports/logic/WorkbookWriter.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XlsxReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;
using test::XlsxSheet;

namespace {

// A spreadsheet's column letters: 1 is A, 27 is AA.
QString column(int n)
{
    QString letters;
    // Letters have no zero digit, hence the n - 1 in both places. For 33, 32 % 26 = 6 gives G,
    // then 32 / 26 = 1 gives A in front: "AG". Zero or less gives an empty string.
    for (; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar('A' + (n - 1) % 26));
    return letters;
}

// googletest builds a new fixture for each test, so entries, book and output files don't carry
// over. Within one test they accumulate, which matters to loops that save entries.
class PeriodReportTest : public ::testing::Test
{
protected:
    PeriodReportTest()
    {
        folder.addBook(QStringLiteral("家"));
        folder.values().CurrentBook = QStringLiteral("家");
    }

    // Writes to a newly numbered file on each call, so a test can produce several workbooks
    // without one overwriting another.
    XlsxSheet written(const ListExport &e)
    {
        const QString path = dir.filePath(QStringLiteral("out%1.xlsx").arg(++files));
        WorkbookWriter::write(e, path, QStringLiteral("https://orvalo.example"));
        return XlsxSheet::read(path);
    }

    QList<PeriodRow> periods(bool yearly, const char *from, const char *to)
    {
        return Statistics(folder.dm()).periods(yearly, QDate::fromString(from, Qt::ISODate),
                                               QDate::fromString(to, Qt::ISODate), {});
    }

    // Checks each cell from column A to lastColumn, then samples the outside with two cells: the
    // one right of the first row and the one below column A. Both must lack the border, so a frame
    // that runs too far fails as well.
    static void expectBordered(const XlsxSheet &s, int fromRow, int toRow, int lastColumn)
    {
        for (int r = fromRow; r <= toRow; ++r)
            for (int c = 1; c <= lastColumn; ++c)
                EXPECT_TRUE(s.style(column(c) + QString::number(r)).thinBorderAllSides) << column(c).toStdString() << r;
        EXPECT_FALSE(s.style(column(lastColumn + 1) + QString::number(fromRow)).thinBorderAllSides);
        EXPECT_FALSE(s.style("A" + QString::number(toRow + 1)).thinBorderAllSides);
    }

    // Must stay declared before income and expense, whose initialisers call folder.dm(); members
    // are built in declaration order.
    TestFolder folder;
    Postings income{folder.dm(), PostingKind::income()};
    Postings expense{folder.dm(), PostingKind::expense()};
    QTemporaryDir dir;
    int files = 0;
};

} // namespace

TEST_F(PeriodReportTest, InitialPeriodsAreTwelveWholeMonthsOrLastAndThisYear)
{
    const QDate today(2025, 3, 15);
    EXPECT_EQ(PeriodKind::monthly().initialPeriod(today), std::make_pair(QDate(2024, 4, 1), QDate(2025, 3, 31)));
    EXPECT_EQ(PeriodKind::yearlyKind().initialPeriod(today), std::make_pair(QDate(2024, 1, 1), QDate(2025, 12, 31)));
    // A leap day as today: the range must still span twelve whole months, March 2023 to February
    // 2024.
    const auto [from, to] = PeriodKind::monthly().initialPeriod(QDate(2024, 2, 29));
    // This test saves no entries, yet twelve rows are expected: a month gets its row whether or
    // not anything happened in it.
    const QList<PeriodRow> rows = Statistics(folder.dm()).periods(false, from, to, {});
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first().period, "2023-03");
    EXPECT_EQ(rows.last().period, "2024-02");
}

TEST_F(PeriodReportTest, MonthlyWorkbookHasTheRowsTotalsRatioAndFormatsToColumnH)
{
    income.save({"2025-01-05", "工资", "1000", "卡", "爸爸", ""});
    expense.save({"2025-01-06", "餐饮", "500", "卡", "爸爸", ""});
    expense.save({"2025-02-06", "餐饮", "20.5", "现金", "妈妈", ""});
    // The days within the months don't matter: the range starts on 15 January, but the entry of 5
    // January counts, and March gets a row although it ends on the 10th.
    const PeriodReport report(PeriodKind::monthly(), periods(false, "2025-01-15", "2025-03-10"));
    EXPECT_EQ(report.displayed(0), (QStringList{"2025-01", "1,000.00", "1", "500.00", "1", "500.00", "0.50"}));
    // February has expense but no income. Its ratio reads 0.00, as there is nothing to divide by,
    // and the balance goes negative.
    EXPECT_EQ(report.displayed(1), (QStringList{"2025-02", "0.00", "0", "20.50", "1", "-20.50", "0.00"}));

    const XlsxSheet s = written(report.workbook(QStringLiteral("家")));
    EXPECT_EQ(s.cells.value("A1"), "家-收支月报表");
    EXPECT_EQ(s.merges, QStringList{"A1:H1"});
    EXPECT_EQ(s.row(2, 8), (QStringList{"序号", "月份", "收入金额", "收入笔数", "支出金额", "支出笔数", "结余金额", "支出占收入"}));
    EXPECT_EQ(s.row(3, 8), (QStringList{"1", "2025-01", "1,000.00", "1", "500.00", "1", "500.00", "0.50"}));
    EXPECT_EQ(s.row(4, 8), (QStringList{"2", "2025-02", "0.00", "0", "20.50", "1", "-20.50", "0.00"}));
    EXPECT_EQ(s.row(5, 8), (QStringList{"3", "2025-03", "0.00", "0", "0.00", "0", "0.00", "0.00"}));
    // Totals: 500 + 20.50 = 520.50 spent, and 1000 - 520.50 = 479.50 left. The ratio is not summed
    // and stays blank.
    EXPECT_EQ(s.row(6, 8), (QStringList{"合计", "", "1,000.00", "1", "520.50", "2", "479.50", ""}));
    // Amounts, counts and ratios are numbers; the month stays text.
    for (int row = 3; row <= 5; ++row)
        EXPECT_EQ(s.kinds(row, 8), "ctacacar") << row;
    // One letter per column, "-" for a blank cell. The total row has its label in A and nothing
    // under the month and ratio columns.
    EXPECT_EQ(s.kinds(6, 8), "t-acaca-");
    EXPECT_DOUBLE_EQ(s.numbers.value("E3") + s.numbers.value("E4") + s.numbers.value("E5"), s.numbers.value("E6"));
    EXPECT_EQ(s.lastRow, 6);
    expectBordered(s, 2, 6, 8);
    EXPECT_NEAR(s.margins.value("bottom"), 18 / 0.35 / 72, 1e-6);
    EXPECT_TRUE(s.orientation.isEmpty());

    // A range of one day in June still takes in the whole year, so the January and February
    // entries count. The ratio 520.50 / 1000 = 0.5205 shows as 0.52.
    const XlsxSheet y = written(PeriodReport(PeriodKind::yearlyKind(), periods(true, "2025-06-01", "2025-06-01"))
                                    .workbook(QStringLiteral("家")));
    EXPECT_EQ(y.cells.value("A1"), "家-收支年报表");
    EXPECT_EQ(y.row(2, 2), (QStringList{"序号", "年份"}));
    EXPECT_EQ(y.row(3, 8), (QStringList{"1", "2025", "1,000.00", "1", "520.50", "2", "479.50", "0.52"}));
    EXPECT_EQ(y.kinds(3, 8), "ctacacar");
}

TEST_F(PeriodReportTest, PrintedReportIsPortraitWithItsFixedTitleNumberedFromOneAndSummed)
{
    income.save({"2025-01-05", "工资", "1000", "卡", "爸爸", ""});
    income.save({"2025-02-05", "工资", "1234.5", "卡", "爸爸", ""});
    expense.save({"2025-02-06", "餐饮", "617.25", "卡", "爸爸", ""});
    // A second computation numbers its rows from 1 again.
    periods(false, "2025-01-01", "2025-02-28");
    const PeriodReport report(PeriodKind::monthly(), periods(false, "2025-01-01", "2025-02-28"));
    const ListReport r = report.report(QDateTime(QDate(2025, 3, 1), QTime(8, 0)), QStringLiteral("orvalo.example"));
    EXPECT_FALSE(r.page.landscape);
    EXPECT_DOUBLE_EQ(r.page.printableWidth(), 190);
    EXPECT_EQ(r.title, "收支月统计表");
    EXPECT_DOUBLE_EQ(r.webBox.left, 155);
    QStringList captions;
    for (const ListReport::Column &c : r.columns)
        captions << c.caption;
    EXPECT_EQ(captions, (QStringList{"序号", "月份", "收入金额", "收入笔数", "支出金额", "支出笔数", "结余", ""}));
    // The last column has no caption but carries the ratio, and its right edge meets the printable
    // width, so the table fills the page.
    EXPECT_DOUBLE_EQ(r.columns.last().right, 190);

    ReportPages pages(r);
    ReportPage page;
    ASSERT_TRUE(pages.next(page));
    const QStringList texts = page.texts();
    EXPECT_EQ(texts.first(), "收支月统计表");
    for (const QStringList &row : {QStringList{"1", "2025-01", "1,000.00", "1", "0.00", "0", "1,000.00", "0.00"},
                                   QStringList{"2", "2025-02", "1,234.50", "1", "617.25", "1", "617.25", "0.50"}}) {
        // The search starts at the month caption to skip texts above the table, then takes the
        // first exact match. For row "2" this works because no cell of the first row reads "2";
        // keep that in mind when changing the entries.
        const qsizetype at = texts.indexOf(row.first(), texts.indexOf("月份"));
        // Stops before mid() is given -1, which would compare unrelated texts.
        ASSERT_GE(at, 0);
        EXPECT_EQ(texts.mid(at, row.size()), row);
    }
    EXPECT_TRUE(texts.contains("合计 2"));
    // Income 1000 + 1234.50; the balance below is 1000 + 617.25.
    EXPECT_TRUE(texts.contains("2,234.50"));
    EXPECT_TRUE(texts.contains("1,617.25"));
    // Everything fits on one page, so a second request must report the end.
    EXPECT_FALSE(pages.next(page));

    EXPECT_EQ(PeriodReport(PeriodKind::yearlyKind(), {}).report({}, {}).title, "收支年统计表");
}

TEST_F(PeriodReportTest, CrossTabWorkbookFormatsToColumnHOrItsTotalColumnWhicheverIsFurther)
{
    const struct
    {
        int categories;
        QString lastColumn; // of the formats
        QString totalColumn;
    } cases[] = {
        {0, "H", "C"},
        {3, "H", "F"},
        {5, "H", "H"},
        {6, "I", "I"},
        {30, "AG", "AG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.categories);
        // The cases share one fixture, so the previous case's income has to go first.
        folder.dm().db().exec(QStringLiteral("DELETE FROM InTable"));
        for (int i = 0; i < c.categories; ++i) {
            // Two padded digits make text order match number order, so "类别02" sorts before "类别10"
            // and the last group is predictable.
            const QString category = QStringLiteral("类别%1").arg(i, 2, 10, QChar('0'));
            income.save({"2025-01-05", category, QString::number(i + 1), "卡", "爸爸", ""});
            income.save({"2025-03-05", category, "0.5", "卡", "爸爸", ""});
        }
        const CrossTabKind &kind = CrossTabKind::of(EntrySide::Income, QStringLiteral("category"));
        const XlsxSheet s = written(crossTabWorkbook(QStringLiteral("家"), kind, Statistics(folder.dm()).crossTab(EntrySide::Income, "category")));
        const int k = c.categories;
        const int last = std::max(8, k + 3);
        ASSERT_EQ(column(last), c.lastColumn);
        EXPECT_EQ(s.cells.value("A1"), "家-收入月报表-按收入类别");
        EXPECT_EQ(s.merges, QStringList{"A1:" + c.lastColumn + "1"});
        EXPECT_EQ(s.cells.value("A2"), "序号");
        EXPECT_EQ(s.cells.value("B2"), "月份");
        EXPECT_EQ(s.cells.value(c.totalColumn + "2"), "合计");
        for (int col = 1; col <= last; ++col) {
            EXPECT_EQ(s.style(column(col) + "2").font.size, 12) << col;
            EXPECT_TRUE(s.style(column(col) + "2").centred) << col;
        }
        EXPECT_TRUE(s.style(c.lastColumn + "1").font.bold);
        // Title and captions fill rows 1 and 2. With entries, January and March take rows 3 and 4
        // and the total row 5; without any, the total follows the captions directly.
        const int totalRow = k == 0 ? 3 : 5;
        expectBordered(s, 2, totalRow, last);
        EXPECT_EQ(s.cells.value("A" + QString::number(totalRow)), "");
        EXPECT_EQ(s.cells.value("B" + QString::number(totalRow)), "合计");
        EXPECT_EQ(s.lastRow, totalRow);
        for (int col = 3; col <= 8; ++col)
            EXPECT_NEAR(s.widths.value(col), 10 + 5.0 / 7, 0.01) << col;
        EXPECT_NEAR(s.widths.value(1), 4 + 5.0 / 7, 0.01);
        // Widths stop at column 8, even where categories or the total reach further.
        EXPECT_FALSE(s.widths.contains(9));
        // The groups' and the total column's amounts are numbers, the months texts.
        const QString padding(last - k - 3, QLatin1Char('-'));
        // k group sums and the grand total make k + 1 amounts. Blanks fill up to column H: five
        // for no category, two for three, none from five on.
        EXPECT_EQ(s.kinds(totalRow, last), "-t" + QString(k + 1, QLatin1Char('a')) + padding);
        if (k == 0) {
            EXPECT_EQ(s.cells.value("C3"), "0"); // the book total over no entry
            continue;
        }
        for (int row = 3; row < totalRow; ++row)
            EXPECT_EQ(s.kinds(row, last), "ct" + QString(k + 1, QLatin1Char('a')) + padding) << row;
        // Two months, every group with its sums, "0" where a month has none.
        EXPECT_EQ(s.row(3, 3), (QStringList{"1", "2025-01", "1.00"}));
        // February has no entry and no row here, unlike in the period report, so March is numbered
        // 2.
        EXPECT_EQ(s.row(4, 3), (QStringList{"2", "2025-03", "0.50"}));
        EXPECT_EQ(s.cells.value(column(k + 2) + "2"), QStringLiteral("类别%1").arg(k - 1, 2, 10, QChar('0')));
        // January holds 1 + 2 + ... + k: 6 yuan for three categories.
        EXPECT_EQ(s.cells.value(c.totalColumn + "3"), Money::fromYuan(k * (k + 1) / 2).toPlain());
        // Half a yuan is 5000 units, so three categories give 15000, or 1.50.
        EXPECT_EQ(s.cells.value(c.totalColumn + "4"), Money::fromUnits(5000 * k).toPlain());
        EXPECT_EQ(s.cells.value(column(k + 2) + "5"), Money::fromUnits((k * 10000) + 5000).toPlain());
        // Both months together: for three categories 60000 + 15000 units, or 7.50.
        EXPECT_EQ(s.cells.value(c.totalColumn + "5"), Money::fromUnits(k * (k + 1) / 2 * 10000 + 5000 * k).toPlain());
    }
}

TEST_F(PeriodReportTest, CrossTabCellsOfAMonthWithoutTheGroupRead0)
{
    folder.dm().db().exec(QStringLiteral("DELETE FROM InTable"));
    income.save({"2025-01-05", "工资", "10", "卡", "爸爸", ""});
    income.save({"2025-03-05", "奖金", "2.5", "卡", "爸爸", ""});
    const CrossTabKind &kind = CrossTabKind::of(EntrySide::Income, QStringLiteral("category"));
    const XlsxSheet s = written(crossTabWorkbook(QStringLiteral("家"), kind, Statistics(folder.dm()).crossTab(EntrySide::Income, "category")));
    // Pinyin puts gongzi before jiangjin; plain code point order would swap these two columns, so
    // the pair does test the sorting.
    EXPECT_EQ(s.row(2, 5), (QStringList{"序号", "月份", "工资", "奖金", "合计"})); // groups by pinyin
    // A group without entries in the month reads a bare "0", not "0.00".
    EXPECT_EQ(s.row(3, 5), (QStringList{"1", "2025-01", "10.00", "0", "10.00"}));
    EXPECT_EQ(s.row(4, 5), (QStringList{"2", "2025-03", "0", "2.50", "2.50"}));
    EXPECT_EQ(s.row(5, 5), (QStringList{"", "合计", "10.00", "2.50", "12.50"}));
}
