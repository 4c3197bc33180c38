/*
 * Builds the dialog that changes the amount and hint of one existing reminder. The constructor
 * fills the inputs from a ReminderRow and keeps just its ID for the write. save() sends both texts
 * through Reminders::modify and closes with Accepted, which TfrmUWarn::modify takes as the sign to
 * reload its list.
 */
#include "plans/TfrmUWarn_M.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "plans/ReminderFields.h"
#include "plans/logic/Reminders.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmUWarn_M::TfrmUWarn_M(TfrmDM &dm, const ReminderRow &row, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_id(row.id)
{
    setWindowTitle(QStringLiteral("预警修改"));
    auto *group = new QGroupBox(QStringLiteral("提醒信息"), this);
    m_kind = new QLineEdit(row.kind, group);
    m_member = new QLineEdit(row.member, group);
    // Read-only edits still let the user click in and copy the text, while ClickFocus takes them
    // out of the tab order.
    for (QLineEdit *shown : {m_kind, m_member}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus); // the dialog starts on the amount
    }
    m_amount = new QLineEdit(row.amount, group);
    ReminderFields::makeAmountEdit(m_amount);
    m_hint = new QLineEdit(row.hint.trimmed(), group);
    ReminderFields::makeHintEdit(m_hint);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("提醒类别："), m_kind);
    form->addRow(QStringLiteral("家庭成员："), m_member);
    form->addRow(QStringLiteral("提醒金额："), m_amount);
    form->addRow(QStringLiteral("提醒提示："), m_hint);
    form->addRow(ReminderFields::note(group));

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    connect(m_save, &QPushButton::clicked, this, &TfrmUWarn_M::save);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TfrmUWarn_M::save()
{
    // On refusal the dialog stays open with the typed texts, so Accepted is reached only after
    // modify() has gone through.
    if (!validated(this, [this] { Reminders(m_dm).modify(m_id, m_amount->text(), m_hint->text()); },
                   {{QStringLiteral("WMoney"), m_amount}, {QStringLiteral("Remark"), m_hint}}))
        return;
    Messages::info(this, QStringLiteral("提醒修改 保存成功！"));
    accept();
}

} // namespace orvalo
