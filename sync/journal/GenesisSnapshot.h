#pragma once

#include "sync/logic/Gid.h"

#include <QByteArray>
#include <QString>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// The synced book's replicated rows as genesis numbered them, every column as stored: where a
// rebuild and a joining device start. Derived tables are not in it; loading the rows lets their
// triggers count them again.
class GenesisSnapshot
{
public:
    // The book's rows, compressed.
    static QByteArray take(Database &db, const QString &book);
    // Inserts the rows into a database that has none of the book's; returns how many.
    static qint64 load(Database &db, const QByteArray &snapshot);

    // The stored snapshot of a synced book (SyncSnapshot), kept at genesis.
    static void keep(Database &db, const Gid &book, const QByteArray &genesisOp, const QByteArray &snapshot);
    static QByteArray of(Database &db, const Gid &book);
};

} // namespace orvalo::sync
