// Commands that need no book: the database file, quick codes and the calendar.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Session.h"
#include "core/LunarCalendar.h"
#include "core/QuickCode.h"

#include <QFile>

namespace orvalo::cli {

void addToolCommands(CommandList &list)
{
    list.add({
        .words = {"init"},
        .argumentRefusal = "init takes no arguments",
        .help = "create Data/db.hbq when there is none",
        .run =
            [](const Call &c) {
                c.arguments();
                const QString path = c.session.folder().databasePath();
                // An existing file is left as it is and the command still succeeds, so init can be
                // run again. createDatabase is reached only when no file is there.
                if (QFile::exists(path)) {
                    c.session.out() << "database already present: " << path << "\n";
                    return;
                }
                // The folder reports failure by its return value, which is turned here into an
                // error that names the path.
                if (!c.session.folder().createDatabase())
                    throw CommandError{QStringLiteral("cannot write ") + path};
                c.session.out() << "created " << path << "\n";
            },
    });
    list.add({
        .words = {"quickcode"},
        .arguments = {{.name = "NAME...", .help = "the names"}},
        .argumentRefusal = "quickcode needs at least one name",
        .help = "the quick code of each name",
        .run =
            [](const Call &c) {
                // One line is printed per name in the order given, so the third line belongs to
                // the third name.
                for (const QString &name : c.arguments())
                    c.session.out() << quickCode(name, 2, 255) << "\n";
            },
    });
    list.add({
        .words = {"lunar"},
        .arguments = {{.name = "YYYY-MM-DD...", .help = "the days"}},
        .argumentRefusal = "lunar needs at least one date",
        .help = "the lunar date text of each day",
        .run =
            [](const Call &c) {
                // All dates are parsed before the first line is printed. If parseDate throws on
                // the third date, nothing has been written for the first two, and the output is
                // either complete or empty.
                QList<QDate> dates;
                for (const QString &text : c.arguments())
                    dates << parseDate(text);
                for (const QDate &date : dates)
                    c.session.out() << LunarCalendar::lunarText(date) << "\n";
            },
    });
    // Takes a single day: the handler uses the first argument, where lunar goes through the whole
    // list.
    list.add({
        .words = {"dateline"},
        .arguments = {{.name = "YYYY-MM-DD", .help = "the day"}},
        .argumentRefusal = "dateline needs one date",
        .help = "the status-bar date line of a day",
        .run = [](const Call &c) { c.session.out() << LunarCalendar::dateLine(parseDate(c.arguments().first())) << "\n"; },
    });
}

} // namespace orvalo::cli
