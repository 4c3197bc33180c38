#pragma once

#include "import/logic/StatementImport.h"

#include <QAbstractTableModel>

namespace orvalo {

// The lines of a statement preview for the grid: the tick leaves a line out or takes it in, the
// category and member of a line that will be booked can be changed, and each running balance
// stands beside the book's balance at the end of that day.
class StatementModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Chosen, Status, Date, Amount, Category, Member, Remark, Balance, BookBalance, Reason, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(StatementImport::Preview preview);
    const StatementImport::Preview &preview() const { return m_preview; }
    void acceptProposals();
    void setChoice(int row, int choice);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void choiceChanged();

private:
    StatementImport::Preview m_preview;
};

} // namespace orvalo
