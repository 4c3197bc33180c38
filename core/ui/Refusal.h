#pragma once

#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace orvalo {

// Runs a logic call for a window: a refusal shows its message and puts the focus on its field;
// a database error shows the error box. True when the call went through.
bool attempt(QWidget *parent, const std::function<void()> &operation,
             const QHash<QString, QWidget *> &fields = {});

// A line edit for passwords: at most 20 characters, shown as at signs.
void makePasswordEdit(QWidget *lineEdit);

} // namespace orvalo
