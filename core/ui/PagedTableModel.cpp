/*
 * Feeds a grid from a PagedQuery, holding only the rows read so far. refresh() counts the result
 * and reads the first page; the view then calls canFetchMore() and fetchMore() to append further
 * pages until m_rows reaches m_total. setQuery() and toggleSort() change the query or its order
 * and end in refresh(), so rows already scrolled in are dropped and paging starts again. raw() and
 * text() find a cell by column name, data() by index.
 */
#include "core/ui/PagedTableModel.h"

#include "core/Money.h"

#include <QColor>
#include <QFont>

namespace orvalo {

PagedTableModel::PagedTableModel(Database &db, ListQuery query, QObject *parent)
    : QAbstractTableModel(parent), m_query(db, std::move(query))
{
    refresh();
}

void PagedTableModel::setQuery(ListQuery query)
{
    // The new PagedQuery would not know the order chosen so far, so it is saved and put back
    // before the rows are read.
    const int column = m_query.sortColumn();
    const bool descending = m_query.sortDescending();
    m_query = PagedQuery(m_query.database(), std::move(query));
    m_query.sortBy(column, descending);
    refresh();
}

void PagedTableModel::refresh()
{
    // Rows and total change inside the reset, so that views drop their old indexes.
    beginResetModel();
    m_total = m_query.count();
    m_rows = m_query.page(0, PageSize);
    endResetModel();
}

void PagedTableModel::toggleSort(int column)
{
    // Sorted ascending by column 2, a click on 2 gives descending and the next one ascending
    // again; a click on another column starts ascending.
    const bool descending = m_query.sortColumn() == column && !m_query.sortDescending();
    m_query.sortBy(column, descending);
    refresh();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant PagedTableModel::raw(int row, const QString &column) const
{
    const int c = query().columnIndex(column);
    // An unknown column or a row not yet loaded gives an invalid QVariant, which text() turns into
    // an empty string.
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return m_rows[row][c];
}

QString PagedTableModel::text(int row, const QString &column) const
{
    const int c = query().columnIndex(column);
    return c < 0 ? QString() : display(c, raw(row, column));
}

QString PagedTableModel::display(int column, const QVariant &value) const
{
    if (!value.isValid())
        return {};
    if (query().columns[column].kind == ListQuery::Kind::Money)
        return Money::fromUnits(value.toLongLong()).toPlain();
    return value.toString();
}

int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(query().columns.size());
}

QVariant PagedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant &value = m_rows[index.row()][index.column()];
    if (role == Qt::DisplayRole) {
        // The grid groups thousands; text() keeps the plain decimal the entry fields take.
        if (query().columns[index.column()].kind == ListQuery::Kind::Money && value.isValid())
            return Money::fromUnits(value.toLongLong()).toDisplay();
        return display(index.column(), value);
    }
    if (role == Qt::TextAlignmentRole && !query().columns[index.column()].isText())
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool sorted = section == m_query.sortColumn();
    switch (role) {
    case Qt::DisplayRole:
        return query().columns[section].title;
    case Qt::ForegroundRole:
        if (sorted)
            return QColor(m_query.sortDescending() ? Qt::blue : Qt::red);
        return {};
    case Qt::FontRole:
        if (sorted) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool PagedTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_rows.size() < m_total;
}

void PagedTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const auto page = m_query.page(int(m_rows.size()), PageSize);
    if (page.isEmpty()) {
        // Fewer rows exist now than were counted; lowering the total makes canFetchMore() false,
        // so the view stops asking.
        m_total = int(m_rows.size());
        return;
    }
    // With 200 rows held and a full page read this announces rows 200 to 399; the last index is
    // inclusive.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows += page;
    endInsertRows();
}

} // namespace orvalo
