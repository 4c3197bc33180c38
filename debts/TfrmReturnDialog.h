#pragma once

#include "debts/RecordFields.h"
#include "debts/logic/OpenAmounts.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace orvalo {

// "收益" (TfrmTZ_R): a return of an investment, principal back and a profit or loss.
class TfrmReturnDialog : public QDialog
{
    Q_OBJECT
public:
    TfrmReturnDialog(TfrmDM &dm, const OpenAmounts::Row &row, QWidget *parent = nullptr);
    ~TfrmReturnDialog() override;

    const RecordFields &fields() const { return *m_fields; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    TfrmDM &m_dm;
    qint64 m_id;
    std::unique_ptr<RecordFields> m_fields;
    QPushButton *m_save;
};

using TfrmTZ_R = TfrmReturnDialog;

} // namespace orvalo
