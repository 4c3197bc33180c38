/*
 * Sets up a given line edit for password entry; the widget passed in must be a QLineEdit.
 */
#include "core/ui/PasswordEdit.h"

#include <QLineEdit>

namespace orvalo {

void makePasswordEdit(QWidget *widget)
{
    auto *edit = qobject_cast<QLineEdit *>(widget);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(20);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 64;"));
}

} // namespace orvalo
