#pragma once

#include "sync/logic/OpId.h"

#include <QString>
#include <optional>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

class Gid;

// The version of a row as a window showed it when the user began to change it. While one is attached,
// saving that row is refused with EditConflict when another device's op changed it meanwhile, instead
// of overwriting that change unseen. A book that does not sync has no versions and is never refused.
class EditBase
{
public:
    // The row's version now; nothing when its book does not sync.
    static std::optional<OpId> versionNow(TfrmDM &dm, const QString &table, qint64 id);

    EditBase(TfrmDM &dm, const QString &table, qint64 id, const std::optional<OpId> &seen);
    ~EditBase();
    EditBase(const EditBase &) = delete;
    EditBase &operator=(const EditBase &) = delete;

    // For the row this base is of: throws EditConflict when its version is no longer the one seen.
    void check(const QString &table, qint64 id, const Gid &gid, const std::optional<OpId> &now) const;

private:
    TfrmDM &m_dm;
    QString m_table;
    qint64 m_id;
    std::optional<OpId> m_seen;
};

} // namespace orvalo::sync
