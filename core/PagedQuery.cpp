/*
 * Turns a ListQuery into SQL for counting, paging and reading straight through. The constructor
 * checks table and column names against the schema, because they are pasted into the statement
 * text, while the parameters are bound. page() and all() share select(), so both use the same
 * columns, condition and ordering, and row() reads the values back by column position. sortBy()
 * only stores the choice; it takes effect with the next statement built.
 */
#include "core/PagedQuery.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace orvalo {

int ListQuery::columnIndex(const QString &sql) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].sql == sql)
            return i;
    return -1;
}

QString ListQuery::from() const
{
    return join ? QStringLiteral("%1 JOIN %2 ON %3").arg(table, join->table, join->on) : table;
}

QString ListQuery::orderOn(const QString &column, bool descending) const
{
    // A column outside the list gives -1 here and is still ordered by, but without the pinyin
    // collation.
    const int c = columnIndex(column);
    const bool name = c >= 0 && columns[c].kind == Kind::Name;
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    // The direction is used twice, so the key runs the same way as the column: a name column
    // AName, descending and without a join, gives " ORDER BY AName COLLATE PINYIN DESC, ID DESC".
    // With a join the key carries its table's name, as both tables may have an ID.
    return QStringLiteral(" ORDER BY %1%2%3, %4%3")
        .arg(column, name ? QStringLiteral(" COLLATE PINYIN") : QString(), direction,
             join ? table + QStringLiteral(".ID") : QStringLiteral("ID"));
}

PagedQuery::PagedQuery(Database &db, ListQuery query) : m_db(&db), m_query(std::move(query))
{
    // Only the schema's own tables and columns reach the SQL text.
    if (m_query.join)
        Schema::requireColumn(m_query.join->table, QString());
    for (const auto &column : m_query.columns) {
        // Splits at the last dot: "BorrowR.AName" gives table "BorrowR" and name "AName"; a bare
        // "AName" gives an empty table and is looked up in the joined table first, then in the
        // main one.
        const QString table = column.sql.section(QLatin1Char('.'), 0, -2);
        const QString name = column.sql.section(QLatin1Char('.'), -1);
        if (!table.isEmpty() && table != m_query.table && !(m_query.join && table == m_query.join->table))
            Schema::requireColumn(QString(), column.sql); // not one of the query's tables: refused
        if (!table.isEmpty())
            Schema::requireColumn(table, name);
        else if (!(m_query.join && Schema::hasColumn(m_query.join->table, name)))
            Schema::requireColumn(m_query.table, name);
    }
}

void PagedQuery::sortBy(int column, bool descending)
{
    m_sortColumn = column >= 0 && column < m_query.columns.size() ? column : -1;
    m_descending = descending;
}

QString PagedQuery::order() const
{
    if (m_sortColumn < 0)
        return m_query.orderBy;
    return m_query.orderOn(m_query.columns[m_sortColumn].sql, m_descending);
}

int PagedQuery::count()
{
    if (m_query.count)
        return m_query.count();
    Statement st = m_db->prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(m_query.from(), m_query.where));
    st.bindTexts(m_query.parameters);
    return st.next() ? int(st.integer(0)) : 0;
}

Statement PagedQuery::select(const QString &tail)
{
    QStringList names;
    for (const auto &column : m_query.columns)
        names << column.sql;
    Statement st = m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4%5")
                                    .arg(names.join(QStringLiteral(", ")), m_query.from(), m_query.where, order(), tail));
    st.bindTexts(m_query.parameters);
    return st;
}

QList<QVariantList> PagedQuery::page(int offset, int limit)
{
    Statement st = select(QStringLiteral(" LIMIT ? OFFSET ?"));
    // Placeholders are numbered from 1 and the condition's come first: with two parameters, LIMIT
    // is number 3 and OFFSET number 4.
    const int first = int(m_query.parameters.size()) + 1;
    st.bind(first, limit);
    st.bind(first + 1, offset);
    QList<QVariantList> rows;
    while (st.next())
        rows << row(st);
    return rows;
}

Statement PagedQuery::all()
{
    return select(QString());
}

QVariantList PagedQuery::row(const Statement &st) const
{
    QVariantList values;
    for (int c = 0; c < m_query.columns.size(); ++c) {
        if (m_query.columns[c].isText())
            values << st.text(c);
        else
            values << st.integer(c);
    }
    return values;
}

} // namespace orvalo
