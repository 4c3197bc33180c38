#pragma once

class QDate;
class QDateEdit;
class QWidget;

namespace orvalo {

// A date box showing "yyyy-mm-dd" with a calendar to pick from.
QDateEdit *makeDatePicker(const QDate &date, QWidget *parent);

} // namespace orvalo
