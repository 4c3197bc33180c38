#pragma once

#include "sync/journal/SyncJournal.h"

#include <QCborArray>
#include <QCborMap>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

class ReplayContext;

// One write use case's op, recorded in the use case's own transaction. Made after the transaction
// opens; finish() before it commits. For a book that does not sync it does nothing at all. While an
// op is replayed (TfrmDM::replaying()) it records nothing new: the rows the use case creates and
// edits take the replayed op's identity, and an edited row whose version is not the op's base throws
// EditConflict.
class SyncOpScope
{
public:
    SyncOpScope(TfrmDM &dm, const QString &kind);

    bool active() const { return m_state.has_value(); }

    bool replaying() const { return m_replay != nullptr; }

    // The user edits this row: its version is the op's base, and the op becomes its version.
    void edited(const QString &table, qint64 id);
    // A name as an op carries it: its GID (null when it has none) and the text.
    QCborArray nameRef(const QString &table, const QString &column, const QString &text);
    // A row as an op carries it: its GID, or null.
    QCborValue rowRef(const QString &table, qint64 id);

    // Numbers the rows the use case created (those past the counters seen at the start), stamps the
    // edited rows and stores the op with the arguments read after the numbering.
    void finish(const std::function<QCborMap()> &args);

private:
    TfrmDM &m_dm;
    ReplayContext *m_replay = nullptr;
    QString m_kind;
    std::optional<SyncJournal::BookState> m_state;
    QHash<QString, qint64> m_counters;
    qint64 m_undoMark = 0;
    std::vector<SyncJournal::RowRef> m_edited;
    std::map<Gid, OpId> m_base;
};

} // namespace orvalo::sync
