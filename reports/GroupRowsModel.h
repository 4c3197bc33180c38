#pragma once

#include "reports/logic/Statistics.h"

#include <QAbstractTableModel>
#include <QStringList>

class QTableView;
class QWidget;

namespace orvalo {

// The read-only grid model of a statistics or analysis result: the group, its count when shown,
// its amount. The rows are few (one per group) and come whole from one computation.
class GroupRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // titles: the group's, the count's (empty when the count is not shown) and the amount's.
    GroupRowsModel(const QString &groupTitle, const QString &countTitle, const QString &amountTitle,
                   QObject *parent = nullptr);

    void setRows(const QList<GroupRow> &rows);
    void setGroupTitle(const QString &title);
    const QList<GroupRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A read-only grid over a model, its first column firstWidth pixels wide.
    static QTableView *grid(GroupRowsModel *model, int firstWidth, QWidget *parent);

private:
    QStringList m_titles;
    bool m_counted;
    QList<GroupRow> m_rows;
};

} // namespace orvalo
