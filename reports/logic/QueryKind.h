#pragma once

#include "core/LookupKind.h"
#include "core/Money.h"
#include "core/PagedQuery.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvalo {

// What differs between the query-and-print windows: table, conditions, columns, sort items,
// totals and the records shown under a row.
struct QueryKind
{
    struct Condition
    {
        QString key;    // "name", "account", "member"
        QString tick;   // "收入类别"
        QString column; // IName
        LookupKind names;
        QString completionTable = {}; // typing completes from it; empty: a lookup box to pick from
        QString completionColumn = {};
        QStringList choices = {};     // a fixed, editable list instead of names from the book
    };
    struct Total
    {
        QString column; // IMoney
        QString label;  // "合计金额："
        bool display = false; // "1,234.50" and 0.00 over no rows, instead of a plain decimal or nothing

        QString text(const std::optional<Money> &sum) const;
    };
    struct SortItem
    {
        QString text;   // "金额"
        QString column; // IMoney
    };
    struct Detail
    {
        QString table, key; // BorrowR, BID
        QList<ListQuery::Column> columns;
    };

    QString window, caption;
    QString table;
    QString dateTick, dateColumn; // no tick: no date condition
    QList<Condition> conditions; // between the date and the remark, in order
    QList<ListQuery::Column> columns;
    QList<SortItem> sortItems;   // none: always the fixed order
    QString fixedOrder;          // " ORDER BY CDate DESC, ID DESC"
    QList<Total> totals;
    std::optional<Detail> detail;
    bool printable = true;
    std::optional<ListQuery::Join> join = {}; // a record table's parent
    QString fixedWhere = {};             // always applied: " AND theState = '启用'"
    QString countLabel = QStringLiteral("笔数：");

    // A column of the kind's own table, named with its table where a join names two.
    QString own(const QString &column) const { return join ? table + QLatin1Char('.') + column : column; }

    static const QList<QueryKind> &all();
    static const QueryKind &of(const QString &window);
};

// A query window's current filter ("LabWhere"): the conditions of the last 查询, as values.
struct QueryFilter
{
    std::optional<std::pair<QString, QString>> dates; // both ends included
    QList<std::pair<QString, QString>> equal;         // column, value
    std::optional<QString> remark;                    // contained, literally

    QString sql(const QueryKind &kind) const;
    QStringList parameters() const;
};

} // namespace orvalo
