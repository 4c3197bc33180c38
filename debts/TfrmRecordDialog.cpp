/*
 * Gathers one repayment or collection and records it against the row whose id was copied at
 * construction. The constructor builds the fields and ties the button to save, which passes the
 * gathered input to repay.
 */
#include "debts/TfrmRecordDialog.h"

#include "core/ui/DialogButtons.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Validated.h"
#include "debts/logic/OpenAmountRecords.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmRecordDialog::TfrmRecordDialog(TfrmDM &dm, const OpenAmountKind &kind, const OpenAmounts::Row &row,
                                   QWidget *parent)
    : QDialog(parent), m_dm(dm), m_kind(kind), m_id(row.id)
{
    setWindowTitle(kind.recordWord);
    auto *group = new QGroupBox(kind.recordWord, this);
    auto *form = new QFormLayout(group);
    m_fields = std::make_unique<RecordFields>(
        dm, group, form, QStringLiteral("日        期："),
        QList<RecordFields::Amount>{{QStringLiteral("amount"), kind.recordWord + QStringLiteral("金额："),
                                     row.amount.toPlain()}},
        row.account, row.member);
    QHBoxLayout *buttons = dialogButtons(this, kind.recordWord, [this] { save(); });
    // The button is found by its position in the row dialogButtons returns; a changed order there
    // would put another widget, or null, in m_save.
    m_save = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_fields->amounts.value(QStringLiteral("amount"))->setFocus();
}

TfrmRecordDialog::~TfrmRecordDialog() = default;

void TfrmRecordDialog::save()
{
    if (!confirmNewNames(this))
        return;
    // The dialog closes only when repay went through; otherwise it stays open with the input still
    // in its fields.
    if (validated(this, [this] { OpenAmountRecords(m_dm, m_kind).repay(m_id, m_fields->input()); },
                  m_fields->byField()))
        accept();
}

} // namespace orvalo
