#pragma once

#include <QByteArray>

namespace orvalo::CompoundDocument {

// The workbook stream of an .xls compound document ("Workbook", or "Book" in Excel 95 files;
// named in any case), every sector chain followed at most once around the file. A file whose
// last sector is cut short reads as if it were padded with zeros, as spreadsheet programs read it.
// Throws WorkbookError.
QByteArray workbookStream(QByteArray file);

} // namespace orvalo::CompoundDocument
