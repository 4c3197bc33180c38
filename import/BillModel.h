#pragma once

#include "import/logic/BillImport.h"

#include <QAbstractTableModel>
#include <functional>

namespace orvalo {

// The trades of a bill preview for the grid: the tick leaves a trade out or takes it in, and the
// category, account and member of a trade that will be booked can be changed.
class BillModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Chosen, Status, Direction, Date, Amount, Category, Account, Member, Remark, Reason, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(BillImport::Preview preview);
    const BillImport::Preview &preview() const { return m_preview; }
    // Proposes again what the user has not changed himself.
    void repropose(const std::function<void(BillLine &)> &propose);
    // The categories history proposed become the user's.
    void acceptProposals();
    // Which posting of the other source a line is (-2: none, book it anew).
    void setChoice(int row, int choice);
    void acceptCount();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void choiceChanged();

private:
    BillImport::Preview m_preview;
    QList<quint8> m_edited; // per line, a bit per editable column
};

} // namespace orvalo
