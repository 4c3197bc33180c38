#pragma once

#include <QString>

class QWidget;

namespace orvalo {

struct WindowContext;

// The reminder check of a posting window: each fired reminder of the kind ("收入", "支出",
// "债务", "债权", "投资") in its own modal box, the next after the last closed.
void myTX(WindowContext &ctx, const QString &kind, QWidget *parent);

// Runs myTX once, after the window's first show has settled (a child window is shown and then
// maximised, which shows it twice), so the boxes stand over the finished window.
void myTXWhenShown(WindowContext &ctx, const QString &kind, QWidget *window);

} // namespace orvalo
