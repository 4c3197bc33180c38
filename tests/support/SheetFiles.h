#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvalo::test {

// Rows of cells: QString a text, int or double a number, QDate a date cell, bool a boolean,
// an invalid QVariant an empty cell.
using SheetData = QList<QVariantList>;

struct XlsxOptions
{
    QString sheetName = QStringLiteral("Sheet1");
    bool otherSheetFirst = false; // a sheet "Notes" before it
    bool inlineStrings = false;   // texts stored in the cells instead of the shared strings
    int firstRow = 0;             // zero-based row of the first data row
};

// A heading row and the rows under it.
SheetData sheetWithHeadings(const QStringList &headings, const QList<QVariantList> &data);

// Writes a real .xlsx with libxlsxwriter.
void writeXlsx(const QString &path, const SheetData &rows, const XlsxOptions &options = {});

// Writes a zip of the given parts as they are (for workbooks no writer would make).
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts);

// The parts of a minimal workbook whose sheet "Sheet1" holds the given sheetData XML.
QList<QPair<QString, QByteArray>> minimalWorkbook(const QByteArray &sheetData,
                                                  const QByteArray &sharedStrings = QByteArray());

} // namespace orvalo::test
