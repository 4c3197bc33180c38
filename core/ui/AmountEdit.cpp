/*
 * Restricts a line edit by length and character set; order goes unchecked, so "1..2" can still be
 * typed.
 */
#include "core/ui/AmountEdit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace orvalo {

void makeAmountEdit(QLineEdit *edit, bool signAllowed)
{
    edit->setMaxLength(10);
    const QString allowed = signAllowed ? QStringLiteral("[-0-9.]*") : QStringLiteral("[0-9.]*");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), edit));
}

} // namespace orvalo
