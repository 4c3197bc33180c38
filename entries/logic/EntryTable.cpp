#include "entries/logic/EntryTable.h"

#include "core/TfrmDM.h"

namespace orvalo {

QString entryOrderClause(const QString &entryOrder, const QString &dateColumn)
{
    if (entryOrder == QLatin1String("1"))
        return QStringLiteral(" ORDER BY ID");
    if (entryOrder == QLatin1String("2"))
        return QStringLiteral(" ORDER BY %1, ID").arg(dateColumn);
    if (entryOrder == QLatin1String("3"))
        return QStringLiteral(" ORDER BY ID DESC");
    if (entryOrder == QLatin1String("4"))
        return QStringLiteral(" ORDER BY %1 DESC, ID DESC").arg(dateColumn);
    return QString();
}

namespace {

Statement prepareFiltered(TfrmDM &dm, const QString &select, const EntryTable &t, const EntryFilter &filter,
                          const QString &order = QString())
{
    Statement st = dm.db().prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE BName = ?%3%4").arg(select, t.table, filter.sql(t.filterColumns), order));
    int i = 1;
    st.bind(i++, dm.book());
    for (const QString &p : filter.parameters(dm.values().TodayText))
        st.bind(i++, p);
    return st;
}

} // namespace

ListQuery EntryTable::listQuery(TfrmDM &dm, const EntryFilter &filter) const
{
    ListQuery q;
    q.table = table;
    q.columns = columns;
    q.where = QStringLiteral("BName = ?") + filter.sql(filterColumns);
    q.parameters = QStringList{dm.book()} + filter.parameters(dm.values().TodayText);
    q.orderBy = entryOrderClause(dm.values().EntryOrder, dateColumn);
    return q;
}

std::pair<qint64, Money> EntryTable::totals(TfrmDM &dm, const EntryFilter &filter) const
{
    Statement st = prepareFiltered(dm, QStringLiteral("count(*), sum(%1)").arg(moneyColumn), *this, filter);
    st.next();
    return {st.integer(0), st.money(1)};
}

QList<qint64> EntryTable::listedIds(TfrmDM &dm, const EntryFilter &filter) const
{
    Statement st = prepareFiltered(dm, QStringLiteral("ID"), *this, filter,
                                   entryOrderClause(dm.values().EntryOrder, dateColumn));
    QList<qint64> ids;
    while (st.next())
        ids << st.integer(0);
    return ids;
}

} // namespace orvalo
