// Workbooks as the programs households use write them, each read as a spreadsheet program reads it.
#include "import/logic/LegacyDecryption.h"
#include "import/logic/LegacyWorkbook.h"
#include "import/logic/NumberFormat.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/XlsFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// The cells of the sheet's first data row (row 2).
QStringList firstRow(const QString &path, int width)
{
    // The heading row is kept apart from the rows, so rows[0] is row 2 of the sheet. Without any
    // data row the result is a list of empty texts, and the comparison fails with a readable list
    // instead of reading past the end.
    const WorkbookSheet sheet = WorkbookReader::readSheet1(path);
    QStringList out;
    for (int i = 0; i < width; ++i)
        out << (sheet.rows.isEmpty() ? QString() : sheet.rows[0].cell(i));
    return out;
}

QByteArray inlineText(const char *ref, const QByteArray &text)
{
    // The text sits in the cell itself, so no shared string table is needed. It goes in unescaped
    // and must already be valid XML.
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A heading row of n columns named H1.., then the given second row.
QByteArray sheetRows(int n, const QByteArray &row2)
{
    QByteArray heading = "<row r=\"1\">";
    // The column is a single letter, so n may be at most 26. The temporary holding the reference,
    // such as B1, lives until the whole statement ends, which keeps its constData() pointer valid
    // during the call.
    for (int i = 0; i < n; ++i)
        heading += inlineText(QByteArray(1, char('A' + i)).append('1').constData(), "H" + QByteArray::number(i + 1));
    return heading + "</row><row r=\"2\">" + row2 + "</row>";
}

// The minimal workbook with a styles part (the number formats and cell styles given) and, when
// given, the workbook part's properties.
Parts withStyles(Parts parts, const QByteArray &numFmts, const QByteArray &cellXfs, const QByteArray &workbookExtra = {})
{
    // The parts were passed by value, so these changes touch only this copy and not the caller's
    // list.
    for (auto &[name, data] : parts) {
        // A styles part is found through the workbook's relationships, so adding the part alone
        // would not be enough.
        if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
            data.replace("</Relationships>",
                         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/styles\" Target=\"styles.xml\"/></Relationships>");
        // The workbook's properties come before its sheets in the order the format prescribes.
        if (name == QLatin1String("xl/workbook.xml") && !workbookExtra.isEmpty())
            data.replace("<sheets>", workbookExtra + "<sheets>");
    }
    // Style 0 is a plain one with no number format, so the first style a caller gives is s="1" in
    // its cells.
    parts.append({QStringLiteral("xl/styles.xml"),
                  "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<numFmts>" + numFmts + "</numFmts><cellXfs><xf numFmtId=\"0\"/>" + cellXfs + "</cellXfs></styleSheet>"});
    return parts;
}

class WorkbookFidelityTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QString zip(const char *name, const Parts &parts)
    {
        const QString file = path(QString::fromUtf8(name));
        writeZip(file, parts);
        return file;
    }
    QTemporaryDir dir;
};

// Excel 2013 and later repeat workbookPr in their own namespace at the end of the workbook part;
// the date system is the workbook's own.
TEST_F(WorkbookFidelityTest, TheWorkbooksOwnDateSystemCounts)
{
    // The repeated element has no date1904. A reader that went by the local name and let the last
    // one win would lose the 1904 setting and date the first case four years too early.
    const QByteArray extension =
        "<extLst><ext uri=\"{1}\" xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
        "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>";
    // The day number 43952 is 2020-05-01 counted from 1900. The 1904 system starts 1462 days
    // later, so the same number there is day 45414 of the 1900 system, 2024-05-02.
    const QByteArray row = sheetRows(1, "<c r=\"A2\" s=\"1\"><v>43952</v></c>");
    struct Case
    {
        const char *name;
        QByteArray properties;
        bool extensionAfter;
        QString expected;
    };
    const QList<Case> cases{
        {"1904, with the extension after", "<workbookPr date1904=\"1\"/>", true, "2024-05-02"},
        {"1904 as true", "<workbookPr date1904=\"true\"/>", false, "2024-05-02"},
        {"1900, with the extension after", "<workbookPr/>", true, "2020-05-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Parts parts = withStyles(minimalWorkbook(row), {}, "<xf numFmtId=\"14\"/>", c.properties);
        // The extension goes just before the closing tag, and so after the workbook's own
        // properties.
        for (auto &[name, data] : parts)
            if (name == QLatin1String("xl/workbook.xml") && c.extensionAfter)
                data.replace("</workbook>", extension + "</workbook>");
        EXPECT_EQ(firstRow(zip("dates.xlsx", parts), 1), QStringList{c.expected});
    }
}

TEST_F(WorkbookFidelityTest, XlsxTextsCellsAndFormulasReadWhole)
{
    // In these texts _xHHHH_ stands for the character with that code. _x005F_ is the underscore
    // itself, so the second text decodes to a literal _x000D_ and must not be decoded once more.
    // The third is split into runs, which are joined into one text.
    const QByteArray strings = "<sst><si><t>早餐_x000D_\n牛奶</t></si><si><t>_x005F_x000D_ 与 _x4E2D_</t></si>"
                               "<si><r><t>富</t></r><r><t>文本_x0009_</t></r></si></sst>";
    const QByteArray row =
        "<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>2</v></c>"
        "<c r=\"D2\" t=\"str\"><f>A2</f><v>a_x000A_b</v></c>"
        // Tencent Docs writes an empty cell as a shared string without a value.
        "<c r=\"E2\" t=\"s\"/><c r=\"F2\" t=\"s\"><v></v></c>"
        // openpyxl writes formulas with an empty result: a number formula so is uncomputed,
        // an empty text result is an empty text.
        "<c r=\"G2\"><f>10.25*2</f><v></v></c><c r=\"H2\" t=\"n\"><f>1+1</f><v/></c>"
        "<c r=\"I2\" t=\"str\"><f>IF(1,\"\",1)</f><v></v></c>"
        // Date cells are read whole.
        "<c r=\"J2\" t=\"d\"><v>2024-01-123</v></c><c r=\"K2\" t=\"d\"><v>2024-01-05junk</v></c>"
        "<c r=\"L2\" t=\"d\"><v>2024-01-05T10:30:00</v></c><c r=\"M2\" t=\"d\"><v>2024-02-30</v></c>"
        "<c r=\"N2\" t=\"d\"><v>2024-03-01</v></c>";
    const QString file = zip("whole.xlsx", minimalWorkbook(sheetRows(14, row), strings));
    // A date cell that is not wholly a date, such as 2024-01-123 or 2024-02-30, stays the text it
    // was. A valid date with a time loses the time.
    EXPECT_EQ(firstRow(file, 14),
              (QStringList{"早餐\r\n牛奶", "_x000D_ 与 中", "富文本\t", "a\nb", "", "", "", "", "", "2024-01-123",
                           "2024-01-05junk", "2024-01-05", "2024-02-30", "2024-03-01"}));
    // The indexes are those of G2 and H2, number formulas without a result. I2 is missing because
    // its result really is an empty text, and E2 and F2 because they have no formula.
    EXPECT_EQ(WorkbookReader::readSheet1(file).rows[0].uncomputed, (QList<int>{6, 7}));
}

TEST_F(WorkbookFidelityTest, ACellGivenTwiceRefusesTheSheet)
{
    const QString damaged = WorkbookReader::damagedMessage();
    struct Case
    {
        const char *name;
        QByteArray rows;
        QString expected;
    };
    // With two values for one cell there is no telling which counts, so the sheet is refused. An
    // empty cell counts as given, and the repeat is found even when another row lies between.
    // Order alone is no damage, as the last case shows.
    const QList<Case> cases{
        {"the same cell twice in a row", "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"A2\"><v>2</v></c></row>", damaged},
        {"an empty cell given again", "<row r=\"2\"><c r=\"B2\"/><c r=\"B2\"><v>2</v></c></row>", damaged},
        {"a cell given again in a later row element",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>5</v></c></row>", damaged},
        {"cells out of order, none twice",
         "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"A2\"><v>1</v></c></row>",
         "read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOutcome(zip("twice.xlsx", minimalWorkbook("<row r=\"1\">" + inlineText("A1", "H") + "</row>" + c.rows))),
                  c.expected);
    }
}

// Formats by their code whatever their id; a computed amount under a format of two to four
// decimals is the amount shown, anything else the number as stored.
TEST_F(WorkbookFidelityTest, XlsxNumbersReadAsTheirFormatShowsThem)
{
    // Id 82 lies below 164, where custom formats normally start, yet its date code must count.
    const QByteArray numFmts = "<numFmt numFmtId=\"82\" formatCode=\"dd\\-mmm\\-yyyy\"/>"
                               "<numFmt numFmtId=\"164\" formatCode=\"&quot;¥&quot;#,##0.00;[Red]&quot;¥&quot;\\-#,##0.00\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"0.0000\"/>";
    // Cells refer to these by position after the plain style 0: s="1" is format 82, s="2" is 164,
    // s="3" is 2, s="4" is 3, s="5" is 165 and s="6" is 10.
    const QByteArray styles = "<xf numFmtId=\"82\"/><xf numFmtId=\"164\"/><xf numFmtId=\"2\"/><xf numFmtId=\"3\"/>"
                              "<xf numFmtId=\"165\"/><xf numFmtId=\"10\"/>";
    // Only some cells have a formula, so a computed amount is told by its value: 9.999999 under
    // two decimals becomes 10.00 and -0.005000001 becomes -0.01, while 1.005 and 99.995 stay as
    // typed. Formats without decimals, percentages and plain cells leave the number alone, so 30.6
    // is not rounded to 31.
    const QByteArray row = "<c r=\"A2\" s=\"1\"><v>45414</v></c>"
                           "<c r=\"B2\" s=\"2\"><f>100/3</f><v>33.333333333333336</v></c>"
                           "<c r=\"C2\" s=\"3\"><v>-0.005000001</v></c>"
                           "<c r=\"D2\" s=\"4\"><v>30.6</v></c>"
                           "<c r=\"E2\" s=\"5\"><v>2.00004999</v></c>"
                           "<c r=\"F2\" s=\"3\"><v>1.005</v></c>"
                           "<c r=\"G2\" s=\"6\"><v>0.123456</v></c>"
                           "<c r=\"H2\"><v>1.23456</v></c>"
                           "<c r=\"I2\" s=\"2\"><v>99.995</v></c>"
                           "<c r=\"J2\" s=\"3\"><v>9.999999</v></c>";
    const QString file = zip("formats.xlsx", withStyles(minimalWorkbook(sheetRows(10, row)), numFmts, styles));
    EXPECT_EQ(firstRow(file, 10), (QStringList{"2024-05-02", "33.33", "-0.01", "30.6", "2.0000", "1.005", "0.123456",
                                              "1.23456", "99.995", "10.00"}));
}

// Archives libzip's consistency check refuses but spreadsheet programs open are read; what that
// check guarded stays refused.
TEST_F(WorkbookFidelityTest, ZipArchivesAreCheckedByWhatTheyHold)
{
    const QByteArray sheet = sheetRows(1, "<c r=\"A2\"><v>7</v></c>");
    const QString damaged = WorkbookReader::damagedMessage();
    struct Case
    {
        const char *name;
        RawZip layout;
        QString expected;
    };
    // Each case sets one flag and leaves the rest of the layout at its defaults. The first four
    // differ only in ways that leave every part's data clear. In the others a part is ambiguous,
    // since part names ignore case, or its data or size cannot be relied on.
    const QList<Case> cases{
        {"entries stored in another order than the directory", {.reversedData = true}, "read"},
        {"local headers with another time than the directory", {.localTimeDiffers = true}, "read"},
        {"a local header needing a later version", {.localVersionHigher = true}, "read"},
        {"bytes after the end record", {.trailingBytes = 100}, "read"},
        {"a part given twice", {.duplicatePart = true}, damaged},
        {"a part given twice in another case", {.duplicatePartOtherCase = true}, damaged},
        {"two entries sharing their data", {.overlapping = true}, damaged},
        {"an entry whose data runs into the directory", {.compressedSizeLies = true}, damaged},
        {"an entry whose size lies", {.sizeLies = true}, damaged},
        {"cut short", {.cut = true}, damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("raw.xlsx"));
        writeRawZip(file, minimalWorkbook(sheet), c.layout);
        EXPECT_EQ(readOutcome(file), c.expected);
        // Being accepted is not enough: the value must come through unchanged as well.
        if (c.expected == QLatin1String("read")) {
            EXPECT_EQ(firstRow(file, 1), QStringList{"7"});
        }
    }
}

// The .xls files FreeXL gave up on or read wrong, made record by record as their producers write them.
TEST_F(WorkbookFidelityTest, XlsFilesReadAsTheirProducersWroteThem)
{
    // Styles 16 to 19: a custom date format, a custom one below 164, two decimals, none.
    const QByteArray globals = Xls::format(170, QStringLiteral("yyyy\\-mm\\-dd")) + Xls::format(82, QStringLiteral("dd-mmm-yyyy"))
                               + Xls::cellStyles({170, 82, 2, 3});
    // Rows and columns count from 0 in these records, so row 0 is the heading row and row 1 the
    // first data row.
    const QByteArray headings = Xls::dimensions(2, 5) + Xls::label(0, 0, QStringLiteral("日期"))
                                + Xls::label(0, 1, QStringLiteral("金额")) + Xls::label(0, 2, QStringLiteral("D"))
                                + Xls::label(0, 3, QStringLiteral("E")) + Xls::label(0, 4, QStringLiteral("F"));
    // LibreOffice's =DATE(2024;5;2) stores its result under the cell's date format.
    const QByteArray values = Xls::formula(1, 0, 45414, std::nullopt, 16) + Xls::formula(1, 1, 100.0 / 3, std::nullopt, 18)
                              + Xls::number(1, 2, 45414, 17) + Xls::number(1, 3, 30.6, 19) + Xls::label(1, 4, QStringLiteral("末"));
    const QByteArray cells = headings + values;
    // By column: a formula result under the custom date format, 100/3 under two decimals, a number
    // under the date format with id 82, and 30.6 under a format without decimals, which stays as
    // stored.
    const QStringList expected{"2024-05-02", "33.33", "2024-05-02", "30.6", "末"};
    struct Case
    {
        const char *name;
        QByteArray sheet;
        Xls::Options options;
    };
    // The chart lies between the headings and the values, so the values are found only if reading
    // goes on after the chart's own records. A file under the built-in password is read without
    // anyone giving one.
    const QList<Case> cases{
        {"formats by their code", cells, {}},
        {"an embedded chart in the sheet", headings + Xls::chart() + values, {}},
        {"the stream named in upper case", cells, {.streamName = QStringLiteral("WORKBOOK")}},
        {"the last sector cut short", cells, {.cutLastSector = true}},
        {"Excel's built-in password", cells, {.defaultPassword = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("case.xls"));
        Xls::write(file, c.sheet, globals, c.options);
        EXPECT_EQ(firstRow(file, 5), expected);
    }
    const QString own = path(QStringLiteral("own-password.xls"));
    // With a password of its own the file cannot be decrypted, and the outcome must be the message
    // about passwords, not the one about damage.
    Xls::write(own, cells, globals, {.defaultPassword = true, .password = QStringLiteral("家里的密码")});
    EXPECT_EQ(readOutcome(own), LegacyDecryption::passwordMessage());
}

// Excel 95: texts in the workbook's code page, rich-text cells among them; what cannot be read
// says what to do.
TEST_F(WorkbookFidelityTest, Excel95FilesAreReadOrRefusedWithWhatToDo)
{
    // Two bytes for each character in code page 936. The text comes out right only if the code
    // page named in the workbook's records is used.
    const QByteArray gbk早餐 = "\xD4\xE7\xB2\xCD";
    const QString file = path(QStringLiteral("excel95.xls"));
    Xls::write(file,
               Xls::label5(0, 0, "\xB1\xB8\xD7\xA2") + Xls::label5(0, 1, "Plain") + Xls::richText5(1, 0, gbk早餐)
                   + Xls::number(1, 1, 12.5),
               Xls::codePage(936), {.excel95 = true});
    const WorkbookSheet sheet = WorkbookReader::readSheet1(file);
    EXPECT_EQ(sheet.headings, (QStringList{"备注", "Plain"}));
    EXPECT_EQ(firstRow(file, 2), (QStringList{"早餐", "12.5"}));

    const QString broken = path(QStringLiteral("broken95.xls"));
    // When an Excel 95 file holds a record that cannot be read, the user gets the old-format
    // message and not a partly filled sheet.
    Xls::write(broken, Xls::record(0x00FD, QByteArray(10, '\0')), {}, {.excel95 = true});
    EXPECT_EQ(readOutcome(broken), LegacyWorkbook::oldFormatMessage());
    // Excel 4 and older wrote a bare record stream, no compound document.
    const QString excel4 = path(QStringLiteral("excel4.xls"));
    QFile f(excel4);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first of them.
    f.write(QByteArray("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10) + QByteArray(64, '\0'));
    // Closing writes out the buffered bytes, so it has to come before the file is read.
    f.close();
    EXPECT_EQ(readOutcome(excel4), LegacyWorkbook::oldFormatMessage());
}

TEST(NumberFormatTest, WhatAFormatShows)
{
    struct Case
    {
        int id;
        const char *code;
        bool date;
        int decimals;
    };
    // Ids with an empty code are known by their number alone; the others go by their code. A
    // result of -1 means no fixed number of decimals, as for dates, General, text, fractions and
    // percentages, even 0.00%. Quoted text is skipped, so format 166 has one decimal, and the
    // first section decides, so 168 has two and not three. The elapsed time [h]:mm is no date.
    const QList<Case> cases{
        {14, "", true, -1},           {82, "dd-mmm-yyyy", true, -1},   {2, "", false, 2},
        {4, "", false, 2},            {10, "", false, -1},             {11, "", false, -1},
        {0, "", false, -1},           {3, "", false, 0},               {164, "0.000_ ", false, 3},
        {165, "General", false, -1},  {166, "\"元\"0.0", false, 1},    {167, "0.00%", false, -1},
        {168, "#,##0.00;[Red]-#,##0.000", false, 2},                   {169, "# ?/?", false, -1},
        {170, "[h]:mm", false, 0},    {171, "@", false, -1},        {172, "hh:mm:ss.000", false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const NumberFormat f = NumberFormat::of(c.id, QString::fromUtf8(c.code));
        EXPECT_EQ(f.date, c.date);
        EXPECT_EQ(f.decimals, c.decimals);
    }
    // A negative amount that rounds to zero loses its sign, so no -0.00 appears.
    EXPECT_EQ(NumberFormat{.decimals = 2}.show(-0.0049999, false), QStringLiteral("0.00"));
    EXPECT_EQ(NumberFormat{.decimals = 4}.show(0.00000123, false), QStringLiteral("0.0000"));
    // The value is so small that its shortest form has an exponent, which must not reach the
    // result.
    EXPECT_EQ(NumberFormat{.decimals = 2}.show(1e-7, false), QStringLiteral("0.00"));
    // The result is a plain number without thousands separators, even when large.
    EXPECT_EQ(NumberFormat{.decimals = 2}.show(12345678.123456, false), QStringLiteral("12345678.12"));
    // Three decimals look typed and not computed, so the value is kept instead of being rounded to
    // two.
    EXPECT_EQ(NumberFormat{.decimals = 2}.show(2.675, false), QStringLiteral("2.675"));
}

} // namespace
