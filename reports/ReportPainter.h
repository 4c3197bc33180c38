#pragma once

#include "reports/logic/ListReport.h"

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace orvalo {

// The one painter of the list report frame: paints a report page by page onto a printer, a PDF or
// the print preview. Each page is laid out, painted and dropped before the next row is pulled.
class ReportPainter
{
public:
    // Paints every page onto a device whose page layout is already set, starting on its current
    // page; returns the number of pages. The device's page may differ from the report's (the user
    // chose another in the page set-up): rows per page follow the device's page.
    static int paint(ListReport report, QPagedPaintDevice &device);

    // Writes the report as a new PDF file at path, which must be free (nothing there is replaced or
    // followed); throws std::runtime_error when it cannot be written, leaving nothing at path.
    static int writePdf(ListReport report, const QString &path);

    // Shows the report in a print preview on this printer (print, page set-up and zoom come from the
    // dialog). The report is made anew for every repaint, since its rows can be read only once.
    static void preview(const std::function<ListReport()> &makeReport, QPrinter &printer, QWidget *parent);

    // Sets a device's page size, orientation and margins to the report's.
    static void applyPage(const ListReport::Page &page, QPagedPaintDevice &device);
};

} // namespace orvalo
