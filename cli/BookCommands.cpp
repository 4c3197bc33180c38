// The database's books, the dashboard, and the backup and restore of the whole database.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/Dashboard.h"
#include "core/DbError.h"

#include <QFileInfo>

namespace orvalo::cli {

void addBookCommands(CommandList &list)
{
    list.add({
        .words = {"dashboard"},
        .argumentRefusal = "dashboard takes only --book",
        .options = {{.name = "book", .value = "B", .help = "the book; none or an unknown one shows the empty figures"}},
        .help = "the dashboard figures and the income/expense status",
        .run =
            [](const Call &c) {
                // Called for its check alone: the command declares no arguments, so a stray word
                // throws UsageError before the database is opened.
                c.arguments();
                Session &s = c.session;
                const QString book = c.value(QStringLiteral("book"));
                s.openDatabase();
                // An unknown book shows the empty figures; a known one needs its password.
                if (!book.isEmpty() && Books(s.dm()).names().contains(book))
                    s.openBook(book);
                // The name is passed on even when it is empty or unknown and no book was opened;
                // those are the cases the help text describes as showing the empty figures.
                const Dashboard d = Dashboard::compute(s.dm().db(), book);
                for (const Dashboard::Field &field : d.fields())
                    s.printRow({field.caption, field.value.toDisplay()});
                s.out() << d.statusText() << "\n";
            },
    });
    list.add({
        .words = {"book", "create"},
        .arguments = {{.name = "NAME", .help = "the new book's name"}},
        .argumentRefusal = "book create needs one name",
        .options = {{.name = "no-defaults", .help = "start with empty lists instead of the default names"}},
        .help = "a new book; its password is read from ORVALO_PASSWORD",
        .run =
            [](const Call &c) {
                // arguments() throws unless exactly one word was given, so first() has an element
                // to return.
                const QString name = c.arguments().first();
                Session &s = c.session;
                s.openDatabase();
                const NewBookRequest request{name, Session::password(), Session::password(), QString()};
                // This one group fills the first three places of CopyOptions below, while the last
                // three are Empty whatever the flag says. With --no-defaults all six are therefore
                // Empty; without it three are Defaults and three Empty.
                const CopyGroup names{c.isSet(QStringLiteral("no-defaults")) ? CopyGroup::Empty : CopyGroup::Defaults, {}};
                Books(s.dm()).createBook(request, CopyOptions{names, names, names, {CopyGroup::Empty, {}},
                                                              {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}});
                s.out() << "created book " << escaped(request.name) << "\n";
            },
    });
    list.add({
        .words = {"book", "list"},
        .argumentRefusal = "book list takes no arguments",
        .help = "the books, one per line",
        .run =
            [](const Call &c) {
                c.arguments();
                c.session.openDatabase();
                for (const QString &name : Books(c.session.dm()).names())
                    c.session.printRow({name});
            },
    });
    list.add({
        .words = {"backup"},
        .arguments = {{.name = "DIR", .help = "the folder the copy is written to"}},
        .argumentRefusal = "backup needs one folder",
        .help = "an encrypted copy of the database as DIR/yyyy-mm-dd.hbq; prints its name",
        .run =
            [](const Call &c) {
                const QString folder = c.arguments().first();
                // Checked before the database is opened, so a mistyped folder is refused without
                // touching it. isDir() is also false for a path that names a plain file.
                if (!QFileInfo(folder).isDir())
                    throw CommandError{QStringLiteral("no such folder: ") + folder};
                Session &s = c.session;
                s.openDatabase();
                // The day comes from the session, not from a new look at the clock, so a run that
                // crosses midnight keeps the date it started with. The path is printed only after
                // backup() has returned, so an exception from it leaves no path on standard
                // output.
                const QString target = BackupRestore::backupFileName(folder, s.todayText());
                BackupRestore::backup(s.dm().db(), target);
                s.out() << target << "\n";
            },
    });
    list.add({
        .words = {"restore"},
        .arguments = {{.name = "FILE", .help = "the backup"}},
        .argumentRefusal = "restore needs one file",
        .options = {{.name = "repair",
                     .help = "a backup whose balances or kept totals contradict its records is restored with them "
                             "rebuilt first, each change printed"}},
        .help = "replace the database with a checked backup, as the restore dialog does; prints the kept copy",
        .run =
            [](const Call &c) {
                const QString file = c.arguments().first();
                // Without --repair the mode is AsIs; the rebuilding described in the option's help
                // has to be asked for.
                const auto mode = c.isSet(QStringLiteral("repair")) ? BackupRestore::RestoreMode::Repair
                                                                     : BackupRestore::RestoreMode::AsIs;
                Session &s = c.session;
                s.openDatabase();
                try {
                    // The kept copy's path is printed first and the repairs follow, one per line,
                    // so a caller can take the first line as the path whether or not there are
                    // repairs.
                    const BackupRestore::Restored restored = BackupRestore::restore(s.dm().db(), s.folder(), file, mode);
                    s.out() << restored.kept << "\n";
                    for (const QString &change : restored.repairs)
                        s.out() << change << "\n";
                } catch (const DbError &e) {
                    // DbError is told apart by its text, so this comparison depends on BusyMessage
                    // being thrown word for word. A busy database goes on unchanged to runCli,
                    // which prints the plain message. Any other DbError is wrapped: a what() of
                    // "x" becomes "数据恢复失败！ (x)". Both ways end in exit code 1.
                    if (qstrcmp(e.what(), BusyMessage) == 0)
                        throw;
                    throw CommandError{QStringLiteral("数据恢复失败！ (") + QString::fromStdString(e.what()) + QLatin1Char(')')};
                }
            },
    });
}

} // namespace orvalo::cli
