#include "reports/logic/ListRows.h"

#include "core/Money.h"

namespace orvalo {

namespace {

// Pulls the query's rows a page at a time and hands each one, by column, to convert.
template <typename Value>
std::function<bool(QList<Value> &)> pagedRows(Database &db, const ListQuery &query, const QStringList &columns,
                                              Value (*convert)(const ListQuery::Column *, const QVariant &))
{
    constexpr int PageSize = 500;
    struct State
    {
        PagedQuery paged;
        QList<int> indexes;
        QList<QVariantList> page;
        int offset = 0, next = 0;
    };
    auto state = std::make_shared<State>(State{PagedQuery(db, query), {}, {}, 0, 0});
    for (const QString &column : columns)
        state->indexes << query.columnIndex(column);
    return [state, query, convert](QList<Value> &row) {
        if (state->next == state->page.size()) {
            state->page = state->paged.page(state->offset, PageSize);
            state->offset += int(state->page.size());
            state->next = 0;
            if (state->page.isEmpty())
                return false;
        }
        const QVariantList &values = state->page[state->next++];
        row.clear();
        for (const int c : state->indexes)
            row << (c < 0 ? convert(nullptr, {}) : convert(&query.columns[c], values[c]));
        return true;
    };
}

QString asText(const ListQuery::Column *column, const QVariant &value)
{
    if (column && column->kind == ListQuery::Kind::Money)
        return Money::fromUnits(value.toLongLong()).toPlain();
    return value.toString();
}

ReportValue asReportValue(const ListQuery::Column *column, const QVariant &value)
{
    if (!column)
        return QString();
    switch (column->kind) {
    case ListQuery::Kind::Money:
        return Money::fromUnits(value.toLongLong());
    case ListQuery::Kind::Integer:
        return qint64(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace

std::function<bool(QStringList &)> listRows(Database &db, const ListQuery &query, const QStringList &columns)
{
    return pagedRows<QString>(db, query, columns, &asText);
}

std::function<bool(QList<ReportValue> &)> reportRows(Database &db, const ListQuery &query, const QStringList &columns)
{
    return pagedRows<ReportValue>(db, query, columns, &asReportValue);
}

} // namespace orvalo
