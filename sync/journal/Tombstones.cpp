#include "sync/journal/Tombstones.h"

#include "core/Database.h"
#include "masterdata/logic/AccountOps.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncNames.h"
#include "sync/logic/OpRecord.h"

#include <QCborArray>
#include <algorithm>
#include <iterator>

namespace orvalo::sync::Tombstones {

namespace {

// The rows whose deletes leave a tomb, and the kind of those deletes.
struct TombKind
{
    const char *table, *deleteKind;
};
constexpr TombKind Kinds[] = {{"SAccount", AccountOps::Delete}};

} // namespace

QCborMap of(Database &db, const QString &table, qint64 id)
{
    const QStringList columns = columnsOf(table).mid(1);
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns.join(u','), table));
    st.bind(1, id);
    QCborMap tomb;
    if (st.next())
        for (int i = 0; i < columns.size(); ++i)
            tomb.insert(columns[i], cellOf(st, i));
    return tomb;
}

bool revive(Database &db, const Gid &gid)
{
    const QString table = db.scalarText(QStringLiteral("SELECT theTable FROM SyncIdMap WHERE theGID = ?"), gid.toBytes());
    const auto kind = std::find_if(std::begin(Kinds), std::end(Kinds), [&](const TombKind &k) { return table == QLatin1String(k.table); });
    if (kind == std::end(Kinds) || localRow(db, table, gid))
        return false;
    // The latest delete of the row that took effect here and left its tomb.
    Statement ops = db.kept(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theKind = ? AND theState IN (?, ?) "
                                           "ORDER BY theHlc DESC, theDevice DESC, theSeq DESC"));
    ops.bindAll(QLatin1String(kind->deleteKind), QString::fromLatin1(OpState::Applied), QString::fromLatin1(OpState::Won));
    QCborMap tomb;
    while (ops.next()) {
        const auto op = OpRecord::decode(ops.bytes(0));
        if (!op || op->args.value(QStringLiteral("row")).toByteArray() != gid.toBytes())
            continue;
        tomb = op->args.value(QLatin1String(Key)).toMap();
        if (!tomb.isEmpty())
            break;
    }
    const QStringList known = columnsOf(table).mid(1);
    if (tomb.isEmpty() || tomb.value(QStringLiteral("GID")).toByteArray() != gid.toBytes())
        return false;
    // A row of that name made since (on a device that saw the delete) is the one the name means now.
    const QString nameColumn = nameColumnOf(table);
    if (nameColumn.isEmpty() ||
        db.scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? AND %2 = ?").arg(table, nameColumn),
                     tomb.value(QStringLiteral("BName")).toString(), tomb.value(nameColumn).toString()))
        return false;
    QStringList columns, marks;
    for (auto it = tomb.cbegin(); it != tomb.cend(); ++it) {
        // Only columns this program knows reach the SQL.
        if (!known.contains(it.key().toString()))
            return false;
        columns << it.key().toString();
        marks << QStringLiteral("?");
    }
    // Back under its old local ID when that is free, as a replayed row is.
    const auto old = db.scalarInt(QStringLiteral("SELECT ID FROM SyncIdMap WHERE theGID = ?"), gid.toBytes());
    const bool free = old && !db.scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?").arg(table), *old);
    if (free) {
        columns.prepend(QStringLiteral("ID"));
        marks << QStringLiteral("?");
    }
    Statement insert = db.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')));
    int at = 1;
    if (free)
        insert.bind(at++, *old);
    for (auto it = tomb.cbegin(); it != tomb.cend(); ++it)
        bindCell(insert, at++, it.value());
    insert.run();
    db.run(QStringLiteral("INSERT OR REPLACE INTO SyncIdMap (theGID, theTable, ID) VALUES (?, ?, ?)"), gid.toBytes(), table,
           db.lastInsertId());
    db.touch(table);
    return true;
}

} // namespace orvalo::sync::Tombstones
