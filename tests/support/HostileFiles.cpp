/*
 * Builds a set of workbooks and bills that strain a reader by what they declare, index or expand
 * to, and returns a name, path and kind for each. Three small lambdas each write one file and then
 * append its entry, so the list keeps the order of writing and an exception leaves no list at all.
 * The .xls cases go through Xls::write, the .xlsx cases through minimalWorkbook and writeZip, and
 * the bills are plain bytes behind a common head.
 */
#include "tests/support/HostileFiles.h"

#include "tests/support/SheetFiles.h"
#include "tests/support/XlsFiles.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace orvalo::test {

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so a bill is never listed with fewer bytes than asked
    // for.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// An inline text, so the cases built on it need no shared strings.
const QByteArray HeadingCell = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>日期</t></is></c></row>";

// Returned as UTF-8 bytes, so its size() can be subtracted from a byte count.
QByteArray weChatHead()
{
    return QStringLiteral("微信支付账单明细\n----------------------微信支付账单明细列表--------------------\n"
                          "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n")
        .toUtf8();
}

} // namespace

QList<HostileFile> writeHostileFiles(const QString &dir, qint64 billBytes, bool xlsxBomb)
{
    QList<HostileFile> files;
    auto path = [&](const char *name) { return QDir(dir).filePath(QString::fromUtf8(name)); };
    auto xls = [&](const char *name, const char *file, const QByteArray &sheet, const QByteArray &globals = {}) {
        Xls::write(path(file), sheet, globals);
        files.append({QString::fromUtf8(name), path(file), false});
    };
    const QByteArray heading = Xls::label(0, 0, QStringLiteral("日期"));
    xls(".xls declaring 1,048,576 x 256 cells", "dim-huge.xls", Xls::dimensions(1048576, 256) + heading);
    xls(".xls declaring 65,536 x 256 cells", "dim-max.xls", Xls::dimensions(65536, 256) + heading);
    // Xls::number takes zero-based positions: row 65535 and column 255 are IV65536.
    xls(".xls with one cell at IV65536, no dimensions", "far-cell.xls", heading + Xls::number(65535, 255, 1));
    xls(".xls declaring 2^31 shared strings", "sst.xls", heading, Xls::sst(0x7FFFFFFF, {}));

    auto xlsx = [&](const char *name, const char *file, QList<QPair<QString, QByteArray>> parts) {
        writeZip(path(file), parts);
        files.append({QString::fromUtf8(name), path(file), false});
    };
    // Takes the parts by value and edits that copy. The extra XML goes right before sheetData,
    // where a worksheet's dimension element belongs.
    auto withSheet = [](QList<QPair<QString, QByteArray>> parts, const QByteArray &before) {
        for (auto &[name, data] : parts)
            if (name.endsWith(QLatin1String("sheet1.xml")))
                data.replace("<sheetData>", before + "<sheetData>");
        return parts;
    };
    xlsx(".xlsx with dimension A1:XFD1048576", "dimension.xlsx",
         withSheet(minimalWorkbook(HeadingCell), "<dimension ref=\"A1:XFD1048576\"/>"));
    // Each "<si/>" is 5 bytes, so the part unpacks to about 50 MB, while the repetition packs down
    // to very little.
    xlsx(".xlsx with 10,000,000 empty shared strings", "strings.xlsx",
         minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                         "<sst count=\"2147483647\" uniqueCount=\"2147483647\">" + QByteArray("<si/>").repeated(10000000)
                             + "</sst>"));
    xlsx(".xlsx with one shared string of 100 MB", "long-string.xlsx",
         minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                         "<sst><si><t>" + QByteArray(100 << 20, 'x') + "</t></si></sst>"));
    QByteArray wide = HeadingCell;
    // arg() fills both %1 marks, so r = 2 gives row 2 with cell XFD2. Only one cell per row
    // exists, but a full grid up to it would be 16,384 columns wide.
    for (int r = 2; r <= 20000; ++r)
        wide += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r).toUtf8();
    xlsx(".xlsx with cells at column XFD in 20,000 rows", "wide.xlsx", minimalWorkbook(wide));
    xlsx(".xlsx with one cell at XFD1048576", "far.xlsx",
         minimalWorkbook(HeadingCell + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"));
    // "<row/>" is 6 bytes, so 545,259,520 / 6 gives 90,876,586 empty rows.
    if (xlsxBomb)
        xlsx(".xlsx whose sheet expands to 520 MB", "bomb.xlsx",
             minimalWorkbook(HeadingCell + QByteArray("<row/>").repeated((520LL << 20) / 6)));

    auto bill = [&](const char *name, const char *file, const QByteArray &bytes) {
        writeBytes(path(file), bytes);
        files.append({QString::fromUtf8(name), path(file), true});
    };
    const QByteArray head = weChatHead();
    // billBytes includes the head, so it must exceed head.size(); the filler is what remains.
    bill("bill of blank lines", "blank.csv", head + QByteArray(billBytes - head.size(), '\n'));
    bill("bill of one enormous line", "line.csv", head + QByteArray(billBytes - head.size(), 'x'));
    bill("bill of one line of commas", "commas.csv", head + QByteArray(billBytes - head.size(), ','));
    return files;
}

} // namespace orvalo::test
