#pragma once

#include "import/logic/WorkbookSheet.h"

#include <QAbstractTableModel>

namespace orvalo {

// The rows of a read sheet for a read-only grid: the headings as titles, the sheet's row numbers down the side.
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setSheet(WorkbookSheet sheet);
    const WorkbookSheet &sheet() const { return m_sheet; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    WorkbookSheet m_sheet;
};

} // namespace orvalo
