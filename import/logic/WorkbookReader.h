#pragma once

#include "import/logic/WorkbookSheet.h"

namespace orvalo {

// Reads the sheet "Sheet1" of a workbook: an .xlsx (a zip of XML) or an .xls (a compound
// document), told apart by the file's content, not its name. Throws WorkbookError.
namespace WorkbookReader {

WorkbookSheet readSheet1(const QString &path);

QString damagedMessage();
QString tooLargeMessage();

} // namespace WorkbookReader

// The two formats; each throws WorkbookError. An .xlsx sheet named "" is the workbook's first.
WorkbookSheet readXlsxSheet(const QString &path, const QString &sheetName);
WorkbookSheet readXlsSheet(const QString &path, const QString &sheetName);

} // namespace orvalo
