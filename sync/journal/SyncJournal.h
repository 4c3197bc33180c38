#pragma once

#include "sync/logic/Gid.h"
#include "sync/logic/HlcStamp.h"
#include "sync/logic/OpRecord.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// The ops of the book that syncs, kept in SyncOp inside the book database, and the numbering of its
// rows. Every call joins the caller's transaction.
class SyncJournal
{
public:
    using WallClock = std::function<qint64()>;

    // This computer's view of the synced book: its GID, the device that writes here, the last seq it
    // issued and the latest stamp it gave or saw.
    struct BookState
    {
        QString book;
        Gid gid;
        DeviceId device;
        quint64 lastSeq = 0;
        HlcStamp hlc;
    };
    static std::optional<BookState> state(Database &db, const QString &book);

    // Genesis: makes the book the synced one and numbers its rows, table by table in ID order, by
    // ops 1..k of the device. Refused (std::logic_error) when a book of this database syncs already.
    static BookState enable(Database &db, const QString &book, const DeviceId &device, const WallClock &wall,
                            const QString &today);

    // A row an op created or changed: where it is.
    struct RowRef
    {
        QString table;
        qint64 id = 0;
    };
    // Gives the rows the next op's GIDs (ordinals in the given order) and theVer, the log rows their
    // place, and maps the GIDs to the local IDs.
    static void numberRows(Database &db, const OpId &op, HlcStamp hlc, const std::vector<RowRef> &rows);

    // Stamps, numbers and stores the book's next op (id, hlc, deps and book are filled here) and
    // returns it. The rows it created get GIDs; the rows it edited get its id as their version. The
    // arguments are read once the rows are numbered, so they can name the rows the op created.
    static OpRecord append(Database &db, BookState &state, OpRecord op, const std::function<QCborMap()> &args,
                           const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                           const WallClock &wall);

    // Every op of the book, in canonical order.
    static std::vector<OpRecord> ops(Database &db, const Gid &book);

    static std::optional<Gid> gidOf(Database &db, const QString &table, qint64 id);
    static std::optional<OpId> versionOf(Database &db, const QString &table, qint64 id);
};

} // namespace orvalo::sync
