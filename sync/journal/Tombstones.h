#pragma once

#include "sync/logic/Gid.h"

#include <QCborMap>
#include <QString>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// A row a delete took away that an op sorting after the delete still names (an account deleted on
// one computer and posted to on another): the delete's op carries the row as it was, its tomb, and
// the row comes back from it, under its GID, before the later op runs, so the use wins.
namespace Tombstones {

// The arg a delete's op carries: the row's every column but its local ID.
constexpr const char *Key = "tomb";
QCborMap of(Database &db, const QString &table, qint64 id);

// Puts the row of that GID back from the tomb of the latest delete applied here, when the row is
// gone and a delete left one; whether it did.
bool revive(Database &db, const Gid &gid);

} // namespace Tombstones
} // namespace orvalo::sync
