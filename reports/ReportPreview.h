#pragma once

#include "reports/logic/ListReport.h"

#include <functional>

class QPrinter;
class QWidget;

namespace orvalo {

// The print preview of a list report, painted by ReportPainter.
class ReportPreview
{
public:
    // Shows the report in a print preview on this printer (print, page set-up and zoom come from the
    // dialog). The report is made anew for every repaint, since its rows can be read only once.
    static void show(const std::function<ListReport()> &makeReport, QPrinter &printer, QWidget *parent);
};

} // namespace orvalo
