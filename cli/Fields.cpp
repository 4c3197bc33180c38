/*
 * Turns command-line text into dates and row IDs, throwing UsageError for what does not fit, and
 * escapes text for tab-separated output.
 */
#include "cli/Fields.h"

#include "cli/CliError.h"

namespace orvalo::cli {

QDate parseDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{QStringLiteral("not a date (YYYY-MM-DD): ") + text};
    return date;
}

qint64 parseId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("not an ID: ") + text};
    return id;
}

QString escaped(QString field)
{
    // Backslashes go first: done last, this would double the ones the other three replacements put
    // in.
    field.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    field.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    field.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    field.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return field;
}

} // namespace orvalo::cli
