#pragma once

#include <QString>

namespace orvalo {

class SheetCollector;

// Reads an .xls workbook's records itself: BIFF8 (Excel 97 and later, WPS, LibreOffice) and BIFF5
// (Excel 95), one record walk over the workbook stream. Each cell is read as the sheet shows it:
// numbers and formula results by their cell's number format (dates as days), texts from the
// shared strings, the cells and the rich-text cells, formulas by the results the file stored with
// them. Embedded charts are passed over; a workbook protected by Excel's built-in password is
// decrypted. Before a cell is kept, what the sheet declares is checked against the workbook
// limits. Throws WorkbookError.
namespace LegacyWorkbook {

void readSheet(const QString &path, const QString &sheetName, SheetCollector &into);

// For Excel 95 and older files that cannot be read.
QString oldFormatMessage();

} // namespace LegacyWorkbook

} // namespace orvalo
