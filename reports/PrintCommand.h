#pragma once

#include "core/PagedQuery.h"

class QWidget;

namespace orvalo {

struct WindowContext;

// The "打印" button of every list window: the print preview of the query's rows in the window's
// report layout, on the printer chosen in 打印设置. The query must list the layout's fields.
void printList(WindowContext &ctx, QWidget *parent, const QString &window, const ListQuery &query);

} // namespace orvalo
