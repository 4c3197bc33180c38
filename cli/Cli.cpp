/*
 * Turns one raw command line into output and an exit code. The words are parsed twice: first for
 * the global options in front of the command, then in run() with the options the chosen command
 * declares. A command either runs directly or returns a step that is called once its book is open.
 * Errors travel up as exceptions and become a message and a code only in runCli; a type it does
 * not catch passes through to the caller.
 */
#include "cli/Cli.h"

#include "cli/CliError.h"
#include "cli/CommandLine.h"
#include "cli/CommandList.h"
#include "cli/Session.h"
#include "cli/Usage.h"
#include "core/DbError.h"
#include "core/ValidationError.h"

namespace orvalo {

namespace {

constexpr int Ok = 0;
constexpr int Failed = 1;
constexpr int BadUsage = 2;

// help, or help COMMAND: on standard output.
void printHelp(const QStringList &words, QTextStream &out)
{
    const cli::CommandList &list = cli::CommandList::all();
    if (words.isEmpty()) {
        out << cli::Usage::text(list);
        return;
    }
    int used = 0;
    const cli::Command &command = list.find(words, &used);
    // find() ignores trailing words. If only the first word of "dashboard extra" names a command,
    // used is 1 against a size of 2, and the request is refused instead of showing help for
    // something else.
    if (used != words.size())
        throw cli::UsageError{QStringLiteral("no such command: ") + words.join(QLatin1Char(' '))};
    out << cli::Usage::of(command);
}

void run(const QStringList &words, cli::Session &session)
{
    int used = 0;
    const cli::Command &command = cli::CommandList::all().find(words, &used);
    // The command's own words are cut off so that positional() holds only its arguments: for
    // "entry add income" used is 2 and "income" remains.
    const cli::CommandLine line(words.mid(used), command.valueOptions(), command.flags());
    const cli::Call call{command, line, session};
    if (command.run)
        return command.run(call);
    // CommandList::add asserts that exactly one of run and onBook is set, so onBook is callable
    // when run is empty.
    const cli::BookStep step = command.onBook(call);
    session.openBookOption(line);
    step(session);
}

} // namespace

int runCli(const QStringList &rawArgs, const QString &defaultHome, QTextStream &out, QTextStream &err)
{
    using cli::CommandError;
    using cli::UsageError;
    try {
        // Global options stop at the command; each command parses the rest itself.
        const cli::CommandLine global(rawArgs, {QStringLiteral("home")}, {QStringLiteral("help")}, true);
        const QStringList words = global.positional();
        // The comma operator prints the help and then yields Ok as the return value. Only a --help
        // in front of the command arrives here; one after it is left to the command's own parse.
        // Both forms of help return before a session is made.
        if (global.isSet(QStringLiteral("help")))
            return printHelp(words, out), Ok;
        if (words.value(0) == QLatin1String("help"))
            return printHelp(words.mid(1), out), Ok;
        if (words.isEmpty())
            throw UsageError{QStringLiteral("no command given")};
        const QString home = global.isSet(QStringLiteral("home")) ? global.value(QStringLiteral("home")) : defaultHome;
        // "Today" is read once, here; every command takes it from the session.
        cli::Session session{ProgramFolder(home), out, err, QDateTime::currentDateTime()};
        run(words, session);
        return Ok;
    } catch (const UsageError &e) {
        err << "orvalo-cli: " << e.message << "\n" << cli::Usage::text(cli::CommandList::all());
        return BadUsage;
    } catch (const CommandError &e) {
        err << "orvalo-cli: " << e.message << "\n";
        return Failed;
    } catch (const ValidationError &e) {
        err << "orvalo-cli: " << e.message << "\n";
        return Failed;
    } catch (const DbError &e) {
        // what() is a byte string, and fromStdString() reads it as UTF-8.
        err << "orvalo-cli: " << QString::fromStdString(e.what()) << "\n";
        return Failed;
    }
}

} // namespace orvalo
