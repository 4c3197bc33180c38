/*
 * Sorts a command's declared options into the two lists that CommandLine needs, and gives a
 * running call its parsed values and checked arguments.
 */
#include "cli/Command.h"

#include "cli/CliError.h"
#include "cli/CommandLine.h"

namespace orvalo::cli {

QStringList Command::valueOptions() const
{
    QStringList names;
    for (const Option &o : options)
        if (!o.value.isEmpty())
            names << o.name;
    // The parser must know the family options too, or it would reject them as unknown before the
    // command could refuse them itself. They are parsed as taking a value.
    return names + familyOptions;
}

QStringList Command::flags() const
{
    QStringList names;
    for (const Option &o : options)
        if (o.value.isEmpty())
            names << o.name;
    return names;
}

QString Call::value(const QString &name) const
{
    return line.value(name);
}

bool Call::isSet(const QString &name) const
{
    return line.isSet(name);
}

QStringList Call::arguments() const
{
    const QStringList given = line.positional();
    const qsizetype declared = command.arguments.size();
    const bool repeated = declared > 0 && command.arguments.last().name.endsWith(QLatin1String("..."));
    // A last argument named "FILE..." makes the declared count a minimum: with one declared, one
    // or more words pass and none is refused.
    if (repeated ? given.size() >= declared : given.size() == declared)
        return given;
    // Names the first surplus word: with one argument declared and "a b" given, index 1 is "b".
    if (command.argumentRefusal.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument: ") + given.value(int(declared))};
    throw UsageError{command.argumentRefusal};
}

} // namespace orvalo::cli
