/*
 * Presents grouped sums as a read-only table of two or three columns: group, an optional count,
 * and amount. The titles chosen in the constructor fix the column count, and data() works out each
 * column's meaning from it. grid() builds a view set up for such a model.
 */
#include "reports/GroupRowsModel.h"

#include <QHeaderView>
#include <QTableView>

namespace orvalo {

GroupRowsModel::GroupRowsModel(const QString &groupTitle, const QString &countTitle, const QString &amountTitle,
                               QObject *parent)
    : QAbstractTableModel(parent), m_counted(!countTitle.isEmpty())
{
    m_titles << groupTitle;
    // An empty count title leaves the count column out altogether.
    if (m_counted)
        m_titles << countTitle;
    m_titles << amountTitle;
}

void GroupRowsModel::setRows(const QList<GroupRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void GroupRowsModel::setGroupTitle(const QString &title)
{
    m_titles[0] = title;
    // Views repaint the header on this signal; without it the old title would stay visible.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

int GroupRowsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GroupRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant GroupRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const GroupRow &row = m_rows[index.row()];
    // The amount is the last column in both layouts: column 2 with a count, column 1 without,
    // where the count branch below is never reached.
    const bool amount = index.column() == columnCount() - 1;
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return row.group;
        return amount ? row.amount.toDisplay() : QString::number(row.count);
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant GroupRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

QTableView *GroupRowsModel::grid(GroupRowsModel *model, int firstWidth, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Needs the model set first, as the header has no column to size before that.
    view->setColumnWidth(0, firstWidth);
    return view;
}

} // namespace orvalo
