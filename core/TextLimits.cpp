/*
 * Holds texts to their limits, counting a surrogate pair as one character, and either refuses or
 * shortens what is too long.
 */
#include "core/TextLimits.h"

#include "core/ValidationError.h"

#include <QList>

namespace orvalo::TextLimits {

void requireAtMost(const QString &text, int max, const QString &field, const QString &label)
{
    // Counted in characters as a reader sees them, not in UTF-16 units.
    if (text.toUcs4().size() > max)
        throw ValidationError(field, QStringLiteral("%1 长度不能大于%2！").arg(label).arg(max));
}

QString cut(const QString &text, int max)
{
    qsizetype end = 0;
    // A pair is taken whole, never split; a high surrogate at the very end counts alone, so end
    // cannot pass the text's size.
    for (int n = 0; n < max && end < text.size(); ++n)
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

void requireName(const QString &name, const QString &field, const QString &emptyMessage, const QString &label)
{
    if (isBlank(name))
        throw ValidationError(field, emptyMessage);
    requireAtMost(name, Name, field, label);
}

} // namespace orvalo::TextLimits
