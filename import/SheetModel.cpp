/*
 * Serves one sheet at a time to a grid; setSheet replaces it whole inside a model reset, so views
 * drop their old indexes before asking again.
 */
#include "import/SheetModel.h"

namespace orvalo {

void SheetModel::setSheet(WorkbookSheet sheet)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.rows.size());
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.headings.size());
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The row is not range checked, so the index must belong to the sheet now held.
    return m_sheet.rows[index.row()].cell(index.column());
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_sheet.headings.value(section);
    // The side title is the number stored with the row, not its position in the list.
    return section < m_sheet.rows.size() ? QVariant(m_sheet.rows[section].number) : QVariant();
}

} // namespace orvalo
