#pragma once

#include <QList>
#include <QStringList>
#include <functional>

namespace orvalo::cli {

class CommandLine;
class Session;

// An option as the help shows it: --name VALUE, or a flag when it has no value.
struct Option
{
    QString name;
    QString value = {}; // the value's placeholder; empty for a flag
    QString help;
    bool required = false; // shown without brackets; the command itself says when it is missing
};

// A positional argument; a name ending in "..." stands for one or more.
struct Argument
{
    QString name;
    QString help;
};

struct Call;

// What a book command does once the book named by --book is open.
using BookStep = std::function<void(Session &book)>;

// One subcommand, declared once: its words, arguments, options and help, and what it runs. A book
// command reads its command line first (bad usage is found before the book is touched) and returns
// the step that the opened book is given to.
struct Command
{
    QStringList words;
    QList<Argument> arguments = {};
    QString argumentRefusal = {}; // the usage error when the count differs; "unexpected argument" when empty
    QList<Option> options = {};
    QStringList familyOptions = {}; // others of the family: parsed so that the command refuses them by name
    QString help;
    std::function<void(const Call &)> run = {};
    std::function<BookStep(const Call &)> onBook = {};

    QString name() const { return words.join(QLatin1Char(' ')); }
    QStringList valueOptions() const;
    QStringList flags() const;
};

// A command being run: its declaration, its parsed command line and the session.
struct Call
{
    const Command &command;
    const CommandLine &line;
    Session &session;

    QString value(const QString &name) const;
    bool isSet(const QString &name) const;
    // The positional arguments, as many as the command declares.
    QStringList arguments() const;
};

} // namespace orvalo::cli
