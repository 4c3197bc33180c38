/*
 * Exports small lists to workbook files in a temporary directory and reads them back, so the
 * checks see what was stored and not what the writer believes it wrote. Most tests go through one
 * fixture method: the layout chosen by a window name turns a book name, dates, a row source and
 * totals into an export, which gets a file name, is written and is then parsed. The sheet read
 * back offers the shown texts, the stored numbers, the styles and the page set-up. The overwrite
 * test calls the same steps itself, because it needs to write one export more than once.
 */
#include "reports/logic/ExportLayout.h"
#include "reports/logic/WorkbookWriter.h"
#include "tests/support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;
using test::XlsxSheet;

namespace {

const QString Web = QStringLiteral("http://www.example.com/?a=1&b=2");

// A row source over fixed rows, as a window's list gives them one at a time.
std::function<bool(QStringList &)> rowsOf(QList<QStringList> rows)
{
    // The lambda owns the rows and its position, so it can be read through once only: after the
    // last row it keeps returning false.
    return [rows = std::move(rows), next = 0](QStringList &row) mutable {
        if (next >= rows.size())
            return false;
        row = rows[next++];
        return true;
    };
}

class WorkbookExport : public ::testing::Test
{
protected:
    XlsxSheet exported(const QString &window, QList<QStringList> rows, const QStringList &totals)
    {
        const ListExport e = ExportLayout::of(window).describe("家", {"2024-01-01", "2024-02-01"},
                                                              rowsOf(std::move(rows)), totals);
        // The stamp is fixed, so a test that exports the same window twice, as the one on layouts
        // does with TfrmP_A, needs a name not yet taken here; write() throws on an existing file.
        const QString path = WorkbookWriter::newFileName(dir.path(), e, "20240201-120000");
        WorkbookWriter::write(e, path, Web);
        return XlsxSheet::read(path);
    }

    // Each test gets its own fixture and so its own directory, which is deleted with it.
    QTemporaryDir dir;
};

// The cast cuts the fraction off instead of rounding. For 10 characters: 75 / 7 * 256 = 2742.86,
// cut to 2742, and 2742 / 256 = 10.7109375.
double stored(double characters)
{
    // A spreadsheet stores a width of n characters with its cell padding: n + 5/7, in 1/256ths.
    return int((characters * 7 + 5) / 7 * 256) / 256.0;
}

} // namespace

TEST_F(WorkbookExport, AnIncomeListHasTheTitleHeadersRowsTotalsFormatsAndPageSetUp)
{
    const QString longRemark = QString(255, QChar(0x5907));
    // Each row has six fields for a sheet of seven columns, as the export puts the running number
    // in front.
    const XlsxSheet s = exported("TfrmP_In",
                                 {{"2024-01-05", "工资", "8500.00", "工行卡", "爸爸", "说 \"年终\" 100% a_b"},
                                  {"2024-01-06", "奖金", "0.10", "现金", "妈妈", longRemark}},
                                 {"2", "8500.10"});
    EXPECT_EQ(s.cells.value("A1"), "家-收入表（2024-01-01至2024-02-01）");
    EXPECT_EQ(s.merges, QStringList{"A1:G1"});
    EXPECT_EQ(s.row(2, 7), (QStringList{"序号", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}));
    // The cells hold the text as shown, so the given 8500.00 comes back with its thousands
    // separator.
    EXPECT_EQ(s.row(3, 7), (QStringList{"1", "2024-01-05", "工资", "8,500.00", "工行卡", "爸爸", "说 \"年终\" 100% a_b"}));
    EXPECT_EQ(s.row(4, 7), (QStringList{"2", "2024-01-06", "奖金", "0.10", "现金", "妈妈", longRemark}));
    // The two totals given are spread over the row: the count goes under the dates and the sum
    // under the amounts, with the other cells empty.
    EXPECT_EQ(s.row(5, 7), (QStringList{"合计", "2", "", "8,500.10", "", "", ""}));
    EXPECT_EQ(s.lastRow, 5);

    EXPECT_EQ(s.style("A1").font.name, "宋体");
    EXPECT_EQ(s.style("A1").font.size, 16);
    EXPECT_TRUE(s.style("A1").font.bold);
    EXPECT_TRUE(s.style("A1").centred);
    EXPECT_EQ(s.style("C2").font.size, 12);
    EXPECT_FALSE(s.style("C2").font.bold);
    EXPECT_TRUE(s.style("C2").centred);
    // Thin lines on every side of every cell from the headers to the total row, and none on the title.
    for (int row = 2; row <= 5; ++row)
        for (char column = 'A'; column <= 'G'; ++column)
            EXPECT_TRUE(s.style(QString(QChar(column)) + QString::number(row)).thinBorderAllSides) << column << row;
    EXPECT_FALSE(s.style("A1").thinBorderAllSides);

    const double widths[] = {4, 10, 12, 10, 12, 12, 56};
    for (int c = 0; c < 7; ++c)
        EXPECT_DOUBLE_EQ(s.widths.value(c + 1), stored(widths[c])) << c;
    EXPECT_EQ(s.orientation, "landscape");
    for (const char *side : {"left", "right", "top", "bottom"})
        EXPECT_NEAR(s.margins.value(side), 0.595238, 1e-6) << side;
    // In a footer &C centres the text, &N is the number of pages and &P the page. The ampersand
    // inside the address must be doubled, or it would be taken for the start of such a code.
    EXPECT_EQ(s.footer, "&COrvalo http://www.example.com/?a=1&&b=2 共&N页，第&P页");
}

TEST_F(WorkbookExport, AnEmptyListPutsTheTotalRowInRowThreeAndNamesTheDatesAnyway)
{
    const XlsxSheet s = exported("TfrmTZ_Qu", {}, {"0", "", ""});
    EXPECT_EQ(s.cells.value("A1"), "家-投资表（2024-01-01至2024-02-01）");
    EXPECT_EQ(s.row(3, 8), (QStringList{"合计", "0", "", "", "", "", "", ""}));
    EXPECT_EQ(s.lastRow, 3);
    for (int row = 2; row <= 3; ++row)
        for (char column = 'A'; column <= 'H'; ++column)
            EXPECT_TRUE(s.style(QString(QChar(column)) + QString::number(row)).thinBorderAllSides) << column << row;
    // Only the bottom margin is set; orientation and the other margins stay the spreadsheet's.
    EXPECT_TRUE(s.orientation.isEmpty());
    EXPECT_NEAR(s.margins.value("bottom"), 0.714286, 1e-6);
    EXPECT_NEAR(s.margins.value("left"), 0.7, 1e-9);
    EXPECT_NEAR(s.margins.value("top"), 0.75, 1e-9);
}

TEST_F(WorkbookExport, LayoutsDifferOnlyInTheirData)
{
    // All three cases get the same two totals, and the layout decides where they go and how they
    // show. In TfrmPage3 both are amounts, so the 1 appears as 1.00 in column E; in the others it
    // is a count in column B.
    const struct
    {
        const char *window;
        QString title;
        int columns;
        bool boldHeader;
        QString orientation;
        QStringList total;
    } cases[] = {
        {"TfrmA_Q", "家-账户表", 6, false, "portrait", {"合计", "1", "", "", "1,234.50", ""}},
        {"TfrmPage3", "家-资金流动日志（2024-01-01至2024-02-01）", 9, true, "landscape",
         {"合计", "", "", "", "1.00", "1,234.50", "", "", ""}},
        {"TfrmP_A", "家-转账表（2024-01-01至2024-02-01）", 7, false, "landscape", {"合计", "1", "", "", "1,234.50", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // One field fewer than the columns, again for the running number. With a single row in row
        // 3, the total row is row 4.
        const XlsxSheet s = exported(c.window, {QStringList(c.columns - 1, "x")}, {"1", "1,234.50"});
        EXPECT_EQ(s.cells.value("A1"), c.title);
        EXPECT_EQ(s.style("B2").font.bold, c.boldHeader);
        EXPECT_EQ(s.orientation, c.orientation);
        EXPECT_EQ(s.row(4, c.columns), c.total);
    }
    EXPECT_NEAR(exported("TfrmP_A", {}, {"0", ""}).margins.value("left"), 0.7, 1e-9); // margins unchanged
}

TEST_F(WorkbookExport, FilesAreNeverOverwrittenAndAFailureLeavesNothing)
{
    // This export can be written several times because its row source is empty; one with rows
    // would have been used up by the first write.
    const ListExport list = ExportLayout::of("TfrmP_Out").describe("家", {"2024-01-01", "2024-02-01"}, rowsOf({}), {"0", ""});
    const QString first = WorkbookWriter::newFileName(dir.path(), list, "stamp");
    WorkbookWriter::write(list, first, Web);
    // Asked for only once the first file exists, which is the case where the name has to differ.
    const QString second = WorkbookWriter::newFileName(dir.path(), list, "stamp");
    EXPECT_NE(first, second);
    WorkbookWriter::write(list, second, Web);
    EXPECT_TRUE(QFile::exists(first) && QFile::exists(second));
    // A plain EXPECT_THROW would not let the message be checked, hence the catch and the explicit
    // failure when nothing is thrown.
    try {
        WorkbookWriter::write(list, first, Web);
        ADD_FAILURE() << "an existing file was written over";
    } catch (const ExportError &error) {
        EXPECT_EQ(error.message, "无法创建Xls文件，请确认是否安装EXCEL");
    }
    EXPECT_THROW(WorkbookWriter::write(list, dir.filePath("missing/folder/x.xlsx"), Web), ExportError);
    // Hidden files are listed too, so a leftover under a dotted name would be counted. The two
    // expected are the first and second workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no staging file left
}

TEST_F(WorkbookExport, ThePlanListHasAnUndatedTitleItsWidthsAndTheCountAndSumInBAndE)
{
    const XlsxSheet s = exported("TfrmPlan_V", {{"收入", "2024-03-10", "工资", "8500.00", "卡", "爸爸", "月薪"}},
                                 {"1", "8500.00"});
    EXPECT_EQ(s.cells.value("A1"), "家-计划表");
    EXPECT_EQ(s.merges, QStringList{"A1:H1"});
    EXPECT_EQ(s.row(3, 8), (QStringList{"1", "收入", "2024-03-10", "工资", "8,500.00", "卡", "爸爸", "月薪"}));
    EXPECT_EQ(s.row(4, 8), (QStringList{"合计", "1", "", "", "8,500.00", "", "", ""}));
    EXPECT_TRUE(s.style("H4").thinBorderAllSides);
    EXPECT_TRUE(s.style("A2").centred);
    const double widths[] = {4, 4, 10, 12, 10, 10, 10, 14};
    for (int c = 0; c < 8; ++c)
        EXPECT_DOUBLE_EQ(s.widths.value(c + 1), stored(widths[c])) << c;
    EXPECT_TRUE(s.orientation.isEmpty());
    EXPECT_NEAR(s.margins.value("bottom"), 0.714286, 1e-6);
}

TEST_F(WorkbookExport, AmountsCountsAndRunningNumbersAreNumbersDatesAreDatesAndTextsStayTexts)
{
    const struct
    {
        const char *window;
        QStringList row, totals;
        // One letter for each column: c a count or running number, d a date, a an amount, t a text
        // and - an empty cell. The remark 2024 in the first case is t, as the column decides and
        // not the look of the text.
        QString rowKinds, totalKinds; // see XlsxSheet::kinds
    } cases[] = {
        {"TfrmP_In", {"2024-01-05", "工资", "8500.00", "工行卡", "爸爸", "2024"}, {"1", "8500.00"}, "cdtattt", "tc-a---"},
        {"TfrmPage3", {"2024-01-05", "工资", "摘要", "8500.00", "", "卡", "-12.5", "爸爸"}, {"8500.00", "0.00"},
         "cdtta-tat", "t---aa---"},
        {"TfrmTZ_Qu", {"2024-01-05", "股票", "1000.00", "50.00", "卡", "爸爸", ""}, {"1", "1000.00", "50.00"},
         "cdtaatt-", "tc-aa---"},
        {"TfrmA_Q", {"银行卡", "爸爸", "卡", "1234.50", "100"}, {"1", "1,234.50"}, "ctttat", "tc--a-"},
        {"TfrmPlan_V", {"收入", "2024-03-10", "工资", "8500.00", "卡", "爸爸", "月薪"}, {"1", "8500.00"}, "ctdtattt",
         "tc--a---"},
        // Texts that are not of their column's kind stay as they are; an empty sum stays empty.
        {"TfrmP_Out", {"未定", "餐饮", "x", "卡", "妈妈", ""}, {"1", ""}, "cttttt-", "tc-----"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const XlsxSheet s = exported(c.window, {c.row}, c.totals);
        const int columns = int(c.rowKinds.size());
        EXPECT_EQ(s.kinds(2, columns), QString(columns, QLatin1Char('t'))); // the headers
        EXPECT_EQ(s.kinds(3, columns), c.rowKinds);
        EXPECT_EQ(s.kinds(4, columns), c.totalKinds);
    }
}

TEST_F(WorkbookExport, ASumOverTheAmountColumnIsTheListsTotal)
{
    const XlsxSheet s = exported("TfrmP_Out",
                                 {{"2024-01-05", "餐饮", "1234.56", "卡", "爸爸", ""},
                                  {"2024-01-06", "交通", "0.0123", "卡", "爸爸", ""},
                                  {"2024-01-31", "房租", "3000", "卡", "妈妈", ""}},
                                 {"3", "4234.5723"});
    double sum = 0;
    for (int row = 3; row <= 5; ++row) {
        // A spreadsheet's SUM skips numbers stored as text, so each amount must be a true number
        // before it is added.
        ASSERT_TRUE(s.isNumber("D" + QString::number(row))) << row;
        sum += s.numbers.value("D" + QString::number(row));
    }
    EXPECT_DOUBLE_EQ(sum, s.numbers.value("D6"));
    // The stored total keeps all its decimals, 1234.56 + 0.0123 + 3000 = 4234.5723; only the
    // cell's format shortens it to two.
    EXPECT_DOUBLE_EQ(s.numbers.value("D6"), 4234.5723);
    EXPECT_EQ(s.cells.value("D6"), "4,234.57");
    EXPECT_EQ(s.numbers.value("B6"), 3);
    // Dates are the spreadsheet's day numbers, so they sort and subtract as dates.
    EXPECT_EQ(s.numbers.value("B5") - s.numbers.value("B3"), 26);
    EXPECT_EQ(s.row(3, 2), (QStringList{"1", "2024-01-05"}));
}
