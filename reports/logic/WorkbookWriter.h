#pragma once

#include "reports/logic/ListExport.h"
#include "reports/logic/SheetExport.h"

#include <QString>
#include <stdexcept>

namespace orvalo {

// A workbook that could not be written; the message is the one the user sees.
class ExportError : public std::runtime_error
{
public:
    ExportError(const QString &message, const QString &reason)
        : std::runtime_error(message.toStdString()), message(message), reason(reason)
    {
    }
    QString message;
    QString reason; // what went wrong underneath, for a second line
};

namespace WorkbookWriter {

// The message of every failed export.
QString failureMessage();

// Writes the export as a new .xlsx file at path, which must not exist yet; the file appears
// whole or not at all. Rows are written as they are pulled, in constant memory. Throws ExportError.
void write(const ListExport &list, const QString &path, const QString &webAddress);
// The same for a sheet laid out cell by cell.
void write(const SheetExport &sheet, const QString &path, const QString &webAddress);

// A new file name for an export in folder, named after its title and the time, never one that
// exists.
QString newFileName(const QString &folder, const ListExport &list, const QString &stamp);
QString newFileName(const QString &folder, const SheetExport &sheet, const QString &stamp);

} // namespace WorkbookWriter
} // namespace orvalo
