#pragma once

class QWidget;

namespace orvalo {

struct ListExport;
struct SheetExport;

// The "Excel" button of every list window: writes the export as a new workbook in the user's
// documents folder (or the temporary folder) and opens it with the desktop's program for it.
// A failure shows the export's message, with the reason on a second line. True when written.
bool exportAndOpen(QWidget *parent, const ListExport &list);
// The same for a sheet laid out cell by cell.
bool exportAndOpen(QWidget *parent, const SheetExport &sheet);

} // namespace orvalo
