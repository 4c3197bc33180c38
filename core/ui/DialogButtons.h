#pragma once

#include <QString>
#include <functional>

class QDialog;
class QHBoxLayout;

namespace orvalo {

// The right-aligned row of a dialog's action button (the default) and "退出" (closes it).
QHBoxLayout *dialogButtons(QDialog *dialog, const QString &action, const std::function<void()> &onAction);

} // namespace orvalo
