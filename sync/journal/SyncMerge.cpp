#include "sync/journal/SyncMerge.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/OpKinds.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncNames.h"
#include "sync/journal/SyncTables.h"
#include "sync/journal/SyncUndo.h"

#include <QElapsedTimer>
#include <algorithm>
#include <map>

namespace orvalo::sync {

namespace {

const QString Genesis = QStringLiteral("genesis");

bool isModify(const QString &kind)
{
    return kind.endsWith(QLatin1String(".modify")) || kind.endsWith(QLatin1String(".rename"));
}

// Runs the op's use case; EditConflict and refusals leave through the caller's savepoint.
void run(TfrmDM &dm, const OpRecord &op, bool overBase)
{
    const Applier apply = applierFor(op.kind);
    if (!apply)
        throw std::invalid_argument("an op of a kind this program does not know");
    ReplayContext ctx(dm, op);
    ctx.setOverBase(overBase);
    apply(ctx);
    if (!ctx.stored()) {
        // The use case had nothing to do (its row already gone): the op is here, applied, and moves the clock.
        auto state = SyncJournal::synced(dm.db());
        SyncJournal::replayed(dm.db(), *state, op, {}, {}, QLatin1String(OpState::Applied));
    }
}

QString attempt(TfrmDM &dm, const OpRecord &op, bool overBase)
{
    Transaction sp(dm.db());
    run(dm, op, overBase);
    sp.commit();
    return SyncJournal::stateOf(dm.db(), op.id);
}

} // namespace

QString SyncMerge::applyOne(TfrmDM &dm, const OpRecord &op)
{
    if (op.kind == Genesis) {
        SyncJournal::keep(dm.db(), op, QLatin1String(OpState::Applied));
        return QLatin1String(OpState::Applied);
    }
    try {
        return attempt(dm, op, false);
    } catch (const EditConflict &conflict) {
        // The row changed since the op's origin saw it. A later whole version wins; a stale delete or
        // any other edit is skipped, kept in its op and listed with the op that moved the row on.
        if (isModify(op.kind)) {
            try {
                return attempt(dm, op, true);
            } catch (const std::exception &) {
            }
        }
        SyncJournal::keep(dm.db(), op, QLatin1String(OpState::Skipped));
        SyncJournal::note(dm.db(), op.id, conflict.current, QStringLiteral("changed meanwhile"));
        return QLatin1String(OpState::Skipped);
    } catch (const std::exception &refusal) {
        SyncJournal::keep(dm.db(), op, QLatin1String(OpState::Refused));
        SyncJournal::note(dm.db(), op.id, std::nullopt, QString::fromUtf8(refusal.what()));
        return QLatin1String(OpState::Refused);
    }
}

void SyncMerge::join(TfrmDM &dm, const QByteArray &snapshot, const Gid &book, const DeviceId &device,
                     const QByteArray &genesisSnapshot)
{
    Database &db = dm.db();
    Transaction tx(db);
    if (db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncBook")).value_or(0))
        throw std::logic_error("a book of this database syncs already");
    GenesisSnapshot::load(db, snapshot);
    const auto name = bookName(db, book);
    if (!name)
        throw std::runtime_error("the snapshot holds no such book");
    if (db.scalarInt(QStringLiteral("SELECT count(*) FROM SBook WHERE BName = ?"), *name).value_or(0) != 1)
        throw std::runtime_error("a book of that name is here already");
    db.run(QStringLiteral("INSERT INTO SyncBook (BName, theGID, theDevice, theLastSeq, theHlc) VALUES (?, ?, ?, 0, 0)"),
           *name, book.toBytes(), device.toBytes());
    GenesisSnapshot::keep(db, book, book.op().toBytes(), genesisSnapshot.isEmpty() ? snapshot : genesisSnapshot);
    SyncUndo::install(db);
    db.touch(QStringLiteral("SyncBook"));
    tx.commit();
}

void SyncMerge::rebuild(TfrmDM &dm, const std::vector<OpRecord> &ops)
{
    Database &db = dm.db();
    auto state = SyncJournal::synced(db);
    if (!state)
        throw std::logic_error("no book of this database syncs");
    const QByteArray snapshot = GenesisSnapshot::of(db, state->gid);
    const QString current = bookName(db, state->gid).value_or(state->book);
    Transaction tx(db);
    // The book's rows go, unrecorded by the before-images, which start again from here; their
    // delete triggers count the aggregates down, and what is left of the book's derived rows goes
    // too. SyncIdMap stays, so the rows replay under their old IDs.
    db.exec(QStringLiteral("UPDATE SyncBook SET theUndoing = 1"));
    Schema::deleteBookAggregates(db, current);
    db.run(QStringLiteral("DELETE FROM UTotals WHERE theBook = ?"), current);
    QStringList tables = replicatedTables();
    std::reverse(tables.begin(), tables.end());
    for (const QString &table : tables)
        db.run(QStringLiteral("DELETE FROM %1 WHERE BName = ?").arg(table), current);
    Schema::deleteBookAggregates(db, current);
    db.run(QStringLiteral("DELETE FROM UTotals WHERE theBook = ?"), current);
    db.run(QStringLiteral("DELETE FROM SyncOp WHERE theBook = ?"), state->gid.toBytes());
    GenesisSnapshot::load(db, snapshot);
    const QString genesisName = bookName(db, state->gid).value_or(current);
    db.run(QStringLiteral("UPDATE SyncBook SET BName = ?"), genesisName);
    SyncUndo::forgetAll(db);
    forgetAliases(db, {});
    db.exec(QStringLiteral("UPDATE SyncBook SET theUndoing = 0"));
    for (const OpRecord &op : ops)
        applyOne(dm, op);
    tx.commit();
}

SyncMerge::Result SyncMerge::merge(TfrmDM &dm, std::vector<OpRecord> ops, std::chrono::milliseconds slice)
{
    Database &db = dm.db();
    Result result;
    auto state = SyncJournal::synced(db);
    if (!state)
        throw std::logic_error("no book of this database syncs");
    Transaction tx(db);
    std::sort(ops.begin(), ops.end(), [](const OpRecord &a, const OpRecord &b) {
        return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.seq < b.id.seq;
    });
    // Admission: per device, only the run that continues what is here.
    std::map<DeviceId, quint64> held = SyncJournal::heldSeqs(db, state->gid);
    std::vector<OpRecord> fresh;
    for (const OpRecord &op : ops) {
        if (op.book != state->gid || SyncJournal::has(db, op.id))
            continue;
        quint64 &last = held[op.id.device];
        if (op.id.seq == last) // the same op twice in one delivery
            continue;
        if (op.id.seq != last + 1) {
            ++result.waiting;
            continue;
        }
        last = op.id.seq;
        fresh.push_back(op);
    }
    result.received = int(fresh.size());
    if (fresh.empty()) {
        tx.commit();
        return result;
    }
    std::sort(fresh.begin(), fresh.end(), CanonicalOrder{});
    const std::optional<OpRecord> tip = SyncJournal::tip(db, state->gid);
    auto count = [&](const QString &st) {
        if (st == QLatin1String(OpState::Refused) || st == QLatin1String(OpState::Skipped))
            ++result.refused;
        else
            ++result.applied;
    };
    if (!tip || CanonicalOrder{}(*tip, fresh.front())) {
        QElapsedTimer clock;
        clock.start();
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            count(applyOne(dm, fresh[i]));
            if (slice.count() > 0 && clock.elapsed() >= slice.count()) {
                // Each prefix in canonical order is a book one device could have reached.
                result.left = int(fresh.size() - i - 1);
                break;
            }
        }
    } else if (const auto later = SyncJournal::sortingAfter(db, state->gid, fresh.front());
               !later.ops.empty() && SyncUndo::rewind(db, later.undoMark)) {
        // Back to where the earliest new op belongs, then everything from there in order.
        SyncJournal::forget(db, later.ops);
        std::vector<OpId> taken;
        for (const OpRecord &op : later.ops)
            taken.push_back(op.id);
        forgetAliases(db, taken);
        std::vector<OpRecord> suffix = later.ops;
        suffix.insert(suffix.end(), fresh.begin(), fresh.end());
        std::sort(suffix.begin(), suffix.end(), CanonicalOrder{});
        for (const OpRecord &op : suffix)
            applyOne(dm, op);
        result.rewound = int(later.ops.size());
        for (const OpRecord &op : fresh)
            count(SyncJournal::stateOf(db, op.id));
    } else {
        std::vector<OpRecord> all = SyncJournal::ops(db, state->gid);
        all.insert(all.end(), fresh.begin(), fresh.end());
        std::sort(all.begin(), all.end(), CanonicalOrder{});
        rebuild(dm, all);
        result.rebuilt = true;
        for (const OpRecord &op : fresh)
            count(SyncJournal::stateOf(db, op.id));
    }
    tx.commit();
    return result;
}

} // namespace orvalo::sync
