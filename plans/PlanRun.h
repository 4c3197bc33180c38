#pragma once

#include "plans/logic/Plans.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace orvalo {

struct WindowContext;

// The "笔数：" and "合计金额：" lines of a plan list: the count, and the plain sum (nothing when
// no row is listed).
void showPlanTotals(QLabel *count, QLabel *sum, const Plans::Totals &totals);

// "执行" of the plan windows: asks, executes the rows with the progress bar following, and says
// how it went. True when the rows were executed.
bool executePlans(QWidget *parent, WindowContext &ctx, QProgressBar *progress, const QList<qint64> &ids);

} // namespace orvalo
