/*
 * Runs a window's operation through guarded() and turns a ValidationError it lets out into a
 * message and a focus change.
 */
#include "core/ui/Refusal.h"

#include "core/ValidationError.h"
#include "core/ui/Messages.h"

#include <QLineEdit>

namespace orvalo {

bool attempt(QWidget *parent, const std::function<void()> &operation, const QHash<QString, QWidget *> &fields)
{
    try {
        return guarded(parent, operation);
    } catch (const ValidationError &refused) {
        Messages::info(parent, refused.message);
        // A field missing from the map gives a null pointer here, and the focus is not moved.
        if (QWidget *field = fields.value(refused.field))
            field->setFocus();
        return false;
    }
}

void makePasswordEdit(QWidget *widget)
{
    auto *edit = qobject_cast<QLineEdit *>(widget);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(20);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 64;"));
}

} // namespace orvalo
