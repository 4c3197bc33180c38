/*
 * Lists, totals and removes the rows of one posting table in the open book. The grid query, the
 * totals and the listed IDs take their conditions from the same EntryFilter, so they speak of the
 * same rows. Totals come from the running totals where the filter allows it and from a scan
 * otherwise. Removals work on a list of IDs inside one transaction.
 */
#include "entries/logic/EntryTable.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "sync/journal/SyncOpScope.h"

#include <QCborArray>

namespace orvalo {

QString entryOrderClause(const QString &entryOrder, const QString &dateColumn)
{
    if (entryOrder == QLatin1String("1"))
        return QStringLiteral(" ORDER BY ID");
    // ID settles the order of rows with the same date, so the list does not shuffle between
    // queries.
    if (entryOrder == QLatin1String("2"))
        return QStringLiteral(" ORDER BY %1, ID").arg(dateColumn);
    if (entryOrder == QLatin1String("3"))
        return QStringLiteral(" ORDER BY ID DESC");
    if (entryOrder == QLatin1String("4"))
        return QStringLiteral(" ORDER BY %1 DESC, ID DESC").arg(dateColumn);
    // An unknown code adds no ORDER BY and leaves the order to the database.
    return QString();
}

Statement EntryTable::select(TfrmDM &dm, const QString &columns, const QString &tail,
                             const QStringList &parameters) const
{
    Statement st = dm.db().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE BName = ?%3").arg(columns, table, tail));
    st.bindTexts(QStringList{dm.book()} + parameters);
    return st;
}

// Unfiltered and history lists take their totals from the running totals instead of a scan.
std::optional<std::pair<qint64, Money>> EntryTable::keptTotals(TfrmDM &dm, const EntryFilter &filter) const
{
    // The running totals cover the whole book, so any condition besides the period, or a period of
    // ThisMonth or Between, needs a scan.
    if (!filter.plain() || (filter.period != EntryFilter::Period::All && filter.period != EntryFilter::Period::History))
        return std::nullopt;
    const auto [count, sum] = Schema::bookTotals(dm.db(), dm.book(), table);
    std::pair<qint64, Money> result{count, Money::fromUnits(sum)};
    if (filter.period == EntryFilter::Period::History) {
        // History is everything before this month: all but this month and later.
        EntryFilter fromThisMonth;
        // With 100 rows in the book and 8 dated from the first of this month on, history counts
        // 100 - 8 = 92. The upper bound "~" sorts after every digit, so rows dated in later months
        // are among those taken off.
        fromThisMonth.period = EntryFilter::Period::Between;
        fromThisMonth.from = dm.values().TodayText.left(7) + QStringLiteral("-01");
        fromThisMonth.to = QStringLiteral("~");
        const auto recent = scannedTotals(dm, fromThisMonth);
        result = {count - recent.first, result.second - recent.second};
    }
    return result;
}

ListQuery EntryTable::listQuery(TfrmDM &dm, const EntryFilter &filter) const
{
    ListQuery q;
    q.table = table;
    q.columns = columns;
    q.where = QStringLiteral("BName = ?") + filter.sql(filterColumns);
    q.parameters = QStringList{dm.book()} + filter.parameters(dm.values().TodayText);
    q.orderBy = entryOrderClause(dm.values().EntryOrder, dateColumn);
    // The closure asks for the kept totals again at each call, so the count follows later
    // bookings. It copies this table and the filter but holds dm by reference, so dm must outlive
    // the query.
    if (keptTotals(dm, filter))
        q.count = [this_ = *this, &dm, filter] { return int(this_.keptTotals(dm, filter)->first); };
    return q;
}

std::pair<qint64, Money> EntryTable::totals(TfrmDM &dm, const EntryFilter &filter) const
{
    if (const auto kept = keptTotals(dm, filter))
        return *kept;
    return scannedTotals(dm, filter);
}

std::pair<qint64, Money> EntryTable::scannedTotals(TfrmDM &dm, const EntryFilter &filter) const
{
    Statement st = select(dm, QStringLiteral("count(*), sum(%1)").arg(moneyColumn), filter.sql(filterColumns),
                          filter.parameters(dm.values().TodayText));
    // An aggregate without GROUP BY returns exactly one row, even when nothing matches, so a
    // single next() is enough.
    st.next();
    return {st.integer(0), st.money(1)};
}

QList<qint64> EntryTable::listedIds(TfrmDM &dm, const EntryFilter &filter) const
{
    Statement st = select(dm, QStringLiteral("ID"),
                          filter.sql(filterColumns) + entryOrderClause(dm.values().EntryOrder, dateColumn),
                          filter.parameters(dm.values().TodayText));
    QList<qint64> ids;
    while (st.next())
        ids << st.integer(0);
    return ids;
}

int EntryTable::removeListed(TfrmDM &dm, const EntryFilter &filter, const std::function<void(qint64)> &remove) const
{
    // The IDs are collected in full before the first removal, so no SELECT is still walking the
    // table while its rows are deleted.
    const QList<qint64> ids = listedIds(dm, filter);
    if (ids.isEmpty())
        return 0;
    Transaction tx(dm.db());
    for (const qint64 id : ids)
        remove(id);
    tx.commit();
    return int(ids.size());
}

int EntryTable::removeRows(TfrmDM &dm, const QList<qint64> &ids, const QString &kind, const RowRemoval &remove) const
{
    if (ids.isEmpty()) // nothing listed writes nothing
        return 0;
    Transaction tx(dm.db());
    sync::SyncOpScope op(dm, kind);
    QCborArray rows;
    for (const qint64 id : ids) {
        // The reference has to be taken before remove(), while the row is still there to be named.
        if (op.active())
            rows.append(op.rowRef(table, id));
        remove(op, id);
    }
    op.finish([&] { return QCborMap{{QStringLiteral("table"), table}, {QStringLiteral("rows"), rows}}; });
    tx.commit();
    return int(ids.size());
}

} // namespace orvalo
