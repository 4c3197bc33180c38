/*
 * Puts stricter rules around QCommandLineParser. The constructor scans the raw words, sets up the
 * parser, parses, and then looks for repeated options; each refusal is a UsageError, so a
 * constructed object holds an accepted command line.
 */
#include "cli/CommandLine.h"

#include "cli/CliError.h"

namespace orvalo::cli {

CommandLine::CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flags,
                         bool stopAtFirstPositional)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Words after "--" are positional, and in the global pass the command's name ends the
        // scan, leaving later options to the second parse.
        if (arg == QLatin1String("--") || (stopAtFirstPositional && !arg.startsWith(QLatin1Char('-'))))
            break;
        // In "--remark --book" the parser would take "--book" as the remark. A value with a single
        // dash, such as -5, is let through.
        if (arg.startsWith(QLatin1String("--")) && !arg.contains(QLatin1Char('='))
            && valueOptions.contains(arg.mid(2)) && i + 1 < args.size()
            && args.at(i + 1).startsWith(QLatin1String("--")))
            throw UsageError{arg + QStringLiteral(" has a value that begins with --: write ") + arg
                             + QStringLiteral("=VALUE")};
    }
    // Makes -book mean --book instead of the separate letters b, o, o and k.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (stopAtFirstPositional)
        m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const QString &name : valueOptions)
        m_parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : flags)
        m_parser.addOption(QCommandLineOption(name));
    // parse() skips the first element as the program's name, so one is put in front. Unlike
    // process(), it reports an error by returning false and does not end the program.
    if (!m_parser.parse(QStringList{QStringLiteral("orvalo-cli")} + args))
        throw UsageError{m_parser.errorText()};
    // value() would return the last of several values and drop the others unnoticed.
    for (const QString &name : valueOptions)
        if (m_parser.values(name).size() > 1)
            throw UsageError{QStringLiteral("--") + name + QStringLiteral(" is given more than once")};
}

QStringList CommandLine::positional(int count, const QString &what) const
{
    const QStringList p = positional();
    if (p.size() != count)
        throw UsageError{what};
    return p;
}

} // namespace orvalo::cli
