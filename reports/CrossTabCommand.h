#pragma once

class QWidget;

namespace orvalo {

struct CrossTabKind;
struct WindowContext;

// A month-by-group workbook of the report menu: the whole book's sums written straight into a new
// workbook, which then opens; no window of its own.
void mySumReport(WindowContext &ctx, QWidget *parent, const CrossTabKind &kind);

} // namespace orvalo
