#pragma once

#include <QList>
#include <QString>

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The rows an op lists by GID under key that are still in the book, as local IDs in the op's order.
// A row gone meanwhile (deleted on another device) is passed over: taking out or recomputing the
// rest is still what the user asked for.
QList<qint64> rowsStillHere(const sync::ReplayContext &op, const QString &table, const char *key);

} // namespace orvalo
