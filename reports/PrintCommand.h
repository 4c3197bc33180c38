#pragma once

#include "core/PagedQuery.h"
#include "reports/logic/ListReport.h"

#include <functional>

class QWidget;

namespace orvalo {

struct WindowContext;

// The "打印" button of every list window: the print preview of the query's rows in the window's
// report layout, on the printer chosen in 打印设置. The query must list the layout's fields.
// The print preview of a report on the printer chosen in 打印设置; the report is made anew for every
// repaint, since its rows can be read only once.
void printReport(WindowContext &ctx, QWidget *parent, const std::function<ListReport()> &makeReport);

void printList(WindowContext &ctx, QWidget *parent, const QString &window, const ListQuery &query);

} // namespace orvalo
