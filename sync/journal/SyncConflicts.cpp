/*
 * Lists the ops that replay did not plainly apply and clears them one at a time. Resolving looks
 * the op up in that list, runs the chosen version through its use case again where the choice asks
 * for it, and then marks the entry. The mark is itself recorded as an op, so replaying that op
 * repeats it through the same function. Both steps share one transaction, so a new version and its
 * mark are stored together.
 */
#include "sync/journal/SyncConflicts.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "sync/journal/OpKinds.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncOpScope.h"

#include <stdexcept>

namespace orvalo::sync {

namespace {

// In the order of the Choice enum, because wordOf and choiceNamed convert by index. The words are
// stored in op arguments, so changing one would make choiceNamed reject ops recorded earlier.
const QString Choices[] = {QStringLiteral("keep"), QStringLiteral("other"), QStringLiteral("again")};

QString wordOf(SyncConflicts::Choice c)
{
    return Choices[int(c)];
}

std::optional<OpRecord> stored(Database &db, const OpId &id)
{
    Statement st = db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theDevice = ? AND theSeq = ?"));
    st.bindAll(id.device.toBytes(), qint64(id.seq));
    return st.next() ? OpRecord::decode(st.bytes(0)) : std::nullopt;
}

// Marks the op resolved: the same use case at the origin and at replay.
void markResolved(TfrmDM &dm, const OpId &target, SyncConflicts::Choice choice)
{
    Transaction tx(dm.db());
    SyncOpScope op(dm, QLatin1String(SyncConflicts::Resolve));
    // Stores one byte, 1 for Keep, 2 for Other and 3 for Again, so even Keep leaves a non-empty
    // mark and drops out of the list.
    dm.db().run(QStringLiteral("UPDATE SyncOp SET theResolved = ? WHERE theDevice = ? AND theSeq = ?"),
                QByteArray(1, char(int(choice) + 1)), target.device.toBytes(), qint64(target.seq));
    op.finish([&] { return QCborMap{{QStringLiteral("op"), target.toBytes()}, {QStringLiteral("choice"), wordOf(choice)}}; });
    tx.commit();
}

} // namespace

std::optional<SyncConflicts::Choice> SyncConflicts::choiceNamed(const QString &word)
{
    for (int i = 0; i < 3; ++i)
        if (word == Choices[i])
            return Choice(i);
    return std::nullopt;
}

QList<SyncConflicts::Conflict> SyncConflicts::list(TfrmDM &dm)
{
    QList<Conflict> all;
    const auto state = SyncJournal::synced(dm.db());
    if (!state)
        return all;
    Statement st = dm.db().prepare(QStringLiteral(
        "SELECT theRecord, theState, theLost, theNote FROM SyncOp WHERE theBook = ? AND theState IN ('won', 'skipped', 'refused') "
        "AND length(theResolved) = 0 ORDER BY theHlc, theDevice, theSeq"));
    st.bind(1, state->gid.toBytes());
    while (st.next())
        if (const auto op = OpRecord::decode(st.bytes(0)))
            all.append({*op, st.text(1), OpId::fromBytes(st.bytes(2)), st.text(3)});
    return all;
}

std::optional<OpRecord> SyncConflicts::recordOf(TfrmDM &dm, const OpId &id)
{
    return stored(dm.db(), id);
}

void SyncConflicts::resolve(TfrmDM &dm, const OpId &id, Choice choice)
{
    const QList<Conflict> open = list(dm);
    const auto found = std::find_if(open.begin(), open.end(), [&](const Conflict &c) { return c.op.id == id; });
    if (found == open.end())
        throw std::invalid_argument("no such conflict");
    Transaction tx(dm.db());
    if (choice != Choice::Keep) {
        // The version to apply again: the one that lost to this op, or this op itself.
        std::optional<OpRecord> again;
        // Other fits only a won entry whose replaced version is known; Again fits only a skipped
        // or refused one. Every other pairing leaves again empty and throws below.
        if (choice == Choice::Other && found->state == QLatin1String("won") && found->lost)
            again = stored(dm.db(), *found->lost);
        else if (choice == Choice::Again && found->state != QLatin1String("won"))
            again = found->op;
        if (!again)
            throw std::invalid_argument("that choice does not fit this conflict");
        const Applier apply = applierFor(again->kind);
        if (!apply)
            throw std::invalid_argument("an op of a kind this program does not know");
        // Made as a new op here, with today's date and the rows' current versions.
        OpRecord now = *again;
        now.today = dm.values().TodayText;
        ReplayContext ctx(dm, now);
        ctx.setReissue(true);
        try {
            apply(ctx);
        } catch (const RowMissing &) {
            throw std::invalid_argument("that version cannot apply again: its row is gone");
        }
    }
    // Any ctx is gone by now and has detached itself from dm, so the resolution is recorded as an
    // op of its own and not under the replayed one.
    markResolved(dm, id, choice);
    tx.commit();
}

// Does not ask whether target is still listed: the update goes by op id, so a later resolution of
// the same op overwrites the byte.
void SyncConflicts::applyResolve(ReplayContext &op)
{
    const auto target = OpId::fromBytes(op.args().value(QStringLiteral("op")).toByteArray());
    const auto choice = choiceNamed(op.text("choice"));
    if (!target || !choice)
        throw std::invalid_argument("a conflict resolution malformed");
    markResolved(op.dm(), *target, *choice);
}

} // namespace orvalo::sync
