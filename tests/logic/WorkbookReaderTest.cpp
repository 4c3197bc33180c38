/*
 * Checks how workbooks are read, from the file on disk to the text of each cell. The tests write
 * their files into a temporary folder or take them from the fixtures, read them through
 * WorkbookReader, and in one test BillReader as well. Tests on good input look at the headings and
 * rows they get back; most of those on bad input use readOutcome, which turns a reading into one
 * text, "read" or the refusal's message. Several messages are spelled out here word for word, so
 * rewording one in the readers fails these tests. The last test calls CellText directly, without a
 * file.
 */
#include "import/logic/BillReader.h"
#include "import/logic/CellText.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/BillFiles.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/XlsFiles.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// The source folder is compiled in, so the tests find the fixtures from whatever directory they
// are started in. The path leads to the source tree itself: a test that wants to change or rename
// a fixture has to copy it first.
QString fixture(const char *name)
{
    return QStringLiteral(ORVALO_SOURCE_DIR "/tests/fixtures/import/") + QString::fromUtf8(name);
}

// The caller gives the width because a row's own cells don't tell it: the blank row in the first
// test must still give three empty texts to compare with the expected ones.
QStringList texts(const SheetRow &row, int width)
{
    QStringList result;
    for (int i = 0; i < width; ++i)
        result << row.cell(i);
    return result;
}

// GoogleTest makes a new object of this class for each test, so each gets an empty folder of its
// own, removed with its contents when the test ends. Names such as formulas.xlsx therefore can't
// clash between tests.
class WorkbookReaderTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(WorkbookReaderTest, XlsxCellsReadAsTheSheetShowsThem)
{
    for (const bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString file = path(QStringLiteral("cells.xlsx"));
        // The other sheet comes first so that taking the first sheet instead of Sheet1 would fail.
        // The date cell has to come out as 2024-02-29, while the text 2024-3-1 stays as typed, and
        // 0.1 + 0.2 must not show its binary rounding error.
        writeXlsx(file,
                  {{QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("备注")},
                   {QDate(2024, 2, 29), 1234.5, QStringLiteral("整数")},
                   {QStringLiteral("2024-3-1"), 0.1 + 0.2, true},
                   {},
                   {QDate(1900, 1, 1), 100000000000.0, false},
                   {QVariant(), 12, QStringLiteral("末行")},
                   {}, {}},
                  {.otherSheetFirst = true, .inlineStrings = inlineStrings, .firstRow = 2});
        // The headings lie in spreadsheet row 3 and the first data row in row 4, since firstRow
        // counts from 0. The five rows kept are thus numbered 4 to 8, and the blank one in the
        // middle holds number 6.
        const WorkbookSheet sheet = WorkbookReader::readSheet1(file);
        EXPECT_EQ(sheet.headings, QStringList({"日期", "金额", "备注"}));
        ASSERT_EQ(sheet.rows.size(), 5); // the blank row in the middle stays, those at the end do not
        const QList<QStringList> expected{{"2024-02-29", "1234.5", "整数"},
                                          {"2024-3-1", "0.3", "TRUE"},
                                          {"", "", ""},
                                          {"1900-01-01", "100000000000", "FALSE"},
                                          {"", "12", "末行"}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(sheet.rows[i].number, 4 + i); // numbered as the spreadsheet numbers them
            EXPECT_EQ(texts(sheet.rows[i], 3), expected[i]);
        }
        EXPECT_TRUE(sheet.rows[2].isBlank());
        // Columns count from 0, so the third heading gives 2; a heading the sheet lacks gives -1.
        EXPECT_EQ(sheet.column(QStringLiteral("备注")), 2);
        EXPECT_EQ(sheet.column(QStringLiteral("家庭成员")), -1);
    }
}

TEST_F(WorkbookReaderTest, XlsFixtureReadsTextsNumbersAndDateCells)
{
    const WorkbookSheet sheet = WorkbookReader::readSheet1(fixture("income.xls"));
    EXPECT_EQ(sheet.headings, QStringList({"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}));
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(texts(sheet.rows[0], 6), QStringList({"2024-01-05", "工资", "1234.5", "工商银行", "爸爸", "一月"}));
    EXPECT_EQ(texts(sheet.rows[1], 6), QStringList({"2024-1-6", "奖金", "0.3", "现金", "妈妈", ""}));
    EXPECT_EQ(texts(sheet.rows[2], 6), QStringList({"2024-02-29", "利息", "", "工商银行", "爸爸", "零"}));
    // The headings are in row 1 here, so the third data row is the spreadsheet's row 4.
    EXPECT_EQ(sheet.rows[2].number, 4);
}

TEST_F(WorkbookReaderTest, TheKindComesFromTheContentNotTheName)
{
    // An .xls named as if it were an .xlsx, and an .xlsx named .xls.
    const QString legacy = path(QStringLiteral("data.xlsx.xls"));
    // QFile::copy refuses to overwrite, which is no trouble in a fresh folder.
    ASSERT_TRUE(QFile::copy(fixture("income.xls"), legacy));
    EXPECT_EQ(WorkbookReader::readSheet1(legacy).rows.size(), 3);
    const QString modern = path(QStringLiteral("old.xls"));
    writeXlsx(modern, {{QStringLiteral("日期")}, {QStringLiteral("2024-1-1")}});
    EXPECT_EQ(WorkbookReader::readSheet1(modern).rows.size(), 1);

    // Comma-separated text is neither kind of workbook, whatever its name says. The refusal must
    // differ from that for a file that can't be opened, of which only the start of the message is
    // compared.
    QFile text(path(QStringLiteral("notes.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("日期,金额\n2024-1-1,5\n");
    text.close();
    EXPECT_EQ(readOutcome(text.fileName()), QStringLiteral("所选文件不是EXCEL文件！"));
    EXPECT_TRUE(readOutcome(path(QStringLiteral("missing.xlsx"))).startsWith(QStringLiteral("无法打开文件")));
}

TEST_F(WorkbookReaderTest, AWorkbookWithoutSheet1IsRefused)
{
    const QString file = path(QStringLiteral("other.xlsx"));
    writeXlsx(file, {{QStringLiteral("日期")}}, {.sheetName = QStringLiteral("收入")});
    EXPECT_EQ(readOutcome(file), QStringLiteral("EXCEL文件中没有工作表 Sheet1！"));
}

TEST_F(WorkbookReaderTest, HostileWorkbooksAreRefusedClearly)
{
    const QString damaged = WorkbookReader::damagedMessage();
    const QString tooLarge = WorkbookReader::tooLargeMessage();
    // Only 600 cells are stored, but each sits in XFD, the 16,384th column. Filled out to that
    // column the rows would come to 600 x 16,384 = 9,830,400 cells, so counting the stored cells
    // alone would not catch this.
    QByteArray wide;
    for (int r = 1; r <= 600; ++r)
        wide += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\" t=\"inlineStr\"><is><t>x</t></is></c></row>").arg(r).toUtf8();
    // This one is expected to be read: the nested elements are no text of the cell and are to be
    // passed over. Code that went one call deeper for each of the 200,000 levels could run out of
    // stack.
    QByteArray deep = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>";
    deep += QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) + "</is></c></row>";
    // A spreadsheet cell holds at most 32,767 characters, fewer than these 40,000.
    const QByteArray longText = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x')
                                + "</t></is></c></row>";
    // The entity expands to only 12 characters, so the refusal can't come from the size of the
    // result: declaring entities is enough.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<sst><si><t>&lol2;</t></si></sst>";
    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> parts;
        QString expected;
    };
    // The first two cases lie just one past the limits, which are row 1,048,576 and column XFD.
    // Keep them that close, or a limit that is off by one goes unnoticed.
    const QList<Case> cases{
        {"a cell past the last row", minimalWorkbook("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"), damaged},
        {"a column past the last", minimalWorkbook("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), damaged},
        {"a malformed reference", minimalWorkbook("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"), damaged},
        {"a shared string that is not there", minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<sst/>"), damaged},
        {"a number that is none", minimalWorkbook("<row r=\"1\"><c r=\"A1\"><v>1x</v></c></row>"), damaged},
        {"unclosed elements", minimalWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v>"), damaged},
        {"entities declared in a document type", minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", laughs), damaged},
        {"too many cells", minimalWorkbook(wide), tooLarge},
        {"a text longer than a cell holds", minimalWorkbook(longText), tooLarge},
        {"deeply nested elements", minimalWorkbook(deep), QStringLiteral("read")},
        {"no workbook part", {{QStringLiteral("a.txt"), "x"}}, damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases take turns at one path, so each counts on writeZip replacing what the case
        // before it left there.
        const QString file = path(QStringLiteral("hostile.xlsx"));
        writeZip(file, c.parts);
        EXPECT_EQ(readOutcome(file), c.expected);
    }
}

TEST_F(WorkbookReaderTest, AZipEntryLyingAboutItsSizeIsRefused)
{
    const QString file = path(QStringLiteral("lying.xlsx"));
    writeXlsx(file, {{QStringLiteral("日期"), QStringLiteral("金额")}, {QStringLiteral("2024-1-1"), 5}});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Every uncompressed size in the local headers and the central directory claims 4 GiB - 1.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        bytes.replace(at + 22, 4, QByteArray(4, '\xff'));
    // The size is at offset 24 here and at 22 in a local header, because a central directory
    // record has one more two-byte version field in front. Both places are changed, so the reader
    // meets the same false size whichever it consults.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
        bytes.replace(at + 24, 4, QByteArray(4, '\xff'));
    // readAll left the position at the end, where the write would append a second copy. Four bytes
    // were replaced by four, so writing from the start covers the old file exactly.
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_EQ(readOutcome(file), WorkbookReader::damagedMessage());
}

// Mutated and truncated copies of real workbooks of both kinds: each is read or refused with a
// message, never a crash or a hang. ORVALO_FUZZ_RUNS sets how many mutations each file gets.
TEST_F(WorkbookReaderTest, MutatedAndTruncatedWorkbooksNeverCrash)
{
    const QString modern = path(QStringLiteral("seed.xlsx"));
    SheetData rows{{QStringLiteral("日期"), QStringLiteral("收入类别"), QStringLiteral("金额")}};
    // The day runs from 1 to 28 and begins again, which keeps it valid for all 30 rows.
    for (int i = 0; i < 30; ++i)
        rows.append({QDate(2024, 1, 1 + i % 28), QStringLiteral("类别%1").arg(i % 4), 10.5 * i});
    writeXlsx(modern, rows);
    bool ok = false;
    // Unset or not a number, the variable leaves ok false and 300 is used; a 0 or a negative
    // number counts as 1, so each file is tried at least once.
    const int runs = std::max(1, qEnvironmentVariableIntValue("ORVALO_FUZZ_RUNS", &ok));
    const int perFile = ok ? runs : 300;
    // The fixed seed gives the same sequence on each run, so a failing input comes back when the
    // test is repeated with the same number of runs and the same seed files.
    std::mt19937 random(20241215);
    int inputs = 0;
    for (const QString &seedPath : {modern, fixture("income.xls")}) {
        QFile seedFile(seedPath);
        ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
        const QByteArray seed = seedFile.readAll();
        const QString file = path(QStringLiteral("mutant"));
        for (int i = 0; i < perFile; ++i) {
            QByteArray data = seed;
            // Every fifth input is cut short, 60 of 300, to a length from 0 up to one byte less
            // than the whole. The others keep their length and have one to eight bytes
            // overwritten. The remainders need a seed file that isn't empty.
            if (i % 5 == 0) {
                data.truncate(qsizetype(random() % seed.size()));
            } else {
                const int flips = 1 + int(random() % 8);
                for (int f = 0; f < flips; ++f)
                    data[qsizetype(random() % data.size())] = char(random());
            }
            QFile out(file);
            // The mutants share one path and differ in length; without Truncate, the tail of a
            // longer one could stay behind a shorter one.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(data);
            out.close();
            const QString result = readOutcome(file);
            EXPECT_FALSE(result.isEmpty());
            ++inputs;
        }
    }
    RecordProperty("inputs", inputs);
}

// Formulas are read by the results the file stored with them, in both kinds; a formula stored
// without one is marked, never read as empty.
TEST_F(WorkbookReaderTest, FormulasReadAsTheirStoredResults)
{
    // Both files hold the same table, so one set of expectations serves for the two kinds. The
    // column after the formula without a result holds an x, which shows that the gap doesn't shift
    // the cells behind it.
    const QString legacy = path(QStringLiteral("formulas.xls"));
    Xls::write(legacy, Xls::dimensions(2, 4) + Xls::label(0, 0, QStringLiteral("金额")) + Xls::label(0, 1, QStringLiteral("说明"))
                           + Xls::label(0, 2, QStringLiteral("空")) + Xls::label(0, 3, QStringLiteral("尾"))
                           + Xls::formula(1, 0, 12.5) + Xls::formula(1, 1, std::nullopt, QStringLiteral("公式文字"))
                           + Xls::formula(1, 2, std::nullopt) + Xls::label(1, 3, QStringLiteral("x")));
    const QString modern = path(QStringLiteral("formulas.xlsx"));
    writeZip(modern, minimalWorkbook(
                         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>金额</t></is></c>"
                         "<c r=\"B1\" t=\"inlineStr\"><is><t>说明</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>空</t></is></c>"
                         "<c r=\"D1\" t=\"inlineStr\"><is><t>尾</t></is></c></row>"
                         "<row r=\"2\"><c r=\"A2\"><f>10+2.5</f><v>12.5</v></c><c r=\"B2\" t=\"str\"><f>\"公式\"&amp;\"文字\"</f>"
                         "<v>公式文字</v></c><c r=\"C2\"><f>A2*2</f></c><c r=\"D2\" t=\"inlineStr\"><is><t>x</t></is></c></row>"));
    for (const QString &file : {legacy, modern}) {
        SCOPED_TRACE(file.toStdString());
        const WorkbookSheet sheet = WorkbookReader::readSheet1(file);
        ASSERT_EQ(sheet.rows.size(), 1);
        EXPECT_EQ(texts(sheet.rows[0], 4), (QStringList{"12.5", "公式文字", "", "x"}));
        // Column 2, counted from 0, is the formula without a result. In the .xlsx it is A2*2,
        // which would be 25, but the reader doesn't work formulas out: the text is empty and the
        // column is listed here, which tells it apart from a blank cell.
        EXPECT_EQ(sheet.rows[0].uncomputed, QList<int>{2});
    }
}

// Tiny files that declare, index or expand to far more than they hold are refused (or read) by
// what they really hold, before their declarations are allocated. The benchmark shows the memory.
TEST_F(WorkbookReaderTest, HostileFilesAreBoundedByWhatTheyHold)
{
    const QString tooLarge = WorkbookReader::tooLargeMessage();
    // The pairs show where the line runs. A single cell at XFD1048576 is read, yet 20,000 rows
    // reaching XFD would span 327,680,000 cells and are refused. A dimension in an .xlsx is only a
    // claim and doesn't get the file refused.
    const QHash<QString, QString> expected{
        {".xls declaring 1,048,576 x 256 cells", tooLarge},
        {".xls declaring 65,536 x 256 cells", tooLarge},
        {".xls with one cell at IV65536, no dimensions", tooLarge},
        {".xls declaring 2^31 shared strings", tooLarge},
        {".xlsx with dimension A1:XFD1048576", "read"},
        {".xlsx with 10,000,000 empty shared strings", tooLarge},
        {".xlsx with one shared string of 100 MB", tooLarge},
        {".xlsx with cells at column XFD in 20,000 rows", tooLarge},
        {".xlsx with one cell at XFD1048576", "read"},
        {"bill of blank lines", "read"},
        {"bill of one enormous line", QStringLiteral("第 4 行 太长，不是账单的内容！")},
        {"bill of one line of commas", QStringLiteral("第 4 行 太长，不是账单的内容！")},
    };
    const QList<HostileFile> files = writeHostileFiles(dir.path(), 2 << 20, false);
    // A bill over the size any household's bill reaches is refused before it is read.
    const QString huge = path(QStringLiteral("huge.csv"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file by resize gives 17 MiB of zero bytes without building them in memory.
        // The block closes the file before it is read.
        f.resize(17 << 20);
    }
    try {
        BillReader::read(huge);
        // Reached only if the read returns, so a missing refusal fails the test instead of passing
        // unseen.
        ADD_FAILURE() << "a bill of 17 MB was read";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.message, QStringLiteral("账单文件太大，无法读取！"));
    }
    // Checked before the loop, as a file that was not written would otherwise simply not be
    // tested. A file whose name isn't in the table is compared with an empty text.
    ASSERT_EQ(files.size(), expected.size());
    for (const HostileFile &f : files) {
        SCOPED_TRACE(f.name.toStdString());
        // Stays as it is unless a WorkbookError replaces it. An exception of another type isn't
        // caught here and fails the test, so running out of memory doesn't pass for a refusal.
        QString got = QStringLiteral("read");
        try {
            if (f.bill)
                BillReader::read(f.path);
            else
                WorkbookReader::readSheet1(f.path);
        } catch (const WorkbookError &e) {
            got = e.message;
        }
        EXPECT_EQ(got, expected.value(f.name));
    }
}

TEST(CellTextTest, NumbersAndDatesAsShown)
{
    EXPECT_EQ(CellText::number(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(CellText::number(-0.0), QStringLiteral("0"));
    EXPECT_EQ(CellText::number(123456789012.345), QStringLiteral("123456789012.345"));
    // Serial numbers count days and the fraction is the time of day: 45292.75 is 18:00 on the same
    // date, and the time is dropped.
    EXPECT_EQ(CellText::date(45292, false), QStringLiteral("2024-01-01"));
    EXPECT_EQ(CellText::date(45292.75, false), QStringLiteral("2024-01-01"));
    // Spreadsheets count a 29 February 1900 that never was, as serial 60. So 59 and 61 are
    // neighbouring real days, and the correction has to change between them.
    EXPECT_EQ(CellText::date(59, false), QStringLiteral("1900-02-28"));
    EXPECT_EQ(CellText::date(61, false), QStringLiteral("1900-03-01"));
    // The flag selects the count from 1904, in which 1 is 2 January. Serial 0 in that count and
    // 3,000,000, which lies past the year 9999, are shown as plain numbers.
    EXPECT_EQ(CellText::date(0, true), QStringLiteral("0"));
    EXPECT_EQ(CellText::date(1, true), QStringLiteral("1904-01-02"));
    EXPECT_EQ(CellText::date(3e6, false), QStringLiteral("3000000"));
    EXPECT_TRUE(CellText::isDateFormat(14, QString()));
    EXPECT_TRUE(CellText::isDateFormat(31, QString()));
    // Format 20 is the built-in h:mm, a time without a date.
    EXPECT_FALSE(CellText::isDateFormat(20, QString()));
    EXPECT_TRUE(CellText::isDateFormat(170, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")));
    // Letters alone don't make a date: the d and y here are quoted text, the m below means minutes
    // beside hours and seconds, and the d in the last format belongs to the colour Red.
    EXPECT_FALSE(CellText::isDateFormat(171, QStringLiteral("\"day\" 0.00")));
    EXPECT_FALSE(CellText::isDateFormat(172, QStringLiteral("[h]:mm:ss")));
    EXPECT_FALSE(CellText::isDateFormat(173, QStringLiteral("#,##0.00_);[Red](#,##0.00)")));
}

} // namespace
