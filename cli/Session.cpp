/*
 * Opens the database file and a book in it for the commands, and writes their result rows. For
 * --book the order is fixed: the option is checked first, then the database is opened, because the
 * list of names is read from it, and then the book is entered with the password from the
 * environment.
 */
#include "cli/Session.h"

#include "cli/CommandLine.h"
#include "cli/Fields.h"
#include "core/Books.h"

#include <QFile>

namespace orvalo::cli {

Session::Session(const ProgramFolder &folder, QTextStream &out, QTextStream &err, const QDateTime &now)
    : m_folder(folder), m_out(out), m_err(err), m_now(now)
{
    m_values.TodayText = RunTimeValues::dateText(now.date());
}

void Session::openDatabase()
{
    if (!QFile::exists(m_folder.databasePath()))
        throw CommandError{QStringLiteral("no database at ") + m_folder.databasePath()};
    m_dm.openDatabase(m_folder.databasePath());
}

QString Session::password()
{
    return qEnvironmentVariable("ORVALO_PASSWORD");
}

void Session::openBook(const QString &name)
{
    Books(m_dm).enter(name, password());
}

void Session::openBookOption(const CommandLine &cl)
{
    const QString name = cl.value(QStringLiteral("book"));
    if (name.isEmpty())
        throw UsageError{QStringLiteral("--book is required")};
    openDatabase();
    if (!Books(m_dm).names().contains(name))
        throw CommandError{QStringLiteral("no such book: ") + name};
    openBook(name);
}

void Session::printRow(const QStringList &fields)
{
    // Each field is escaped before the join, so the tabs between fields are the separators.
    QStringList row;
    for (const QString &field : fields)
        row << escaped(field);
    m_out << row.join(QLatin1Char('\t')) << "\n";
}

} // namespace orvalo::cli
