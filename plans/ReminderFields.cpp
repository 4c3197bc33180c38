/*
 * Sets the length and character limits of the reminder inputs.
 */
#include "plans/ReminderFields.h"

#include "core/ui/AmountEdit.h"

#include <QLabel>
#include <QLineEdit>

namespace orvalo::ReminderFields {

void makeAmountEdit(QLineEdit *edit)
{
    // The qualifier is needed: unqualified, this would call itself without end.
    orvalo::makeAmountEdit(edit);
}

void makeHintEdit(QLineEdit *edit)
{
    edit->setMaxLength(50);
}

QLabel *note(QWidget *parent)
{
    return new QLabel(QStringLiteral("说明：每月 记账金额 达到 提醒金额 就有提示。"), parent);
}

} // namespace orvalo::ReminderFields
