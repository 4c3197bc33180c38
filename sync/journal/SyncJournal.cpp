/*
 * Keeps the op journal of the one book that syncs, and the GID and version each of its rows
 * carries. Enabling sync makes the genesis ops and the SyncBook row that the rest depends on.
 * After that, a local change is appended under a newly minted id and clock, while a replayed op
 * keeps its own; both paths number the created rows, stamp the edited ones, store the op and raise
 * the book's counters. Later ops can be found and forgotten for a rebuild, and SyncIdMap then lets
 * their rows return under their old local IDs.
 */
#include "sync/journal/SyncJournal.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/SyncNames.h"
#include "sync/journal/SyncTables.h"
#include "sync/journal/SyncUndo.h"
#include "sync/logic/HybridClock.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace orvalo::sync {

namespace {

const QString Applied = QStringLiteral("applied");

std::map<DeviceId, quint64> seenSeqs(Database &db, const Gid &book)
{
    std::map<DeviceId, quint64> seen;
    Statement st = db.kept(QStringLiteral("SELECT theDevice, max(theSeq) FROM SyncOp WHERE theBook = ? GROUP BY theDevice"));
    st.bind(1, book.toBytes());
    while (st.next())
        if (const auto device = DeviceId::fromBytes(st.bytes(0)))
            seen[*device] = quint64(st.integer(1));
    return seen;
}

// A row replayed again after a rebuild takes back the local ID it had: the rows of the op that hold
// its new ID are pointed at the old one. Anything else keeps the ID it was given.
qint64 keptId(Database &db, const QByteArray &gid, const SyncJournal::RowRef &row,
              const std::vector<SyncJournal::RowRef> &sameOp)
{
    Statement st = db.kept(QStringLiteral("SELECT ID FROM SyncIdMap WHERE theGID = ? AND theTable = ?"));
    st.bindAll(gid, row.table);
    if (!st.next() || st.integer(0) == row.id)
        return row.id;
    const qint64 old = st.integer(0);
    // Another row holds the old ID now; moving would collide with it, so the new ID stays.
    if (db.scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?").arg(row.table), old))
        return row.id;
    db.run(QStringLiteral("UPDATE %1 SET ID = ? WHERE ID = ?").arg(row.table), old, row.id);
    // Only the op's own rows can hold the ID it was just given: each is pointed at the old one.
    for (const RowReference &ref : rowReferences()) {
        // A reference with a target points at that one table. One without names its table in a
        // second column, so it cannot be ruled out here and the SQL below compares that column.
        const bool points = ref.target ? row.table == QLatin1String(ref.target) : true;
        if (!points)
            continue;
        for (const SyncJournal::RowRef &other : sameOp) {
            if (other.table != QLatin1String(ref.table))
                continue;
            // The value to replace is part of the condition: with row 12 going back to 7, a
            // reference of 12 becomes 7 and one of 9 stays.
            if (ref.target)
                db.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ? AND %2 = ?").arg(other.table, QLatin1String(ref.column)),
                       old, other.id, row.id);
            else
                db.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ? AND %2 = ? AND %3 = ?")
                           .arg(other.table, QLatin1String(ref.column), QLatin1String(ref.tableColumn)),
                       old, other.id, row.id, row.table);
        }
    }
    return old;
}

// An op with how replay took it and where its changes begin among the book's before-images.
void store(Database &db, const OpRecord &op, const QString &opState, qint64 undoMark)
{
    // The columns beside theRecord repeat parts of it so that SQL can filter and sort without
    // decoding. A negative undoMark takes the current mark.
    db.run(QStringLiteral("INSERT INTO SyncOp (theDevice, theSeq, theHlc, theBook, theKind, theState, theRecord, theUndo) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           op.id.device.toBytes(), qint64(op.id.seq), qint64(op.hlc.packed), op.book.toBytes(), op.kind, opState,
           op.encode(), undoMark < 0 ? SyncUndo::mark(db) : undoMark);
    // The clock moves past every op held, whatever replay made of it, so the next op made here
    // sorts after all of them.
    db.run(QStringLiteral("UPDATE SyncBook SET theHlc = max(theHlc, ?) WHERE theGID = ?"), qint64(op.hlc.packed),
           op.book.toBytes());
    db.touch(QStringLiteral("SyncOp"));
}

void saveState(Database &db, const SyncJournal::BookState &state)
{
    // max keeps a BookState read earlier from lowering either counter.
    db.run(QStringLiteral("UPDATE SyncBook SET theLastSeq = max(theLastSeq, ?), theHlc = max(theHlc, ?) WHERE theGID = ?"),
           qint64(state.lastSeq), qint64(state.hlc.packed), state.gid.toBytes());
}

} // namespace

std::optional<SyncJournal::BookState> SyncJournal::state(Database &db, const QString &book)
{
    Statement st = db.kept(QStringLiteral("SELECT theGID, theDevice, theLastSeq, theHlc FROM SyncBook WHERE BName = ?"));
    st.bind(1, book);
    if (!st.next())
        return std::nullopt;
    const auto gid = Gid::fromBytes(st.bytes(0));
    const auto device = DeviceId::fromBytes(st.bytes(1));
    if (!gid || !device)
        throw std::runtime_error("the synced book's identity is damaged");
    return BookState{.book = book, .gid = *gid, .device = *device, .lastSeq = quint64(st.integer(2)),
                     .hlc = HlcStamp{quint64(st.integer(3))}};
}

// Puts the table slot above the low RowBits and the row number in them: slot 2, row 5 is (2 <<
// RowBits) | 5. A row number out of range throws before it is packed.
quint32 SyncJournal::ordinal(int tableSlot, qint64 n)
{
    if (n < 0 || n >= MaxRowsPerTable)
        throw std::length_error("an op creates more rows of one table than it can number");
    return (quint32(tableSlot) << RowBits) | quint32(n);
}

std::optional<SyncJournal::BookState> SyncJournal::synced(Database &db)
{
    if (!db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncBook")).value_or(0))
        return std::nullopt;
    return state(db, db.scalarText(QStringLiteral("SELECT BName FROM SyncBook LIMIT 1")));
}

QString SyncJournal::stateOf(Database &db, const OpId &id)
{
    return db.scalarText(QStringLiteral("SELECT theState FROM SyncOp WHERE theDevice = ? AND theSeq = ?"),
                         id.device.toBytes(), qint64(id.seq));
}

std::map<DeviceId, quint64> SyncJournal::heldSeqs(Database &db, const Gid &book)
{
    return seenSeqs(db, book);
}

SyncJournal::Later SyncJournal::sortingAfter(Database &db, const Gid &book, const OpRecord &op)
{
    Later later;
    // The clock is a coarse filter and must include equality, because CanonicalOrder decides
    // between equal stamps. For an op at 100, held ops at 99 are not read, one at 100 may go
    // either way and one at 105 stays.
    Statement st = db.kept(QStringLiteral("SELECT theRecord, theUndo FROM SyncOp WHERE theBook = ? AND theHlc >= ?"));
    st.bindAll(book.toBytes(), qint64(op.hlc.packed));
    std::vector<std::pair<OpRecord, qint64>> found;
    while (st.next()) {
        auto held = OpRecord::decode(st.bytes(0));
        if (!held)
            throw std::runtime_error("a stored op is damaged");
        if (CanonicalOrder{}(op, *held))
            found.emplace_back(*held, st.integer(1));
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return CanonicalOrder{}(a.first, b.first); });
    for (const auto &[held, mark] : found)
        later.ops.push_back(held);
    // The list is sorted, so this is where the earliest of the later ops began its changes.
    if (!found.empty())
        later.undoMark = found.front().second;
    return later;
}

// Only the journal entries go. The SyncIdMap rows stay, and keptId needs them to give a row its
// old local ID when the op is replayed.
void SyncJournal::forget(Database &db, const std::vector<OpRecord> &ops)
{
    for (const OpRecord &op : ops)
        db.run(QStringLiteral("DELETE FROM SyncOp WHERE theDevice = ? AND theSeq = ?"), op.id.device.toBytes(), qint64(op.id.seq));
}

std::optional<OpRecord> SyncJournal::tip(Database &db, const Gid &book)
{
    Statement st = db.kept(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theBook = ? "
                                             "ORDER BY theHlc DESC, theDevice DESC, theSeq DESC LIMIT 1"));
    st.bind(1, book.toBytes());
    if (!st.next())
        return std::nullopt;
    return OpRecord::decode(st.bytes(0));
}

// Builds each GID from the op id and an ordinal, so numbering the same op again over the same rows
// in the same order yields the same GIDs. Returns the rows with the local IDs they ended up with.
std::vector<SyncJournal::RowRef> SyncJournal::numberRows(Database &db, const OpId &op, HlcStamp hlc,
                                                         const std::vector<RowRef> &rows, Numbering numbering)
{
    std::vector<RowRef> placedRows;
    const QByteArray version = op.toBytes();
    const QStringList tables = replicatedTables();
    QHash<QString, qint64> perTable;
    QSet<quint32> taken;
    for (const RowRef &row : rows) {
        Schema::requireColumn(row.table, QStringLiteral("GID"));
        const int slot = int(tables.indexOf(row.table));
        quint32 ordinal = 0;
        const QString nameColumn = nameColumnOf(row.table);
        if (numbering == Numbering::NamesByText && !nameColumn.isEmpty()) {
            // A name's GID comes from its text, so it is the same whichever other names the op
            // found already there when it ran; equal hashes take the next free place.
            const QString name = db.scalarText(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(nameColumn, row.table), row.id);
            qint64 n = nameSlot(name);
            // Two names that both hash to slot 40 get 40 and 41 in row order; past the last slot
            // the search wraps to 0.
            while (taken.contains(SyncJournal::ordinal(slot, n)))
                n = (n + 1) % MaxRowsPerTable;
            ordinal = SyncJournal::ordinal(slot, n);
        } else {
            // Counts from 0 within each table, so revive can work out the GID of the first row
            // created.
            ordinal = SyncJournal::ordinal(slot, perTable[row.table]++);
        }
        taken.insert(ordinal);
        const QByteArray gid = Gid(op, ordinal).toBytes();
        // The row may move back to an earlier ID here, so everything below uses placed and not
        // row.
        const RowRef placed{row.table, keptId(db, gid, row, rows)};
        if (placed.table == QLatin1String("UList"))
            db.run(QStringLiteral("UPDATE UList SET GID = ?, theVer = ?, theSeq = ? WHERE ID = ?"), gid, version,
                   logOrderKey(hlc.packed, version, ordinal), placed.id);
        else
            db.run(QStringLiteral("UPDATE %1 SET GID = ?, theVer = ? WHERE ID = ?").arg(placed.table), gid, version, placed.id);
        db.run(QStringLiteral("INSERT OR REPLACE INTO SyncIdMap (theGID, theTable, ID) VALUES (?, ?, ?)"), gid,
               placed.table, placed.id);
        placedRows.push_back(placed);
    }
    return placedRows;
}

// Depends on the text alone. Another folding or hash would give the same names other GIDs than the
// ones already stored.
qint64 SyncJournal::nameSlot(const QString &name)
{
    // Names are one name whatever the case of their ASCII letters.
    QString folded = name;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    const QByteArray digest = QCryptographicHash::hash(folded.toUtf8(), QCryptographicHash::Sha256);
    // The first three digest bytes as one 24-bit number, high byte first: 01 02 03 gives 66051.
    // The remainder brings it into the range ordinal accepts.
    const quint32 head = (quint32(quint8(digest[0])) << 16) | (quint32(quint8(digest[1])) << 8) | quint8(digest[2]);
    return qint64(head % quint32(MaxRowsPerTable));
}

SyncJournal::BookState SyncJournal::enable(Database &db, const QString &book, const DeviceId &device,
                                           const WallClock &wall, const QString &today)
{
    Transaction tx(db);
    // synced reads a single SyncBook row, so a second one must not come about.
    if (db.scalarInt(QStringLiteral("SELECT 1 FROM SyncBook")))
        throw std::logic_error("a book of this database syncs already");
    std::vector<RowRef> rows;
    for (const QString &table : replicatedTables()) {
        Statement st = db.kept(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? ORDER BY ID").arg(table));
        st.bind(1, book);
        while (st.next())
            rows.push_back({table, st.integer(0)});
    }
    if (rows.empty() || rows.front().table != QLatin1String("SBook"))
        throw std::logic_error("no such book");

    HybridClock clock(wall);
    BookState state{.book = book, .gid = {}, .device = device, .lastSeq = 0, .hlc = {}};
    // Genesis op k numbers the k-th run of MaxRowsPerTable rows of each table.
    std::vector<std::vector<RowRef>> chunks;
    {
        QHash<QString, qint64> seen;
        for (const RowRef &r : rows) {
            // With M for MaxRowsPerTable and rows counted from 0, row M of a table is the first of
            // its rows in chunk 1. Tables count separately, so chunk 0 holds the start of every
            // table that has rows.
            const size_t k = size_t(seen[r.table]++ / MaxRowsPerTable);
            if (chunks.size() <= k)
                chunks.resize(k + 1);
            chunks[k].push_back(r);
        }
    }
    for (size_t k = 0; k < chunks.size(); ++k) {
        OpRecord op;
        op.id = {.device = device, .seq = state.lastSeq + 1};
        op.hlc = clock.tick();
        if (state.lastSeq > 0)
            op.deps[device] = state.lastSeq;
        // Ordinal 0 is slot 0, row 0, the GID numberRows gives the SBook row when that table has
        // slot 0. It is set before the first op is stored, since each op names its book.
        if (k == 0)
            state.gid = Gid(op.id, 0); // the book's own row comes first
        op.book = state.gid;
        op.kind = QStringLiteral("genesis");
        op.today = today;
        const std::vector<RowRef> &chunk = chunks[k];
        QCborArray counts;
        for (const QString &table : replicatedTables()) {
            const auto n = std::count_if(chunk.begin(), chunk.end(), [&](const RowRef &r) { return r.table == table; });
            if (n)
                counts.append(QCborArray{table, qint64(n)});
        }
        op.args.insert(QStringLiteral("rows"), counts);
        numberRows(db, op.id, op.hlc, chunk, Numbering::InOrder);
        // SyncBook has no row yet, so the clock update in store matches nothing; the insert after
        // the loop writes the final values. Mark 0 is given outright, as SyncUndo::install runs
        // only at the end.
        store(db, op, Applied, 0);
        state.lastSeq = op.id.seq;
        state.hlc = op.hlc;
    }
    db.run(QStringLiteral("INSERT INTO SyncBook (BName, theGID, theDevice, theLastSeq, theHlc) VALUES (?, ?, ?, ?, ?)"),
           book, state.gid.toBytes(), device.toBytes(), qint64(state.lastSeq), qint64(state.hlc.packed));
    db.touch(QStringLiteral("SyncBook"));
    // Taken after numbering, so the rows already have their GIDs. It is kept under sequence 1, the
    // id of the first genesis op.
    GenesisSnapshot::keep(db, state.gid, OpId{.device = device, .seq = 1}.toBytes(), GenesisSnapshot::take(db, book));
    SyncUndo::install(db);
    tx.commit();
    return state;
}

// Records a local change whose rows are already in the tables. state is updated in place, so
// another append with it gets the next sequence number.
OpRecord SyncJournal::append(Database &db, BookState &state, OpRecord op, const std::function<QCborMap()> &args,
                             const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                             const WallClock &wall, qint64 undoMark)
{
    HybridClock clock(wall, state.hlc);
    op.id = {.device = state.device, .seq = state.lastSeq + 1};
    op.hlc = clock.tick();
    // Read before store, so the op does not list itself among its dependencies.
    op.deps = seenSeqs(db, state.gid);
    op.book = state.gid;
    numberRows(db, op.id, op.hlc, created, Numbering::NamesByText);
    for (const RowRef &row : edited) {
        Schema::requireColumn(row.table, QStringLiteral("theVer"));
        db.run(QStringLiteral("UPDATE %1 SET theVer = ? WHERE ID = ?").arg(row.table), op.id.toBytes(), row.id);
    }
    // Called only now because the arguments may name created rows by GID, which they have since
    // numberRows.
    op.args = args();
    store(db, op, Applied, undoMark);
    state.lastSeq = op.id.seq;
    state.hlc = op.hlc;
    saveState(db, state);
    return op;
}

// The counterpart of append for an op that already has its id, clock and arguments. The same id
// and the same numbering give the rows the GIDs they had at the origin.
std::vector<SyncJournal::RowRef> SyncJournal::replayed(Database &db, BookState &state, const OpRecord &op,
                                                       const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                                                       const QString &opState, qint64 undoMark)
{
    const std::vector<RowRef> placed = numberRows(db, op.id, op.hlc, created, Numbering::NamesByText);
    for (const RowRef &row : edited) {
        Schema::requireColumn(row.table, QStringLiteral("theVer"));
        db.run(QStringLiteral("UPDATE %1 SET theVer = ? WHERE ID = ?").arg(row.table), op.id.toBytes(), row.id);
    }
    store(db, op, opState, undoMark);
    // With lastSeq 4 and this device's own op 7 replayed, lastSeq becomes 7 and the next local op
    // is 8, so no id is used twice.
    if (op.id.device == state.device)
        state.lastSeq = std::max(state.lastSeq, op.id.seq);
    state.hlc = std::max(state.hlc, op.hlc);
    saveState(db, state);
    return placed;
}

// Gives the first row the op created in table the GID of the deleted row it stands for. It must
// run after numberRows, because it finds the row by the GID minted there for row 0 of the table's
// slot.
void SyncJournal::revive(Database &db, const OpId &op, const QString &table, const Gid &gid,
                         const std::vector<RowRef> &created)
{
    const QByteArray minted = Gid(op, ordinal(int(replicatedTables().indexOf(table)), 0)).toBytes();
    const auto id = db.scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE GID = ?").arg(table), minted);
    if (!id)
        throw std::logic_error("a revived row was not created");
    // Otherwise two GIDs would map to the one local row.
    db.run(QStringLiteral("DELETE FROM SyncIdMap WHERE theGID = ?"), minted);
    db.run(QStringLiteral("UPDATE %1 SET GID = NULL WHERE ID = ?").arg(table), *id);
    // The map still holds the local ID of the old GID, so the row moves back to it when it is free
    // and the op's own references follow.
    const qint64 placed = keptId(db, gid.toBytes(), {table, *id}, created);
    db.run(QStringLiteral("UPDATE %1 SET GID = ? WHERE ID = ?").arg(table), gid.toBytes(), placed);
    db.run(QStringLiteral("INSERT OR REPLACE INTO SyncIdMap (theGID, theTable, ID) VALUES (?, ?, ?)"), gid.toBytes(), table,
           placed);
}

void SyncJournal::keep(Database &db, const OpRecord &op, const QString &opState)
{
    // No rows are numbered or stamped; -1 makes store take the current undo mark.
    store(db, op, opState, -1);
}

void SyncJournal::note(Database &db, const OpId &op, const std::optional<OpId> &lost, const QString &why)
{
    // An update only, so the op must be stored first. QByteArray("") is empty but not null.
    db.run(QStringLiteral("UPDATE SyncOp SET theLost = ?, theNote = ? WHERE theDevice = ? AND theSeq = ?"),
           lost ? lost->toBytes() : QByteArray(""), why, op.device.toBytes(), qint64(op.seq));
}

bool SyncJournal::has(Database &db, const OpId &id)
{
    return db.scalarInt(QStringLiteral("SELECT 1 FROM SyncOp WHERE theDevice = ? AND theSeq = ?"), id.device.toBytes(),
                        qint64(id.seq))
        .has_value();
}

std::vector<OpRecord> SyncJournal::ops(Database &db, const Gid &book)
{
    std::vector<OpRecord> all;
    Statement st = db.kept(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theBook = ?"));
    st.bind(1, book.toBytes());
    while (st.next()) {
        const auto op = OpRecord::decode(st.bytes(0));
        if (!op)
            throw std::runtime_error("a stored op is damaged");
        all.push_back(*op);
    }
    // The query sets no order, and a replay needs the ops in the canonical one.
    std::sort(all.begin(), all.end(), CanonicalOrder{});
    return all;
}

std::optional<Gid> SyncJournal::gidOf(Database &db, const QString &table, qint64 id)
{
    // An identifier cannot be bound as a parameter, so the table name goes into the SQL text and
    // is checked first.
    Schema::requireColumn(table, QStringLiteral("GID"));
    Statement st = db.kept(QStringLiteral("SELECT GID FROM %1 WHERE ID = ?").arg(table));
    st.bind(1, id);
    return st.next() ? Gid::fromBytes(st.bytes(0)) : std::nullopt;
}

std::optional<OpId> SyncJournal::versionOf(Database &db, const QString &table, qint64 id)
{
    Schema::requireColumn(table, QStringLiteral("theVer"));
    Statement st = db.kept(QStringLiteral("SELECT theVer FROM %1 WHERE ID = ?").arg(table));
    st.bind(1, id);
    // A missing row and a theVer that is no op id both give nothing.
    return st.next() ? OpId::fromBytes(st.bytes(0)) : std::nullopt;
}

} // namespace orvalo::sync
