#pragma once

#include "sync/logic/Gid.h"
#include "sync/logic/OpId.h"

#include <QString>
#include <QCborMap>
#include <optional>
#include <vector>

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
// The GID a row is known by: itself, or the row an alias stands for.
Gid resolved(Database &db, const Gid &gid);
// Makes the op's names that a replay found there already (NOCASE-equal, another GID) aliases of
// those rows.
void aliasFoundNames(Database &db, const QString &book, const OpId &op, const QCborMap &args);
// Takes back the aliases of these ops (a rewind replays them again), or all when none are given.
void forgetAliases(Database &db, const std::vector<OpId> &ops);

// The current name of the book with this GID.
std::optional<QString> bookName(Database &db, const Gid &book);

} // namespace orvalo::sync
