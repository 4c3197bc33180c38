/*
 * Lets a save be refused when the row has moved on: the constructor attaches this object to the
 * TfrmDM, check() compares versions, and the destructor detaches.
 */
#include "sync/journal/EditBase.h"

#include "core/TfrmDM.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"

namespace orvalo::sync {

std::optional<OpId> EditBase::versionNow(TfrmDM &dm, const QString &table, qint64 id)
{
    if (!SyncJournal::state(dm.db(), dm.book()))
        return std::nullopt;
    return SyncJournal::versionOf(dm.db(), table, id);
}

EditBase::EditBase(TfrmDM &dm, const QString &table, qint64 id, const std::optional<OpId> &seen)
    : m_dm(dm), m_table(table), m_id(id), m_seen(seen)
{
    m_dm.attachEditBase(this);
}

EditBase::~EditBase()
{
    m_dm.attachEditBase(nullptr);
}

void EditBase::check(const QString &table, qint64 id, const Gid &gid, const std::optional<OpId> &now) const
{
    // Other rows pass unchecked. An empty optional differs from any version, so nothing seen and a
    // version now also conflict.
    if (table == m_table && id == m_id && now != m_seen)
        throw EditConflict(table, gid, now);
}

} // namespace orvalo::sync
