#pragma once

#include <QString>

class QWidget;

namespace orvalo {

struct WindowContext;

// The reminder check of a posting window, run from its show event: each fired reminder of the
// kind ("收入", "支出", "债务", "债权", "投资") in its own modal box, the next after the last closed.
void myTX(WindowContext &ctx, const QString &kind, QWidget *parent);

} // namespace orvalo
