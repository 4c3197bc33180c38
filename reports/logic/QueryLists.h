#pragma once

#include "core/Money.h"
#include "reports/logic/ListExport.h"
#include "reports/logic/QueryKind.h"

namespace orvalo {

class TfrmDM;

// The lists of a query-and-print window for the open book: rows, totals, the records under a row,
// and the rows a report prints.
class QueryLists
{
public:
    QueryLists(TfrmDM &dm, const QueryKind &kind) : m_dm(dm), m_kind(kind) {}

    // Ordered by the sort item (descending when asked); an unknown item orders by nothing else
    // than the rows' own order.
    ListQuery list(const QueryFilter &filter, const QString &sortItem, bool descending) const;

    struct Totals
    {
        qint64 count = 0;
        QList<std::optional<Money>> sums; // one per total of the kind; empty over no rows
    };
    Totals totals(const QueryFilter &filter) const;

    // The workbook of the listed rows (the query as listed, perhaps re-sorted by a title click) with
    // the filter's totals; the title names the date range given.
    ListExport workbook(const ListQuery &listed, const QueryFilter &filter,
                        const std::pair<QString, QString> &dateRange) const;

    // The records of one row, newest first.
    ListQuery detail(qint64 id) const;

private:
    QString where(const QueryFilter &filter) const; // the book, the kind's fixed condition, the filter
    std::optional<Totals> keptTotals(const QueryFilter &filter) const;

    TfrmDM &m_dm;
    const QueryKind &m_kind;
};

} // namespace orvalo
