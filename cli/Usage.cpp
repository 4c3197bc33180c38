/*
 * Builds the tool's help texts from the command list, so that a command's words, arguments and
 * options are described only where it is registered. Both the full listing and the page of one
 * command turn a command into its parts with tail and lay them out with wrap. The listing also
 * merges neighbouring commands that differ only in their first word.
 */
#include "cli/Usage.h"

namespace orvalo::cli {

namespace {

constexpr int Width = 100;
const QString Indent = QStringLiteral("        ");

// Words filled into lines of at most Width columns; lines after the first start with indent.
QString wrap(const QString &first, const QStringList &words, const QString &indent)
{
    QString out = first;
    qsizetype column = first.size();
    // True while no space is needed before the next word, which includes a first part that already
    // ends in one.
    bool lineEmpty = first.isEmpty() || first.endsWith(QLatin1Char(' '));
    for (const QString &word : words) {
        // The 1 is the space before the word: at column 90 a word of 9 still fits in 100, and one
        // of 10 moves to the next line. A word too long for any line is put on a line of its own,
        // uncut.
        if (!lineEmpty && column + 1 + word.size() > Width) {
            out += QLatin1Char('\n') + indent;
            column = indent.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + QLatin1Char('\n');
}

QString wrap(const QString &first, const QString &text, const QString &indent)
{
    return wrap(first, text.split(QLatin1Char(' '), Qt::SkipEmptyParts), indent);
}

QString optionText(const Option &o)
{
    return QStringLiteral("--") + o.name + (o.value.isEmpty() ? QString() : QLatin1Char(' ') + o.value);
}

// The words after the first, the arguments and the options; e.g. "add", "--book B", "[--date D]".
QStringList tail(const Command &c)
{
    QStringList parts = c.words.mid(1);
    for (const Argument &a : c.arguments)
        parts << a.name;
    for (const Option &o : c.options)
        parts << (o.required ? optionText(o) : QLatin1Char('[') + optionText(o) + QLatin1Char(']'));
    return parts;
}


const char *const Notes =
    "A value that begins with -- is given as --option=VALUE, and an option is given once.\n"
    "Tab-separated fields escape tab, newline, carriage return and backslash as \\t, \\n, \\r and \\\\.\n"
    "A command that opens a book reads its password from ORVALO_PASSWORD.\n"
    "Exit 0 on success, 1 with a one-line message on standard error, 2 for bad usage.\n";

} // namespace

QString Usage::text(const CommandList &list)
{
    QString out = QStringLiteral("usage: orvalo-cli [--home DIR] COMMAND ...\n"
                                 "       orvalo-cli help [COMMAND]   a command's arguments and options\n"
                                 "commands:\n");
    const std::vector<Command> &commands = list.commands();
    // The same command of several kinds (debt, credit, invest) is shown once.
    for (size_t i = 0; i < commands.size();) {
        const Command &c = commands[i];
        QStringList firstWords{c.words.first()};
        size_t next = i + 1;
        // Only neighbours are merged, so the order of registration matters. Three adjacent
        // commands debt add, credit add and invest add with equal tails and help become
        // debt|credit|invest add.
        while (next < commands.size() && tail(commands[next]) == tail(c) && commands[next].help == c.help) {
            firstWords << commands[next].words.first();
            ++next;
        }
        out += wrap(QStringLiteral("  ") + firstWords.join(QLatin1Char('|')), tail(c), Indent);
        // Help text is indented by 6, between the command at 2 and its continuation lines at 8.
        out += wrap(Indent.left(6), c.help, Indent.left(6));
        i = next;
    }
    return out + QLatin1String(Notes);
}

QString Usage::of(const Command &c)
{
    QString out = wrap(QStringLiteral("usage: orvalo-cli [--home DIR] ") + c.words.first(), tail(c), Indent);
    out += wrap(QString(), c.help, QString());
    const auto column = [](const QString &name, const QString &help) {
        // The name column is 2 + 20 + 1 = 23 wide, which is also the indent of the following
        // lines, so wrapped help stays aligned. A name longer than 20 is not cut; it pushes its
        // first help line to the right.
        return wrap(QStringLiteral("  ") + name.leftJustified(20) + QLatin1Char(' '), help, QString(23, QLatin1Char(' ')));
    };
    if (!c.arguments.isEmpty()) {
        out += QStringLiteral("arguments:\n");
        for (const Argument &a : c.arguments)
            out += column(a.name, a.help);
    }
    if (!c.options.isEmpty()) {
        out += QStringLiteral("options:\n");
        for (const Option &o : c.options)
            out += column(optionText(o), o.help);
    }
    return out;
}

} // namespace orvalo::cli
