#pragma once

#include <QCommandLineParser>
#include <QStringList>

namespace orvalo::cli {

// One command line parsed by QCommandLineParser: options that take a value, flags, and positional
// arguments. An option's value that looks like an option must be written --option=VALUE, and an
// option may be given once: both would otherwise be misread silently.
class CommandLine
{
public:
    CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flags = {},
                bool stopAtFirstPositional = false);

    QString value(const QString &name) const { return m_parser.value(name); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }

    // The positional arguments, exactly count of them.
    QStringList positional(int count, const QString &what) const;

private:
    QCommandLineParser m_parser;
};

} // namespace orvalo::cli
