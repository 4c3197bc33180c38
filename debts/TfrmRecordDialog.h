#pragma once

#include "debts/RecordFields.h"
#include "debts/logic/OpenAmounts.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace orvalo {

// A repayment of a debt ("还债", TfrmBorrow_R) or a collection of a credit ("收债", TfrmDebt_R):
// the amount starts as the whole open amount.
class TfrmRecordDialog : public QDialog
{
    Q_OBJECT
public:
    TfrmRecordDialog(TfrmDM &dm, const OpenAmountKind &kind, const OpenAmounts::Row &row, QWidget *parent = nullptr);
    ~TfrmRecordDialog() override;

    const RecordFields &fields() const { return *m_fields; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    TfrmDM &m_dm;
    const OpenAmountKind &m_kind;
    qint64 m_id;
    std::unique_ptr<RecordFields> m_fields;
    QPushButton *m_save;
};

// "还债".
class TfrmBorrow_R : public TfrmRecordDialog
{
    Q_OBJECT
public:
    TfrmBorrow_R(TfrmDM &dm, const OpenAmounts::Row &row, QWidget *parent = nullptr)
        : TfrmRecordDialog(dm, OpenAmountKind::debt(), row, parent)
    {
    }
};

// "收债".
class TfrmDebt_R : public TfrmRecordDialog
{
    Q_OBJECT
public:
    TfrmDebt_R(TfrmDM &dm, const OpenAmounts::Row &row, QWidget *parent = nullptr)
        : TfrmRecordDialog(dm, OpenAmountKind::credit(), row, parent)
    {
    }
};

} // namespace orvalo
