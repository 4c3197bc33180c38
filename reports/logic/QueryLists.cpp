/*
 * Builds the queries behind a query window from its kind and the current filter: the list, its
 * totals, the records under a row and the workbook. List and totals share one condition text, so
 * they cover the same rows, and both bind the book first and the filter's values after it. When
 * the whole book is shown, count and sum can come from running totals instead of a scan.
 */
#include "reports/logic/QueryLists.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "reports/logic/ExportLayout.h"
#include "reports/logic/ListRows.h"

namespace orvalo {

QString QueryLists::where(const QueryFilter &filter) const
{
    // For repayments with dates this reads "BorrowR.BName = ? AND RDate >= ? AND RDate <= ?". The
    // book's placeholder comes first, so its value must too.
    return m_kind.own(QStringLiteral("BName")) + QStringLiteral(" = ?") + m_kind.fixedWhere + filter.sql(m_kind);
}

ListQuery QueryLists::list(const QueryFilter &filter, const QString &sortItem, bool descending) const
{
    ListQuery q;
    q.table = m_kind.table;
    q.join = m_kind.join;
    q.columns = m_kind.columns;
    q.where = where(filter);
    q.parameters = QStringList{m_dm.book()} + filter.parameters();
    q.orderBy = m_kind.fixedOrder;
    // The result only tells whether the shortcut applies; the count is read anew at each call. The
    // function holds the database by reference, so the query must not outlive it.
    if (keptTotals(filter)) {
        Database &db = m_dm.db();
        q.count = [&db, book = m_dm.book(), table = m_kind.table] { return int(Schema::bookTotals(db, book, table).first); };
    }
    if (!m_kind.sortItems.isEmpty()) {
        // A text that is none of the items orders by the rows' own order.
        q.orderBy = QStringLiteral(" ORDER BY ") + m_kind.own(QStringLiteral("ID"));
        for (const QueryKind::SortItem &item : m_kind.sortItems)
            if (item.text == sortItem)
                q.orderBy = q.orderOn(item.column, descending);
    }
    return q;
}

// The whole book's rows of a table whose running totals keep every sum the kind shows: no scan.
std::optional<QueryLists::Totals> QueryLists::keptTotals(const QueryFilter &filter) const
{
    // Each filter part that is set adds a value, so no parameters means no filter.
    if (!filter.parameters().isEmpty() || m_kind.join || !m_kind.fixedWhere.isEmpty())
        return std::nullopt;
    const QString kept = Schema::keptSumColumn(m_kind.table);
    // Only one column is kept per table, so the investment kind with its two sums is always
    // scanned.
    for (const QueryKind::Total &t : m_kind.totals)
        if (kept.isEmpty() || t.column != kept)
            return std::nullopt;
    const auto [count, sum] = Schema::bookTotals(m_dm.db(), m_dm.book(), m_kind.table);
    Totals t{count, {}};
    // With no rows the sums are null, just as sum() gives in the scan, so both ways display alike.
    for (int c = 0; c < m_kind.totals.size(); ++c)
        t.sums << (count ? std::optional(Money::fromUnits(sum)) : std::nullopt);
    return t;
}

QueryLists::Totals QueryLists::totals(const QueryFilter &filter) const
{
    if (const auto kept = keptTotals(filter))
        return *kept;
    QStringList sums;
    for (const QueryKind::Total &t : m_kind.totals)
        sums << QStringLiteral("sum(%1)").arg(t.column);
    ListQuery from;
    from.table = m_kind.table;
    from.join = m_kind.join;
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT count(*), %1 FROM %2 WHERE %3").arg(sums.join(QStringLiteral(", ")), from.from(), where(filter)));
    st.bindTexts(QStringList{m_dm.book()} + filter.parameters());
    Totals t;
    if (st.next()) {
        t.count = st.integer(0);
        // Column 0 is the count, so sum c is in column c + 1.
        for (int c = 0; c < m_kind.totals.size(); ++c)
            t.sums << (st.isNull(c + 1) ? std::nullopt : std::optional(st.money(c + 1)));
    }
    return t;
}

ListExport QueryLists::workbook(const ListQuery &listed, const QueryFilter &filter,
                                const std::pair<QString, QString> &dateRange) const
{
    // The filter must be the one the list was built from, or the sums will not match the exported
    // rows.
    const Totals t = totals(filter);
    QStringList sums{QString::number(t.count)};
    for (int i = 0; i < m_kind.totals.size(); ++i)
        sums << m_kind.totals[i].text(t.sums.value(i));
    // The listed columns without the hidden book and key.
    QStringList columns;
    for (const ListQuery::Column &c : listed.columns)
        if (!c.hidden)
            columns << c.sql;
    ListExport e = ExportLayout::of(m_kind.window).describe(m_dm.book(), dateRange, listRows(m_dm.db(), listed, columns), sums);
    e.rowCount = t.count;
    return e;
}

ListQuery QueryLists::detail(qint64 id) const
{
    ListQuery q;
    // A kind without detail records gives a query with no table, which must not be run.
    if (!m_kind.detail)
        return q;
    q.table = m_kind.detail->table;
    q.columns = m_kind.detail->columns;
    q.where = QStringLiteral("%1 = ?").arg(m_kind.detail->key);
    q.parameters = {QString::number(id)};
    q.orderBy = QStringLiteral(" ORDER BY RDate DESC, ID DESC");
    return q;
}

} // namespace orvalo
