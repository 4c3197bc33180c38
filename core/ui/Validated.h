#pragma once

#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace orvalo {

// Runs one logic operation for a window. A refused input shows its message and focuses the
// field it names; a database error shows the error box. True when the operation went through.
bool validated(QWidget *parent, const std::function<void()> &operation,
               const QHash<QString, QWidget *> &fields = {});

} // namespace orvalo
