#pragma once

#include "import/logic/WorkbookSheet.h"

#include <functional>

namespace orvalo {

// Reads the sheet "Sheet1" of a workbook: an .xlsx (a zip of XML) or an .xls (a compound
// document), told apart by the file's content, not its name. Throws WorkbookError.
namespace WorkbookReader {

WorkbookSheet readSheet1(const QString &path);
// The rows of "Sheet1" with any cell, heading row first, given to the sink in order as they are read:
// an .xlsx is never held whole (one that is not in row order throws SheetCollector::Unordered); an
// .xls is read whole within its limits, then given row by row. Throws WorkbookError.
void streamSheet1(const QString &path, const std::function<void(SheetRow &&row)> &sink);

QString damagedMessage();
QString tooLargeMessage();
QString outOfMemoryMessage();

// The user's message for any failure of a reader: its own refusal, memory running out, or else.
QString messageOf(const std::exception &failure);

// Runs a reader so that whatever it throws (std::bad_alloc included) reaches the caller as a
// WorkbookError: a hostile or huge file is an import's error, never the end of the program.
template <typename Read>
auto guarded(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const WorkbookError &) {
        throw;
    } catch (const std::exception &e) {
        throw WorkbookError(messageOf(e));
    }
}

} // namespace WorkbookReader

// The two formats; each throws WorkbookError. A sheet named "" is the workbook's first.
WorkbookSheet readXlsxSheet(const QString &path, const QString &sheetName);
class SheetCollector;
void readXlsxSheet(const QString &path, const QString &sheetName, SheetCollector &collector);
WorkbookSheet readXlsSheet(const QString &path, const QString &sheetName);

} // namespace orvalo
