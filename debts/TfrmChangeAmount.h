#pragma once

#include "debts/OpenAmountWindowKind.h"
#include "debts/RecordFields.h"
#include "debts/logic/OpenAmounts.h"

#include <QDialog>
#include <memory>

class QGroupBox;
class QPushButton;

namespace orvalo {

// "增加债务金额" / "减少债务金额" (TfrmB_ZJ), the credit (TfrmD_ZJ) and investment (TfrmTZ_ZJ)
// twins: the row shown read-only, and the change to add.
class TfrmChangeAmount : public QDialog
{
    Q_OBJECT
public:
    TfrmChangeAmount(TfrmDM &dm, const OpenAmountWindowKind &kind, const OpenAmounts::Row &row, bool increase,
                     QWidget *parent = nullptr);
    ~TfrmChangeAmount() override;

    const RecordFields &fields() const { return *m_fields; }
    QGroupBox *rowGroup() const { return m_rowGroup; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    TfrmDM &m_dm;
    const OpenAmountKind &m_kind;
    qint64 m_id;
    bool m_increase;
    QGroupBox *m_rowGroup;
    std::unique_ptr<RecordFields> m_fields;
    QPushButton *m_save;
};

} // namespace orvalo
