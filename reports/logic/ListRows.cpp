/*
 * Gives the rows of a list query as a function that yields one row per call, so a long list is
 * never held whole. The named columns are looked up once, and each call then steps the statement,
 * picks those columns and converts them, to text for an export or to typed values for a report.
 * Both forms share the same stepping code and differ only in the converter.
 */
#include "reports/logic/ListRows.h"

#include "core/Money.h"

#include <optional>

namespace orvalo {

namespace {

// Steps through the query's rows one statement long and hands each one, by column, to convert;
// only the current row is held.
template <typename Value>
std::function<bool(QList<Value> &)> streamedRows(Database &db, const ListQuery &query, const QStringList &columns,
                                                 Value (*convert)(const ListQuery::Column *, const QVariant &))
{
    struct State
    {
        PagedQuery paged;
        std::optional<Statement> rows;
        QList<int> indexes;
        bool done = false;
    };
    // std::function copies what it holds, so the state is shared: copies of the source continue
    // one read instead of each starting again.
    auto state = std::make_shared<State>(State{PagedQuery(db, query), std::nullopt, {}, false});
    for (const QString &column : columns)
        state->indexes << query.columnIndex(column);
    // The query is captured by value because the converter gets pointers into its columns on later
    // calls.
    return [state, query, convert](QList<Value> &row) {
        if (state->done)
            return false;
        // The statement is opened on the first pull, so a source that is never read opens none.
        if (!state->rows)
            state->rows.emplace(state->paged.all());
        if (!state->rows->next()) {
            state->rows.reset(); // the read ends here, not when the last copy of the source goes
            state->done = true;
            return false;
        }
        const QVariantList values = state->paged.row(*state->rows);
        row.clear();
        // A negative index, for a column the query does not have, still fills its place with an
        // empty text, so later values stay under their own columns.
        for (const int c : state->indexes)
            row << (c < 0 ? convert(nullptr, {}) : convert(&query.columns[c], values[c]));
        return true;
    };
}

QString asText(const ListQuery::Column *column, const QVariant &value)
{
    // Amounts arrive as integer units and are written as decimals.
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
    return streamedRows<QString>(db, query, columns, &asText);
}

std::function<bool(QList<ReportValue> &)> reportRows(Database &db, const ListQuery &query, const QStringList &columns)
{
    return streamedRows<ReportValue>(db, query, columns, &asReportValue);
}

} // namespace orvalo
