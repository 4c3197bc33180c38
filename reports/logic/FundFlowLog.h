#pragma once

#include "core/Money.h"
#include "core/PagedQuery.h"
#include "reports/logic/ListExport.h"

#include <QStringList>
#include <optional>

namespace orvalo {

class TfrmDM;

// The fund-flow log window's current filter ("LabWhere"): the conditions of the last query, as
// values; fixed SQL with bound parameters is built only when a query runs.
struct LogFilter
{
    std::optional<std::pair<QString, QString>> dates; // both ends included, "yyyy-mm-dd"
    std::optional<QString> account, member;           // equal
    std::optional<QString> remark;                    // contained
    std::optional<QString> type;                      // equal

    QString sql() const;           // " AND ..." conditions
    QStringList parameters() const;
};

// What the edit window gathers for one log row; amounts as typed.
struct LogEdit
{
    QString date, type, remark, in, out, account, member;
};

// The open book's fund-flow log as its window lists and maintains it. Nothing here moves an
// account balance or touches another table; each change is one transaction.
class FundFlowLog
{
public:
    explicit FundFlowLog(TfrmDM &dm) : m_dm(dm) {}

    // The sort list's items; another text orders by nothing but the log's own order.
    static const QStringList &sortItems();

    // The grid's rows under a filter, ordered by the sort item (by ID when sorted is false).
    ListQuery listQuery(const LogFilter &filter, bool sorted, const QString &sortItem) const;

    struct Totals
    {
        qint64 count = 0;
        std::optional<Money> in, out; // empty over no rows
    };
    Totals totals(const LogFilter &filter) const;

    // The workbook of the listed rows with the filter's income and expense totals.
    ListExport workbook(const ListQuery &listed, const LogFilter &filter,
                        const std::pair<QString, QString> &dateRange) const;

    void removeRow(qint64 id);
    // Deletes every row of the open book under the filter (the whole log when it is empty).
    int removeAll(const LogFilter &filter);
    // Deletes these rows as one operation (those a filter listed in a book that syncs, or an op's replay).
    int removeRows(const QList<qint64> &ids);
    void edit(qint64 id, const LogEdit &edit);
    // Rewrites the balance after each listed row of the account, in list order, from 0: the
    // income added, then the expense taken, a row moving nothing carrying the balance on; rows
    // of other accounts keep theirs.
    int recompute(const LogFilter &filter, bool sorted, const QString &sortItem, const QString &account);
    // The same over these rows in this order (those recompute listed, or an op's replay).
    int recomputeRows(const QList<qint64> &ids);

private:
    // The IDs of the book's rows under the filter and the extra condition, bound in order.
    QList<qint64> ids(const QString &tail, const QStringList &parameters) const;

    TfrmDM &m_dm;
};

} // namespace orvalo
