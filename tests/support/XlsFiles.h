#pragma once

#include <QByteArray>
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
QByteArray number(int row, int column, double value);
// A formula cell with its stored number or text; with neither, a text result whose STRING record is missing.
QByteArray formula(int row, int column, std::optional<double> number, std::optional<QString> text = std::nullopt);
QByteArray dimensions(quint32 rows, quint16 columns);
// A shared-string table declaring `unique` strings and holding those given.
QByteArray sst(quint32 unique, const QStringList &strings);

// Writes a workbook with one sheet "Sheet1" holding the records; globals are added before it.
void write(const QString &path, const QByteArray &sheetRecords, const QByteArray &globals = {});

} // namespace Xls

} // namespace orvalo::test
