/*
 * Puts a TfrmDM into the state one op expects, restores it afterwards, and reads the op's
 * arguments with checks. The constructor swaps in the op's book and date and attaches the context;
 * the destructor undoes this. In between, the use case takes its arguments through the typed
 * getters and turns GIDs into current names and local rows, which may bring a deleted name back.
 */
#include "sync/journal/ReplayContext.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncNames.h"
#include "sync/journal/Tombstones.h"

namespace orvalo::sync {

namespace {

// An explicit null passes this check and is refused by the type check of the getter that called.
QCborValue required(const QCborMap &args, const char *key)
{
    const QCborValue v = args.value(QLatin1String(key));
    if (v.isUndefined())
        throw std::invalid_argument(std::string("op argument missing: ") + key);
    return v;
}

} // namespace

// The context holds op by reference, so the op must outlive it. The book lookup comes before any
// change to dm: when it throws, the destructor does not run and nothing would restore the values.
ReplayContext::ReplayContext(TfrmDM &dm, const OpRecord &op)
    : m_dm(dm), m_op(op), m_savedBook(dm.values().CurrentBook), m_savedToday(dm.values().TodayText)
{
    const auto book = bookName(dm.db(), op.book);
    if (!book)
        throw RowMissing(QStringLiteral("SBook"));
    m_wasOpen = m_savedBook == *book;
    dm.values().CurrentBook = *book;
    dm.values().TodayText = op.today;
    dm.attachReplay(this);
}

ReplayContext::~ReplayContext()
{
    m_dm.attachReplay(nullptr);
    // The synced book stays open under the name the op may have given it.
    const auto renamed = m_wasOpen ? bookName(m_dm.db(), m_op.book) : std::nullopt;
    // When the synced book was not the open one, or has no name here any more, renamed is empty
    // and the saved name returns.
    m_dm.values().CurrentBook = renamed.value_or(m_savedBook);
    m_dm.values().TodayText = m_savedToday;
}

QString ReplayContext::text(const char *key) const
{
    const QCborValue v = required(m_op.args, key);
    if (!v.isString())
        throw std::invalid_argument(std::string("op argument not text: ") + key);
    return v.toString();
}

qint64 ReplayContext::integer(const char *key) const
{
    const QCborValue v = required(m_op.args, key);
    if (!v.isInteger())
        throw std::invalid_argument(std::string("op argument not an integer: ") + key);
    return v.toInteger();
}

bool ReplayContext::flag(const char *key) const
{
    const QCborValue v = required(m_op.args, key);
    if (!v.isBool())
        throw std::invalid_argument(std::string("op argument not a flag: ") + key);
    return v.toBool();
}

QCborArray ReplayContext::list(const char *key) const
{
    const QCborValue v = required(m_op.args, key);
    if (!v.isArray())
        throw std::invalid_argument(std::string("op argument not a list: ") + key);
    return v.toArray();
}

QCborMap ReplayContext::map(const char *key) const
{
    const QCborValue v = required(m_op.args, key);
    if (!v.isMap())
        throw std::invalid_argument(std::string("op argument not a map: ") + key);
    return v.toMap();
}

// Tries the GID first, so a name typed as A and since renamed to B gives B. A null GID, or one
// whose row is gone and cannot be revived, falls through to the typed text.
QString ReplayContext::name(const QCborValue &ref) const
{
    const QCborArray pair = ref.toArray();
    if (pair.size() != 2 || !pair.at(1).isString())
        throw std::invalid_argument("op name reference malformed");
    if (const auto gid = Gid::fromBytes(pair.at(0).toByteArray())) {
        if (const auto current = currentName(m_dm.db(), *gid))
            return *current;
        // Deleted meanwhile elsewhere and named by an op that sorts after the delete: it comes back.
        if (Tombstones::revive(m_dm.db(), *gid))
            if (const auto current = currentName(m_dm.db(), *gid))
                return *current;
    }
    return pair.at(1).toString();
}

qint64 ReplayContext::row(const QString &table, const QCborValue &gid) const
{
    const auto g = Gid::fromBytes(gid.toByteArray());
    if (!g)
        throw RowMissing(table);
    const auto id = localRow(m_dm.db(), table, *g);
    if (!id)
        throw RowMissing(table);
    return *id;
}

} // namespace orvalo::sync

namespace orvalo::sync {

bool ReplayContext::deletedMeanwhile(const QString &table, const char *key) const
{
    const auto gid = Gid::fromBytes(m_op.args.value(QLatin1String(key)).toByteArray());
    // A GID that does not decode counts as not deleted, and so does a row that is still here.
    if (!gid || localRow(m_dm.db(), table, *gid))
        return false;
    // The op that made the row took effect here (so it made the row) and the row is gone: deleted
    // since. Where that op was refused the row never was, whatever this computer saw earlier.
    const QString made = SyncJournal::stateOf(m_dm.db(), gid->op());
    return made == QLatin1String("applied") || made == QLatin1String("won");
}

// Only notes the table and GID; no row is touched until the use case creates one.
void ReplayContext::reviveAs(const QString &table, const char *key)
{
    const auto gid = Gid::fromBytes(m_op.args.value(QLatin1String(key)).toByteArray());
    if (!gid)
        throw RowMissing(table);
    m_revived = std::make_pair(table, *gid);
}

} // namespace orvalo::sync
