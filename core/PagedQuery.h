#pragma once

#include <functional>
#include <optional>

#include "core/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvalo {

class Database;

// A list shown in a grid, described by fixed SQL parts; rows are read a page at a time.
struct ListQuery
{
    // Name: text of a master-data name, ordered by pinyin when sorted by its title.
    enum class Kind { Text, Name, Integer, Money };

    struct Column
    {
        QString sql;    // a column of the table, fixed in code
        QString title;  // the column title shown
        Kind kind = Kind::Text;
        bool hidden = false;
        bool isText() const { return kind == Kind::Text || kind == Kind::Name; }
    };

    QString table;
    // A parent joined to the table: its name and the fixed join condition. Columns, conditions and
    // orderings then name their table ("BorrowR.AName") where both have the column.
    struct Join
    {
        QString table, on;
    };
    std::optional<Join> join;
    QList<Column> columns;
    QString where;          // fixed condition with ? placeholders
    QStringList parameters; // bound in order
    QString orderBy;        // fixed ordering clause, " ORDER BY ..." or empty
    std::function<int()> count; // a cheaper way to the row count, when the owner knows one

    int columnIndex(const QString &sql) const;
    // "table" or "table JOIN parent ON ..." for a FROM clause.
    QString from() const;
    // " ORDER BY" one of the columns (names by pinyin), the row's key breaking ties so pages
    // never overlap.
    QString orderOn(const QString &column, bool descending) const;
};

// Runs a ListQuery: the row count, and one page of rows at a time.
class PagedQuery
{
public:
    PagedQuery(Database &db, ListQuery query);

    const ListQuery &query() const { return m_query; }
    Database &database() const { return *m_db; }
    // Orders by one of the query's columns instead of its own order; -1 restores that.
    void sortBy(int column, bool descending);
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_descending; }

    int count();
    // Money columns come back as Money units (qint64); integers as qint64; text as QString.
    QList<QVariantList> page(int offset, int limit);
    // Every row in order, stepped through one at a time: for reading a whole list without paging
    // (each page's OFFSET would walk all the rows before it again).
    Statement all();
    // The current row of page() or all() in the form page() gives.
    QVariantList row(const Statement &st) const;

private:
    QString order() const;
    Statement select(const QString &tail);

    Database *m_db;
    ListQuery m_query;
    int m_sortColumn = -1;
    bool m_descending = false;
};

} // namespace orvalo
