#include "plans/ReminderFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace orvalo::ReminderFields {

void makeAmountEdit(QLineEdit *edit)
{
    edit->setMaxLength(10);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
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
