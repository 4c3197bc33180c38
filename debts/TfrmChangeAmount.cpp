/*
 * Shows the dialog that raises or lowers the amount of one existing row. The constructor displays
 * the row in a disabled group and puts the inputs for the change below it. The direction is fixed
 * at construction: it sets the captions, and save() uses it to choose between increase() and
 * decrease().
 */
#include "debts/TfrmChangeAmount.h"

#include "core/ui/DialogButtons.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Validated.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmChangeAmount::TfrmChangeAmount(TfrmDM &dm, const OpenAmountWindowKind &kind, const OpenAmounts::Row &row,
                                   bool increase, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_kind(kind.kind), m_id(row.id), m_increase(increase)
{
    const QString direction = increase ? QStringLiteral("增加") : QStringLiteral("减少");
    const QString caption = direction + kind.kind.word + QStringLiteral("金额");
    setWindowTitle(caption);

    m_rowGroup = new QGroupBox(kind.changeGroup, this);
    auto *shown = new QFormLayout(m_rowGroup);
    const std::pair<QString, QString> rowFields[] = {
        {kind.dateLabel, row.date},
        {kind.nameLabel, row.name},
        {kind.changeAmountLabel, row.amount.toPlain()},
        {QStringLiteral("账户名称："), row.account},
        {QStringLiteral("家庭成员："), row.member},
        {QStringLiteral("备        注："), row.remark},
    };
    for (const auto &[label, value] : rowFields)
        shown->addRow(label, new QLineEdit(value, m_rowGroup));
    // Disabling the group disables the edits inside it, so the row is for display only; save()
    // does not read them.
    m_rowGroup->setEnabled(false);

    auto *group = new QGroupBox(caption, this);
    auto *form = new QFormLayout(group);
    m_fields = std::make_unique<RecordFields>(
        dm, group, form, direction + QStringLiteral("日期："),
        QList<RecordFields::Amount>{{QStringLiteral("amount"), QStringLiteral("金        额："), QString()}},
        row.account, row.member);
    QHBoxLayout *buttons = dialogButtons(this, QStringLiteral("保存"), [this] { save(); });
    // Found by position: the save button has to remain the second item in the row that
    // dialogButtons() returns.
    m_save = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_rowGroup);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_fields->amounts.value(QStringLiteral("amount"))->setFocus();
}

// Defined here, where RecordFields is a complete type, as destroying it through the unique_ptr
// requires.
TfrmChangeAmount::~TfrmChangeAmount() = default;

void TfrmChangeAmount::save()
{
    // Comes before any write, so declining leaves the row unchanged and the dialog open.
    if (!confirmNewNames(this))
        return;
    OpenAmounts rows(m_dm, m_kind);
    const RecordInput input = m_fields->input();
    // The dialog closes only on success; a refusal focuses the named input and keeps what was
    // typed.
    if (validated(this, [&] { m_increase ? rows.increase(m_id, input) : rows.decrease(m_id, input); },
                  m_fields->byField()))
        accept();
}

} // namespace orvalo
