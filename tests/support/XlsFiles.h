#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvalo::test {

// Legacy .xls workbooks made in code, record by record (BIFF8 in a compound document), for the
// cases no spreadsheet program writes: formulas with and without their stored results, and
// declarations far larger than the file.
namespace Xls {

QByteArray record(quint16 type, const QByteArray &data);
QByteArray label(int row, int column, const QString &text);
QByteArray number(int row, int column, double value, quint16 xf = 0);
// A formula cell with its stored number or text; with neither, a text result whose STRING record is missing.
QByteArray formula(int row, int column, std::optional<double> number, std::optional<QString> text = std::nullopt,
                   quint16 xf = 0);
// A number format of the workbook (BIFF8), and a cell style using a number format: the first
// sixteen styles are the workbook's own, so cells name the styles from 16 on.
QByteArray format(quint16 id, const QString &code);
QByteArray cellStyles(const QList<quint16> &formatIds);
// Excel 95 records: a text or a rich text (with one run of a font) in the code page's bytes, and
// the code page itself.
QByteArray label5(int row, int column, const QByteArray &bytes);
QByteArray richText5(int row, int column, const QByteArray &bytes);
QByteArray codePage(quint16 page);
// An embedded chart inside a sheet: its own BOF and EOF, with a number cached for its series.
QByteArray chart();
QByteArray dimensions(quint32 rows, quint16 columns);
// A shared-string table declaring `unique` strings and holding those given.
QByteArray sst(quint32 unique, const QStringList &strings);

struct Options
{
    bool excel95 = false;                          // BIFF5 records and a "Book" stream
    QString streamName = {};                       // another name for the stream ("WORKBOOK")
    bool cutLastSector = false;                    // the file ends where the stream's data ends
    bool defaultPassword = false;                  // RC4 with Excel's built-in password
    QString password = QStringLiteral("VelvetSweatshop");
};

// Writes a workbook with one sheet "Sheet1" holding the records; globals are added before it.
void write(const QString &path, const QByteArray &sheetRecords, const QByteArray &globals = {},
           const Options &options = {});

} // namespace Xls

} // namespace orvalo::test
