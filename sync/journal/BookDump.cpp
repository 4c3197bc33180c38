/*
 * Compares one book in two databases by running the same SQL on both and walking the results side
 * by side. firstDifference() goes through the replicated tables first, with SQL from
 * replicatedSelect(), then through the derived ones with SQL it builds itself. compare() does the
 * walk for both kinds and stops at the first mismatch. The walk relies on order, so replicated
 * rows are sorted by GID and derived ones by their keys.
 */
#include "sync/journal/BookDump.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/SyncTables.h"
#include "sync/logic/Gid.h"

namespace orvalo::sync {

namespace {

// The select of a table's rows of one book, references as GIDs, in a stable order.
QString replicatedSelect(const QString &table, QStringList &shown)
{
    QStringList exprs;
    for (const QString &c : columnsOf(table)) {
        // ID is not among the compared cells, yet the select fetches it as column 0 so rowName()
        // can name a row that has no GID.
        if (c == QLatin1String("ID"))
            continue;
        QString expr = QStringLiteral("x.") + c;
        for (const RowReference &ref : rowReferences()) {
            if (table != QLatin1String(ref.table) || c != QLatin1String(ref.column))
                continue;
            if (ref.target) {
                expr = QStringLiteral("(SELECT GID FROM %1 WHERE ID = x.%2)").arg(QLatin1String(ref.target), c);
            } else {
                QString cases;
                for (const QString &target : replicatedTables())
                    cases += QStringLiteral(" WHEN '%1' THEN (SELECT GID FROM %1 WHERE ID = x.%2)").arg(target, c);
                // For UBill.theID this gives CASE x.theT, one WHEN per replicated table looking up
                // the GID there, and ELSE x.theID, so an ID under any other table name is compared
                // as stored.
                expr = QStringLiteral("CASE x.%1%2 ELSE x.%3 END").arg(QLatin1String(ref.tableColumn), cases, c);
            }
        }
        exprs << expr;
        shown << c;
    }
    return QStringLiteral("SELECT x.ID, %1 FROM %2 x WHERE x.BName = ? ORDER BY x.GID, x.ID").arg(exprs.join(u','), table);
}

QString describe(const QCborValue &v)
{
    if (v.isByteArray())
        return QString::fromLatin1(v.toByteArray().toHex());
    if (v.isInteger())
        return QString::number(v.toInteger());
    if (v.isNull())
        return QStringLiteral("NULL");
    return v.toString();
}

QString rowName(const QString &table, const QCborValue &gid, qint64 id)
{
    if (gid.isNull())
        return QStringLiteral("%1 row %2 (no GID: written without its op)").arg(table).arg(id);
    return QStringLiteral("%1 row %2").arg(table, describe(gid));
}

// Walks both selects in step; the first row or cell that differs. The first shown column is the key.
std::optional<QString> compare(Database &a, const QString &bookA, Database &b, const QString &bookB, const QString &table,
                               const QString &sql, const QStringList &shown, bool keyIsGid)
{
    Statement x = a.prepare(sql);
    Statement y = b.prepare(sql);
    x.bind(1, bookA);
    y.bind(1, bookB);
    while (true) {
        const bool hasX = x.next(), hasY = y.next();
        if (!hasX && !hasY)
            return std::nullopt;
        // Column 0 is the ID, so shown[i] sits in column i + 1: with GID at index 0 this is 1, at
        // index 2 it is 3.
        const int gidColumn = 1 + int(shown.indexOf(QStringLiteral("GID")));
        // Reached only when one side runs out first. A row absent from the middle shows up as a
        // cell mismatch instead: GIDs 1, 2, 3 against 1, 3 differ at the second step, 2 against 3.
        if (!hasX || !hasY) {
            const Statement &only = hasX ? x : y;
            const QString where = keyIsGid ? rowName(table, cellOf(only, gidColumn), only.integer(0))
                                           : QStringLiteral("%1 (%2)").arg(table, describe(cellOf(only, 1)));
            return QStringLiteral("%1 is only in the %2").arg(where, hasX ? QStringLiteral("book") : QStringLiteral("replay"));
        }
        for (int i = 0; i < shown.size(); ++i) {
            const QCborValue vx = cellOf(x, i + 1), vy = cellOf(y, i + 1);
            // A null GID counts as a difference even when both copies have it, since the row
            // cannot be matched to its counterpart.
            if (keyIsGid && i + 1 == gidColumn && vx.isNull())
                return rowName(table, vx, x.integer(0));
            if (vx != vy) {
                const QString where = keyIsGid ? rowName(table, cellOf(x, gidColumn), x.integer(0))
                                               : QStringLiteral("%1 (%2)").arg(table, describe(cellOf(x, 1)));
                return QStringLiteral("%1: %2 is %3 in the book, %4 in the replay")
                    .arg(where, shown[i], describe(vx), describe(vy));
            }
        }
    }
}

} // namespace

std::optional<QString> BookDump::firstDifference(Database &a, const QString &bookA, Database &b, const QString &bookB)
{
    for (const QString &table : replicatedTables()) {
        QStringList shown;
        const QString sql = replicatedSelect(table, shown);
        if (auto d = compare(a, bookA, b, bookB, table, sql, shown, true))
            return d;
    }
    // What the engine derives: the kept totals and the aggregates, keyed by text.
    QList<std::pair<QString, QStringList>> derived{{QStringLiteral("UTotals"), {QStringLiteral("theTable")}}};
    for (const Schema::Aggregate &agg : Schema::aggregates()) {
        QStringList keys{QStringLiteral("theTable")};
        for (const char *k : agg.keys)
            keys << QLatin1String(k);
        derived.append({QLatin1String(agg.table), keys});
    }
    for (const auto &[table, keys] : derived) {
        QStringList shown = keys;
        shown << QStringLiteral("theCount") << QStringLiteral("theSum");
        // The constant 0 stands where replicatedSelect() puts the ID, so compare() finds the shown
        // columns from 1 on in both kinds of select.
        const QString sql = QStringLiteral("SELECT 0, %1 FROM %2 WHERE theBook = ? ORDER BY %3")
                                .arg(shown.join(u','), table, keys.join(u','));
        if (auto d = compare(a, bookA, b, bookB, table, sql, shown, false))
            return d;
    }
    return std::nullopt;
}

} // namespace orvalo::sync
