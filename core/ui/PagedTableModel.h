#pragma once

#include "core/PagedQuery.h"

#include <QAbstractTableModel>

namespace orvalo {

// A grid's rows, read a page at a time as the view scrolls. A click on a column title
// orders by that column: ascending first (title red, bold), then descending (blue, bold).
class PagedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageSize = 200;

    PagedTableModel(Database &db, ListQuery query, QObject *parent = nullptr);

    void setQuery(ListQuery query);
    const ListQuery &query() const { return m_query.query(); }
    // Reads the rows again, keeping the order chosen by title.
    void refresh();
    void toggleSort(int column);
    int sortColumn() const { return m_query.sortColumn(); }
    bool sortDescending() const { return m_query.sortDescending(); }
    int total() const { return m_total; }

    // The stored value of a row's column (by its SQL name); money as Money units.
    QVariant raw(int row, const QString &column) const;
    QString text(int row, const QString &column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QString display(int column, const QVariant &value) const;

    PagedQuery m_query;
    QList<QVariantList> m_rows;
    int m_total = 0;
};

} // namespace orvalo
