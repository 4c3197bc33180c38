#pragma once

#include "reports/logic/ListReport.h"

class QPagedPaintDevice;

namespace orvalo {

// The one painter of the list report frame: paints a report page by page onto a printer, a PDF or
// the print preview (ReportPreview, with the windows). Each page is laid out, painted and dropped
// before the next row is pulled. Needs QtGui only, so the command-line tool prints without Widgets.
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

    // Sets a device's page size, orientation and margins to the report's.
    static void applyPage(const ListReport::Page &page, QPagedPaintDevice &device);
};

} // namespace orvalo
