#pragma once

#include "sync/logic/OpRecord.h"

#include <QCborArray>
#include <QCborValue>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

// A row the user edited has moved on since the op's origin saw it: another device's op changed it.
struct EditConflict : std::runtime_error
{
    EditConflict(const QString &table, const Gid &row, const std::optional<OpId> &current)
        : std::runtime_error("edited meanwhile"), table(table), row(row), current(current)
    {
    }
    QString table;
    Gid row;
    std::optional<OpId> current; // the op whose version the row has now

};

// A row an op names by GID is not in this book (deleted, or never arrived).
struct RowMissing : std::runtime_error
{
    explicit RowMissing(const QString &table) : std::runtime_error("row not here"), table(table) {}
    QString table;
};

// One op being replayed through the use case that recorded it. While it lives, the book's TfrmDM
// answers with the op's book, its "today" and its clock, and the use case's SyncOpScope numbers and
// stores under the op's own identity instead of minting a new op.
class ReplayContext
{
public:
    ReplayContext(TfrmDM &dm, const OpRecord &op);
    ~ReplayContext();
    ReplayContext(const ReplayContext &) = delete;
    ReplayContext &operator=(const ReplayContext &) = delete;

    TfrmDM &dm() const { return m_dm; }
    const OpRecord &op() const { return m_op; }
    const QCborMap &args() const { return m_op.args; }

    // An argument of the op; a missing or mistyped one refuses the op (std::invalid_argument).
    QString text(const char *key) const;
    qint64 integer(const char *key) const;
    bool flag(const char *key) const;
    QCborArray list(const char *key) const;
    QCborMap map(const char *key) const;

    // A name as ops carry it, [GID or null, typed text]: the row's current text when that row is in
    // the book (a rename since travels with it), otherwise the text typed.
    QString name(const QCborValue &ref) const;
    QString name(const char *key) const { return name(m_op.args.value(QLatin1String(key))); }
    // The local ID of a row the op names by GID; RowMissing when it is not in the book.
    qint64 row(const QString &table, const QCborValue &gid) const;
    qint64 row(const QString &table, const char *key) const { return row(table, m_op.args.value(QLatin1String(key))); }

    // A row the op names by GID that an earlier op deleted: the GID was here, the row is gone.
    bool deletedMeanwhile(const QString &table, const char *key) const;
    // The op's use case creates the row again (a change wins over a concurrent delete): the first
    // row it creates of that table takes the GID the change named, and its old local ID.
    void reviveAs(const QString &table, const char *key);
    const std::optional<std::pair<QString, Gid>> &revived() const { return m_revived; }

    // Replays a later whole version over a concurrent edit: the scope does not check the base.
    void setOverBase(bool over) { m_overBase = over; }
    bool overBase() const { return m_overBase; }

    // The version a later whole version replaced (an op id), kept in the conflict list.
    void setLost(const OpId &version) { m_lost = version; }
    const std::optional<OpId> &lost() const { return m_lost; }

    // The op's use case runs again as a new op made here (a conflict resolved by applying it
    // again): its scope records a new op instead of storing this one.
    void setReissue(bool reissue) { m_reissue = reissue; }
    bool reissuing() const { return m_reissue; }

    // Set by the use case's scope once it stored the op.
    void markStored() { m_stored = true; }
    bool stored() const { return m_stored; }

private:
    TfrmDM &m_dm;
    const OpRecord &m_op;
    QString m_savedBook, m_savedToday;
    bool m_stored = false;
    bool m_wasOpen = false; // the synced book was the open one
    bool m_overBase = false;
    bool m_reissue = false;
    std::optional<OpId> m_lost;
    std::optional<std::pair<QString, Gid>> m_revived;
};

} // namespace orvalo::sync
