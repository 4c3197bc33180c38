#include "sync/journal/SyncJournal.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/SyncTables.h"
#include "sync/logic/HybridClock.h"

#include <QCborArray>
#include <algorithm>
#include <stdexcept>

namespace orvalo::sync {

namespace {

const QString Applied = QStringLiteral("applied");

std::map<DeviceId, quint64> seenSeqs(Database &db, const Gid &book)
{
    std::map<DeviceId, quint64> seen;
    Statement st = db.prepare(QStringLiteral("SELECT theDevice, max(theSeq) FROM SyncOp WHERE theBook = ? GROUP BY theDevice"));
    st.bind(1, book.toBytes());
    while (st.next())
        if (const auto device = DeviceId::fromBytes(st.bytes(0)))
            seen[*device] = quint64(st.integer(1));
    return seen;
}

void store(Database &db, const OpRecord &op)
{
    db.run(QStringLiteral("INSERT INTO SyncOp (theDevice, theSeq, theHlc, theBook, theKind, theState, theRecord) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           op.id.device.toBytes(), qint64(op.id.seq), qint64(op.hlc.packed), op.book.toBytes(), op.kind, Applied,
           op.encode());
    db.touch(QStringLiteral("SyncOp"));
}

void saveState(Database &db, const SyncJournal::BookState &state)
{
    db.run(QStringLiteral("UPDATE SyncBook SET theLastSeq = ?, theHlc = ? WHERE BName = ?"), qint64(state.lastSeq),
           qint64(state.hlc.packed), state.book);
}

} // namespace

std::optional<SyncJournal::BookState> SyncJournal::state(Database &db, const QString &book)
{
    Statement st = db.prepare(QStringLiteral("SELECT theGID, theDevice, theLastSeq, theHlc FROM SyncBook WHERE BName = ?"));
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

void SyncJournal::numberRows(Database &db, const OpId &op, HlcStamp hlc, const std::vector<RowRef> &rows)
{
    const QByteArray version = op.toBytes();
    quint32 ordinal = 0;
    for (const RowRef &row : rows) {
        Schema::requireColumn(row.table, QStringLiteral("GID"));
        const QByteArray gid = Gid(op, ordinal).toBytes();
        if (row.table == QLatin1String("UList"))
            db.run(QStringLiteral("UPDATE UList SET GID = ?, theVer = ?, theSeq = ? WHERE ID = ?"), gid, version,
                   logOrderKey(hlc.packed, version, ordinal), row.id);
        else
            db.run(QStringLiteral("UPDATE %1 SET GID = ?, theVer = ? WHERE ID = ?").arg(row.table), gid, version, row.id);
        db.run(QStringLiteral("INSERT INTO SyncIdMap (theGID, theTable, ID) VALUES (?, ?, ?)"), gid, row.table, row.id);
        ++ordinal;
    }
}

SyncJournal::BookState SyncJournal::enable(Database &db, const QString &book, const DeviceId &device,
                                           const WallClock &wall, const QString &today)
{
    Transaction tx(db);
    if (db.scalarInt(QStringLiteral("SELECT 1 FROM SyncBook")))
        throw std::logic_error("a book of this database syncs already");
    std::vector<RowRef> rows;
    for (const QString &table : replicatedTables()) {
        Statement st = db.prepare(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? ORDER BY ID").arg(table));
        st.bind(1, book);
        while (st.next())
            rows.push_back({table, st.integer(0)});
    }
    if (rows.empty() || rows.front().table != QLatin1String("SBook"))
        throw std::logic_error("no such book");

    HybridClock clock(wall);
    BookState state{.book = book, .gid = {}, .device = device, .lastSeq = 0, .hlc = {}};
    // One genesis op numbers at most as many rows as an op has ordinals.
    const size_t perOp = size_t(Gid::MaxOrdinal) + 1;
    for (size_t first = 0; first < rows.size(); first += perOp) {
        OpRecord op;
        op.id = {.device = device, .seq = state.lastSeq + 1};
        op.hlc = clock.tick();
        if (state.lastSeq > 0)
            op.deps[device] = state.lastSeq;
        if (first == 0)
            state.gid = Gid(op.id, 0); // the book's own row comes first
        op.book = state.gid;
        op.kind = QStringLiteral("genesis");
        op.today = today;
        const std::vector<RowRef> chunk(rows.begin() + qsizetype(first),
                                        rows.begin() + qsizetype(std::min(rows.size(), first + perOp)));
        QCborArray counts;
        for (const QString &table : replicatedTables()) {
            const auto n = std::count_if(chunk.begin(), chunk.end(), [&](const RowRef &r) { return r.table == table; });
            if (n)
                counts.append(QCborArray{table, qint64(n)});
        }
        op.args.insert(QStringLiteral("rows"), counts);
        numberRows(db, op.id, op.hlc, chunk);
        store(db, op);
        state.lastSeq = op.id.seq;
        state.hlc = op.hlc;
    }
    db.run(QStringLiteral("INSERT INTO SyncBook (BName, theGID, theDevice, theLastSeq, theHlc) VALUES (?, ?, ?, ?, ?)"),
           book, state.gid.toBytes(), device.toBytes(), qint64(state.lastSeq), qint64(state.hlc.packed));
    db.touch(QStringLiteral("SyncBook"));
    tx.commit();
    return state;
}

OpRecord SyncJournal::append(Database &db, BookState &state, OpRecord op, const std::function<QCborMap()> &args,
                             const std::vector<RowRef> &created, const std::vector<RowRef> &edited,
                             const WallClock &wall)
{
    HybridClock clock(wall, state.hlc);
    op.id = {.device = state.device, .seq = state.lastSeq + 1};
    op.hlc = clock.tick();
    op.deps = seenSeqs(db, state.gid);
    op.book = state.gid;
    numberRows(db, op.id, op.hlc, created);
    for (const RowRef &row : edited) {
        Schema::requireColumn(row.table, QStringLiteral("theVer"));
        db.run(QStringLiteral("UPDATE %1 SET theVer = ? WHERE ID = ?").arg(row.table), op.id.toBytes(), row.id);
    }
    op.args = args();
    store(db, op);
    state.lastSeq = op.id.seq;
    state.hlc = op.hlc;
    saveState(db, state);
    return op;
}

std::vector<OpRecord> SyncJournal::ops(Database &db, const Gid &book)
{
    std::vector<OpRecord> all;
    Statement st = db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theBook = ?"));
    st.bind(1, book.toBytes());
    while (st.next()) {
        const auto op = OpRecord::decode(st.bytes(0));
        if (!op)
            throw std::runtime_error("a stored op is damaged");
        all.push_back(*op);
    }
    std::sort(all.begin(), all.end(), CanonicalOrder{});
    return all;
}

std::optional<Gid> SyncJournal::gidOf(Database &db, const QString &table, qint64 id)
{
    Schema::requireColumn(table, QStringLiteral("GID"));
    Statement st = db.prepare(QStringLiteral("SELECT GID FROM %1 WHERE ID = ?").arg(table));
    st.bind(1, id);
    return st.next() ? Gid::fromBytes(st.bytes(0)) : std::nullopt;
}

std::optional<OpId> SyncJournal::versionOf(Database &db, const QString &table, qint64 id)
{
    Schema::requireColumn(table, QStringLiteral("theVer"));
    Statement st = db.prepare(QStringLiteral("SELECT theVer FROM %1 WHERE ID = ?").arg(table));
    st.bind(1, id);
    return st.next() ? OpId::fromBytes(st.bytes(0)) : std::nullopt;
}

} // namespace orvalo::sync
