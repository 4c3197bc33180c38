/*
 * Leads the GIDs cited by ops to the rows that stand for them here, even when an op found a name
 * already present instead of creating it. aliasFoundNames records such a GID in SyncAlias,
 * pointing at the GID of the row that holds the name. localRow and currentName go through resolved
 * first, so they follow the alias before they read a table. The aliases belong to the op that made
 * them and are dropped by forgetAliases when a rewind or rebuild takes ops back.
 */
#include "sync/journal/SyncNames.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"

#include <QCborArray>

namespace orvalo::sync {

// An empty result means the table has no name column; callers test for it before they build SQL
// with the column.
QString nameColumnOf(const QString &table)
{
    struct Named
    {
        const char *table, *column;
    };
    static constexpr Named All[] = {{"SBook", "BName"}, {"SAccount", "AName"}, {"SFamily", "FName"},
                                    {"InD", "IName"},   {"OutD", "OName"},     {"TD", "TName"},
                                    {"PD", "PName"}};
    for (const Named &n : All)
        if (table == QLatin1String(n.table))
            return QLatin1String(n.column);
    return {};
}

// Follows one alias only, which is enough because a target is read from the GID column of a row.
// Without a usable alias the GID comes back unchanged.
Gid resolved(Database &db, const Gid &gid)
{
    Statement st = db.kept(QStringLiteral("SELECT theTarget FROM SyncAlias WHERE theGID = ?"));
    st.bind(1, gid.toBytes());
    if (st.next())
        if (const auto target = Gid::fromBytes(st.bytes(0)))
            return *target;
    return gid;
}

namespace {

// Every [GID, text] pair in an op's arguments, at any depth.
void collectRefs(const QCborValue &v, std::vector<std::pair<Gid, QString>> &refs)
{
    if (v.isArray()) {
        const QCborArray a = v.toArray();
        // A pair is known by its shape alone. An array of two pairs also has size 2, but its first
        // element is an array, so it falls through to the loop and yields both.
        if (a.size() == 2 && a.at(0).isByteArray() && a.at(1).isString())
            if (const auto gid = Gid::fromBytes(a.at(0).toByteArray())) {
                refs.emplace_back(*gid, a.at(1).toString());
                return;
            }
        for (const QCborValue &e : a)
            collectRefs(e, refs);
    } else if (v.isMap()) {
        for (auto it = v.toMap().constBegin(); it != v.toMap().constEnd(); ++it)
            collectRefs(it.value(), refs);
    }
}

} // namespace

void aliasFoundNames(Database &db, const QString &book, const OpId &op, const QCborMap &args)
{
    std::vector<std::pair<Gid, QString>> refs;
    collectRefs(QCborValue(args), refs);
    const QStringList tables = replicatedTables();
    for (const auto &[gid, text] : refs) {
        // GIDs minted by other ops are not this op's to alias.
        if (gid.op() != op)
            continue;
        // The table's slot sits above the low 19 bits: ordinal 1048581 is 2 * 524288 + 5, so slot
        // 2, the third replicated table.
        const qsizetype slot = qsizetype(gid.ordinal() >> SyncJournal::RowBits);
        if (slot >= tables.size())
            continue;
        const QString table = tables[slot];
        const QString column = nameColumnOf(table);
        if (column.isEmpty() || localRow(db, table, gid))
            continue;
        // If several rows match, the lowest GID is taken, so the choice does not hang on local row
        // order.
        Statement st = db.kept(QStringLiteral("SELECT GID FROM %1 WHERE BName = ? AND %2 = ? AND GID IS NOT NULL ORDER BY GID LIMIT 1")
                                   .arg(table, column));
        st.bindAll(book, text);
        if (!st.next())
            continue;
        db.run(QStringLiteral("INSERT OR REPLACE INTO SyncAlias (theGID, theTarget, theOp) VALUES (?, ?, ?)"), gid.toBytes(),
               st.bytes(0), op.toBytes());
    }
}

// An empty list clears every alias, as rebuild wants; merge passes the ops it rewinds, which are
// never none there.
void forgetAliases(Database &db, const std::vector<OpId> &ops)
{
    if (ops.empty()) {
        db.exec(QStringLiteral("DELETE FROM SyncAlias"));
        return;
    }
    for (const OpId &op : ops)
        db.run(QStringLiteral("DELETE FROM SyncAlias WHERE theOp = ?"), op.toBytes());
}

std::optional<qint64> localRow(Database &db, const QString &table, const Gid &requested)
{
    Schema::requireColumn(table, QStringLiteral("GID"));
    const Gid gid = resolved(db, requested);
    Statement st = db.kept(QStringLiteral("SELECT ID FROM %1 WHERE GID = ?").arg(table));
    st.bind(1, gid.toBytes());
    return st.next() ? std::optional<qint64>(st.integer(0)) : std::nullopt;
}

// The GID does not tell its table to this lookup, so SyncIdMap supplies it. A mapped GID still
// gives nothing once its row is gone.
std::optional<QString> currentName(Database &db, const Gid &requested)
{
    const Gid gid = resolved(db, requested);
    Statement map = db.kept(QStringLiteral("SELECT theTable FROM SyncIdMap WHERE theGID = ?"));
    map.bind(1, gid.toBytes());
    if (!map.next())
        return std::nullopt;
    const QString table = map.text(0);
    const QString column = nameColumnOf(table);
    if (column.isEmpty())
        return std::nullopt;
    Statement st = db.kept(QStringLiteral("SELECT %1 FROM %2 WHERE GID = ?").arg(column, table));
    st.bind(1, gid.toBytes());
    return st.next() ? std::optional<QString>(st.text(0)) : std::nullopt;
}

// Reads the GID as given, without aliases.
std::optional<QString> bookName(Database &db, const Gid &book)
{
    Statement st = db.kept(QStringLiteral("SELECT BName FROM SBook WHERE GID = ?"));
    st.bind(1, book.toBytes());
    return st.next() ? std::optional<QString>(st.text(0)) : std::nullopt;
}

} // namespace orvalo::sync
