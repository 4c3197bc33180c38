#pragma once

#include "sync/logic/Gid.h"

#include <QString>
#include <optional>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// The column that holds a named row's text: AName of SAccount, IName of InD and so on; empty for a
// table whose rows are not names.
QString nameColumnOf(const QString &table);

// The local ID of the row of a table with this GID, if it is in the database.
std::optional<qint64> localRow(Database &db, const QString &table, const Gid &gid);
// The current text of the named row with this GID, if it is in the database.
std::optional<QString> currentName(Database &db, const Gid &gid);
// The current name of the book with this GID.
std::optional<QString> bookName(Database &db, const Gid &book);

} // namespace orvalo::sync
