#pragma once

#include "core/Money.h"
#include "core/PagedQuery.h"
#include "core/Statement.h"
#include "entries/logic/EntryFilter.h"

#include <functional>
#include <optional>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// A posting table as its window lists it: grid columns, the filter's columns, date and amount.
struct EntryTable
{
    QString table;
    QString dateColumn;
    QString moneyColumn;
    EntryFilter::Columns filterColumns;
    QList<ListQuery::Column> columns;

    // The grid's query for a filter of the open book, ordered by EntryOrder.
    ListQuery listQuery(TfrmDM &dm, const EntryFilter &filter) const;
    // Number of listed rows and the sum of their amounts.
    std::pair<qint64, Money> totals(TfrmDM &dm, const EntryFilter &filter) const;
    // The same from the rows themselves.
    std::pair<qint64, Money> scannedTotals(TfrmDM &dm, const EntryFilter &filter) const;
    std::optional<std::pair<qint64, Money>> keptTotals(TfrmDM &dm, const EntryFilter &filter) const;
    // The IDs of the listed rows, in list order.
    QList<qint64> listedIds(TfrmDM &dm, const EntryFilter &filter) const;
    // A statement over the open book's rows: "SELECT columns FROM table WHERE BName = ?" + tail,
    // the book and then the parameters bound in order.
    Statement select(TfrmDM &dm, const QString &columns, const QString &tail, const QStringList &parameters) const;
    // Removes every listed row through the given removal, all in one transaction; returns how many.
    int removeListed(TfrmDM &dm, const EntryFilter &filter, const std::function<void(qint64)> &remove) const;
    // Removes the given rows in the given order, all in one transaction and one op of the kind,
    // which names every row by GID (never the filter that listed them). remove takes one row out
    // inside that op. Returns how many rows were given.
    using RowRemoval = std::function<void(sync::SyncOpScope &, qint64)>;
    int removeRows(TfrmDM &dm, const QList<qint64> &ids, const QString &kind, const RowRemoval &remove) const;
};

// The ordering clause of an EntryOrder code for a date column.
QString entryOrderClause(const QString &entryOrder, const QString &dateColumn);

} // namespace orvalo
