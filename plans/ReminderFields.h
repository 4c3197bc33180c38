#pragma once

class QLabel;
class QLineEdit;
class QWidget;

namespace orvalo {

// The input rules the reminder window and its modify dialog share.
namespace ReminderFields {

// At most 10 characters, only digits and a point.
void makeAmountEdit(QLineEdit *edit);
// At most 50 characters.
void makeHintEdit(QLineEdit *edit);
// "说明：每月 记账金额 达到 提醒金额 就有提示。"
QLabel *note(QWidget *parent);

} // namespace ReminderFields
} // namespace orvalo
