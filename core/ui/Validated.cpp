/*
 * Runs an operation through guarded() and turns a ValidationError into a message and a false
 * result.
 */
#include "core/ui/Validated.h"

#include "core/ValidationError.h"
#include "core/ui/Messages.h"

#include <QWidget>

namespace orvalo {

bool validated(QWidget *parent, const std::function<void()> &operation, const QHash<QString, QWidget *> &fields)
{
    try {
        return guarded(parent, operation);
    } catch (const ValidationError &e) {
        Messages::info(parent, e.message);
        // A field name without an entry yields null, so only the message is shown.
        if (QWidget *field = fields.value(e.field))
            field->setFocus();
        return false;
    }
}

} // namespace orvalo
