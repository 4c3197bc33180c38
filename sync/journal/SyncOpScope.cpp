/*
 * Records one write use case as a sync op, or fits a replayed op's rows to that op's identity. The
 * constructor notes each table's row counter and the undo position, edited() collects the versions
 * the edits are based on, and finish() finds the new rows by comparing with those counters. All of
 * it hangs on m_state: without it, edited() and finish() return at once. The scope must therefore
 * exist before the use case's first insert, and edited() must read a row's version before finish()
 * restamps it.
 */
#include "sync/journal/SyncOpScope.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "sync/journal/EditBase.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncNames.h"
#include "sync/journal/SyncTables.h"
#include "sync/journal/SyncUndo.h"

namespace orvalo::sync {

// A replay that is reissuing leaves m_replay null, so finish() appends a fresh op for it as for a
// local edit.
SyncOpScope::SyncOpScope(TfrmDM &dm, const QString &kind)
    : m_dm(dm), m_replay(dm.replaying() && !dm.replaying()->reissuing() ? dm.replaying() : nullptr), m_kind(kind),
      m_state(SyncJournal::state(dm.db(), dm.book()))
{
    if (!m_state)
        return;
    Statement st = dm.db().kept(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    while (st.next())
        m_counters.insert(st.text(0), st.integer(1));
    m_undoMark = SyncUndo::mark(dm.db());
}

void SyncOpScope::edited(const QString &table, qint64 id)
{
    if (!m_state)
        return;
    const auto gid = SyncJournal::gidOf(m_dm.db(), table, id);
    const auto version = SyncJournal::versionOf(m_dm.db(), table, id);
    if (m_replay && gid) {
        const auto &base = m_replay->op().base;
        const auto seen = base.find(*gid);
        // A row missing from the op's base had no version when the op was made, so it matches only
        // a row that still has none.
        const bool same = seen == base.end() ? !version : version && *version == seen->second;
        if (!same && !m_replay->overBase())
            throw EditConflict(table, *gid, version);
        // Overwriting a row that moved on is allowed here, and the version that loses is kept for
        // the note finish() writes.
        if (!same && version)
            m_replay->setLost(*version);
    } else if (gid) {
        if (const EditBase *seen = m_dm.editBase())
            seen->check(table, id, *gid, version);
        // A row without a version gets no base entry, which a replay reads back as "had none".
        if (version)
            m_base[*gid] = *version;
    }
    m_edited.push_back({table, id});
}

QCborArray SyncOpScope::nameRef(const QString &table, const QString &column, const QString &text)
{
    // Names cannot be bound as SQL parameters, so the pair is checked before it becomes part of
    // the statement.
    Schema::requireColumn(table, column);
    Statement st = m_dm.db().kept(QStringLiteral("SELECT GID FROM %1 WHERE BName = ? AND %2 = ? ORDER BY ID LIMIT 1")
                                         .arg(table, column));
    st.bindAll(m_dm.book(), text);
    const auto gid = st.next() ? Gid::fromBytes(st.bytes(0)) : std::nullopt;
    return QCborArray{gid ? QCborValue(gid->toBytes()) : QCborValue(nullptr), text};
}

QCborValue SyncOpScope::rowRef(const QString &table, qint64 id)
{
    const auto gid = SyncJournal::gidOf(m_dm.db(), table, id);
    return gid ? QCborValue(gid->toBytes()) : QCborValue(nullptr);
}

void SyncOpScope::finish(const std::function<QCborMap()> &args)
{
    if (!m_state)
        return;
    Database &db = m_dm.db();
    std::vector<SyncJournal::RowRef> created;
    for (const QString &table : replicatedTables()) {
        // With a counter of 41 at the start, rows 42 and up are new; a table that had no counter
        // yet counts from 0.
        Statement st = db.kept(QStringLiteral("SELECT ID FROM %1 WHERE ID > ? AND BName = ? ORDER BY ID").arg(table));
        st.bindAll(m_counters.value(table, 0), m_dm.book());
        while (st.next())
            created.push_back({table, st.integer(0)});
    }
    if (m_replay) {
        const auto &revived = m_replay->revived();
        if (m_replay->op().kind != m_kind && !revived)
            throw std::invalid_argument("an op replayed through another kind's use case");
        // Fixed before the rows are stamped: an op that ran over a changed base or brought a row
        // back is stored as won, others as applied.
        const bool won = m_replay->overBase() || revived;
        const auto placed = SyncJournal::replayed(db, *m_state, m_replay->op(), created, m_edited,
                              won ? QStringLiteral("won") : QStringLiteral("applied"), m_undoMark);
        if (revived)
            SyncJournal::revive(db, m_replay->op().id, revived->first, revived->second, placed);
        // One note per op: a lost version takes precedence over the remark about a revived row.
        if (const auto &lost = m_replay->lost())
            SyncJournal::note(db, m_replay->op().id, *lost, QString());
        else if (revived)
            SyncJournal::note(db, m_replay->op().id, std::nullopt, QStringLiteral("deleted meanwhile"));
        aliasFoundNames(db, m_dm.book(), m_replay->op().id, m_replay->op().args);
        m_replay->markStored();
        return;
    }
    OpRecord op;
    op.kind = m_kind;
    op.today = m_dm.values().TodayText;
    op.base = m_base;
    SyncJournal::append(db, *m_state, op, args, created, m_edited, m_dm.values().wallClock, m_undoMark);
}

} // namespace orvalo::sync
