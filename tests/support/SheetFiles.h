#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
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

// What the workbook reader does with a file's "Sheet1": "read", or the message it refuses with.
QString readOutcome(const QString &path);

// Writes a real .xlsx with libxlsxwriter.
void writeXlsx(const QString &path, const SheetData &rows, const XlsxOptions &options = {});

// Writes a zip of the given parts as they are (for workbooks no writer would make).
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts);

// How writeRawZip lays out an archive of stored parts: as writers do, and as no writer should.
struct RawZip
{
    bool reversedData = false;           // the entries' data in the reverse of the directory's order
    bool localTimeDiffers = false;       // local headers with another modification time
    bool localVersionHigher = false;     // local headers needing a later version than the directory says
    int trailingBytes = 0;               // bytes after the end record
    bool duplicatePart = false;          // the sheet part given twice
    bool duplicatePartOtherCase = false; // and once more in upper case
    bool overlapping = false;            // a first entry whose data is the next entry, header and all
    bool compressedSizeLies = false;     // the sheet's data said to run into the directory
    bool sizeLies = false;               // the sheet's uncompressed size one byte more than it holds
    bool cut = false;                    // the archive cut to two thirds
};
void writeRawZip(const QString &path, QList<QPair<QString, QByteArray>> parts, const RawZip &layout);

// The parts of a minimal workbook whose sheet "Sheet1" holds the given sheetData XML.
QList<QPair<QString, QByteArray>> minimalWorkbook(const QByteArray &sheetData,
                                                  const QByteArray &sharedStrings = QByteArray());

} // namespace orvalo::test
