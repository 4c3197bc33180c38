/*
 * Gathers a return on one investment and records it against the row whose id was copied at
 * construction. The constructor shows the category read-only and builds the fields; save reads
 * them into a ReturnInput and closes the dialog once giveReturn has succeeded.
 */
#include "debts/TfrmReturnDialog.h"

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

TfrmReturnDialog::TfrmReturnDialog(TfrmDM &dm, const OpenAmounts::Row &row, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_id(row.id)
{
    setWindowTitle(QStringLiteral("收益"));
    auto *group = new QGroupBox(QStringLiteral("收益"), this);
    auto *form = new QFormLayout(group);
    auto *category = new QLineEdit(row.name, group); // shown, not changed
    category->setReadOnly(true);
    category->setFocusPolicy(Qt::ClickFocus);
    form->addRow(QStringLiteral("投资类别："), category);
    // Both amounts start at 0. Getting 500 back with a loss of 20 is entered as principal 500 and
    // profit -20. The two keys are read again in save.
    m_fields = std::make_unique<RecordFields>(
        dm, group, form, QStringLiteral("日        期："),
        QList<RecordFields::Amount>{{QStringLiteral("principal"), QStringLiteral("收回本金："), QStringLiteral("0")},
                                    {QStringLiteral("profit"), QStringLiteral("收益金额："), QStringLiteral("0"), true}},
        row.account, row.member);
    QHBoxLayout *buttons = dialogButtons(this, QStringLiteral("收益"), [this] { save(); });
    // Taken by position, so it depends on the order in which dialogButtons adds its widgets.
    m_save = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_fields->amounts.value(QStringLiteral("principal"))->setFocus();
}

TfrmReturnDialog::~TfrmReturnDialog() = default;

void TfrmReturnDialog::save()
{
    if (!confirmNewNames(this))
        return;
    // input() supplies the date, names and remark; its single amount is not used, and the two
    // amounts are read by key instead.
    const RecordInput in = m_fields->input();
    const ReturnInput input{in.date,    m_fields->amount(QStringLiteral("principal")),
                            m_fields->amount(QStringLiteral("profit")), in.account, in.member, in.remark};
    if (validated(this, [&] { OpenAmountRecords(m_dm, OpenAmountKind::investment()).giveReturn(m_id, input); },
                  m_fields->byField()))
        accept();
}

} // namespace orvalo
