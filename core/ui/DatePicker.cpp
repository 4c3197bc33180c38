#include "core/ui/DatePicker.h"

#include <QDateEdit>

namespace orvalo {

QDateEdit *makeDatePicker(const QDate &date, QWidget *parent)
{
    auto *picker = new QDateEdit(date, parent);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

} // namespace orvalo
