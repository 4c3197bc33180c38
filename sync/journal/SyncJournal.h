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
    // The one synced book of the database, if any.
    static std::optional<BookState> synced(Database &db);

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
    // A created row's ordinal within its op: the table's place among the replicated tables, then the
    // row's place among the op's rows of that table (a name's place comes from its text instead, so
    // a name keeps its GID when a replay finds another name of the op already there).
    static constexpr int RowBits = 19;
    static constexpr qint64 MaxRowsPerTable = qint64(1) << RowBits;
    static quint32 ordinal(int tableSlot, qint64 n);
    static qint64 nameSlot(const QString &name);

    // Gives the rows an op created (each table's in ID order) their GIDs and theVer, the log rows their
    // place, and maps the GIDs to the local IDs. Throws std::length_error past MaxRowsPerTable.
    // Genesis numbers every row in order; every other op numbers names by their text.
    enum class Numbering { InOrder, NamesByText };
    // Returns the rows where they ended (a row replayed again takes back its old local ID).
    static std::vector<RowRef> numberRows(Database &db, const OpId &op, HlcStamp hlc, const std::vector<RowRef> &rows,
                                          Numbering numbering);

    // Stamps, numbers and stores the book's next op (id, hlc, deps and book are filled here) and
    // returns it. The rows it created get GIDs; the rows it edited get its id as their version. The
    // arguments are read once the rows are numbered, so they can name the rows the op created.
    static OpRecord append(Database &db, BookState &state, OpRecord op, const std::function<QCborMap()> &args,
                           const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                           const WallClock &wall, qint64 undoMark);

    // Stores an op replayed here from its record, after its use case ran under a ReplayContext: the
    // rows it created get GIDs from the op's own id, the rows it edited its id as version, and the
    // book's clock moves past the op's.
    static std::vector<RowRef> replayed(Database &db, BookState &state, const OpRecord &op,
                                        const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                                        const QString &opState, qint64 undoMark = -1);
    // The first row of the table the op created takes the GID of a row a concurrent op deleted, and
    // that row's local ID when it is free: the change brings the row back.
    static void revive(Database &db, const OpId &op, const QString &table, const Gid &gid,
                       const std::vector<RowRef> &created);
    // Stores an op with its state and nothing else (an op refused or held back at replay, genesis).
    static void keep(Database &db, const OpRecord &op, const QString &opState);
    // Records what a stored op's replay left out: the version it replaced or that moved the row on
    // (lost), or why the engine refused it (note).
    static void note(Database &db, const OpId &op, const std::optional<OpId> &lost, const QString &why);
    // Whether the op is stored here already.
    static bool has(Database &db, const OpId &id);
    // How replay took a stored op ("" when it is not here).
    static QString stateOf(Database &db, const OpId &id);
    // Per device, the highest seq held of the book.
    static std::map<DeviceId, quint64> heldSeqs(Database &db, const Gid &book);
    // The ops held that sort after the given one, in canonical order, and the before-image mark of
    // the first of them (where a rewind to that place goes back to).
    struct Later
    {
        std::vector<OpRecord> ops;
        qint64 undoMark = 0;
    };
    static Later sortingAfter(Database &db, const Gid &book, const OpRecord &op);
    // Removes stored ops (a rewind takes them back to replay them).
    static void forget(Database &db, const std::vector<OpRecord> &ops);
    // The op that sorts last of those held.
    static std::optional<OpRecord> tip(Database &db, const Gid &book);

    // Every op of the book, in canonical order.
    static std::vector<OpRecord> ops(Database &db, const Gid &book);

    static std::optional<Gid> gidOf(Database &db, const QString &table, qint64 id);
    static std::optional<OpId> versionOf(Database &db, const QString &table, qint64 id);
};

} // namespace orvalo::sync
