/*
 * Builds a line edit holding the host name, cut to 40 characters if longer.
 */
#include "sync/ui/ComputerName.h"

#include <QLineEdit>
#include <QSysInfo>

namespace orvalo {

QLineEdit *computerNameEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(40);
    edit->setText(QSysInfo::machineHostName());
    return edit;
}

} // namespace orvalo
