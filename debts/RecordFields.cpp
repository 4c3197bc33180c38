/*
 * Creates the input widgets shared by dialogs that add a record to a row, and reads them back. The
 * constructor adds them to the caller's form in tab order; input() then collects their texts, and
 * byField() maps refusal names to widgets for validated(). The widgets belong to the parent, so
 * this object must not be used after the parent is gone.
 */
#include "debts/RecordFields.h"

#include "core/TfrmDM.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/DatePicker.h"
#include "core/ui/LookupBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>

namespace orvalo {

RecordFields::RecordFields(TfrmDM &dm, QWidget *parent, QFormLayout *form, const QString &dateLabel,
                           const QList<Amount> &amountFields, const QString &accountName, const QString &memberName)
{
    date = makeDatePicker(dm.values().today(), parent);
    form->addRow(dateLabel, date);
    for (const Amount &a : amountFields) {
        auto *edit = new QLineEdit(a.preset, parent);
        makeAmountEdit(edit, a.signAllowed);
        edit->setMaxLength(qMax(edit->maxLength(), int(a.preset.size()))); // the whole open amount fits
        amounts.insert(a.key, edit);
        form->addRow(a.label, edit);
        // The hash keeps no order, so the key of the first amount is noted here for input().
        if (m_firstAmount.isEmpty())
            m_firstAmount = a.key;
    }
    account = new QComboBox(parent);
    makeLookupBox(account, dm, dm.names(LookupKind::Accounts), QStringLiteral("AName"), QStringLiteral("SAccount"));
    // Set as text, not by index, so the row's account is shown even if the list does not hold it.
    account->setEditText(accountName);
    form->addRow(QStringLiteral("账户名称："), account);
    member = new QComboBox(parent);
    makeLookupBox(member, dm, dm.names(LookupKind::FamilyMembers), QStringLiteral("FName"), QStringLiteral("SFamily"));
    member->setEditText(memberName);
    form->addRow(QStringLiteral("家庭成员："), member);
    remark = new QLineEdit(parent);
    remark->setMaxLength(50);
    form->addRow(QStringLiteral("备        注："), remark);
}

QString RecordFields::amount(const QString &key) const
{
    // The key must be one given to the constructor; value() returns a null pointer for others.
    return amounts.value(key)->text();
}

RecordInput RecordFields::input() const
{
    return {date->date().toString(QStringLiteral("yyyy-MM-dd")), amount(m_firstAmount), account->currentText(),
            member->currentText(), remark->text()};
}

QHash<QString, QWidget *> RecordFields::byField() const
{
    QHash<QString, QWidget *> fields{{QStringLiteral("account"), account},
                                     {QStringLiteral("member"), member},
                                     {QStringLiteral("remark"), remark},
                                     {QStringLiteral("date"), date}};
    // Amounts go in last, so an amount key equal to one of the four names above would replace that
    // entry.
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

} // namespace orvalo
