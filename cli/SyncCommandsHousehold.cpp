// A household of devices: starting it with a book, joining it with the password, admitting a device.
#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "cli/SyncCommands.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SyncRound.h"

namespace orvalo::cli {

// The commands depend on each other across devices: init creates the household, join on another
// device prints a code, and admit takes that code on a device already in.
void addSyncHouseholdCommands(CommandList &list)
{
    list.add({
        .words = {"sync", "init"},
        .argumentRefusal = "sync init takes only --book and --folder",
        .options = {options::book,
                    {.name = "folder", .value = "DIR", .help = "the folder a sync program keeps in step", .required = true}},
        .help = "make the book the household's shared book, kept in DIR/orvalo-sync; the sync password is read from "
                "ORVALO_SYNC_PASSWORD (ORVALO_SYNC_WEAK_KDF=1 gives it the tests' weak cost, which a device refuses "
                "without that setting); prints this device's name",
        .run =
            [](const Call &c) {
                c.arguments();
                // Read before the book is opened, so a missing folder ends as a usage error with
                // the database untouched.
                const QString folder = syncedge::folderOption(c);
                Session &s = c.session;
                s.openBookOption(c.line);
                // Two passwords are in play: the line above has used the book's own, and this is
                // the household's. Without it the command stops before the device identity is
                // read.
                const auto password = syncedge::password();
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    // start has to return before its result can be printed, so a refusal leaves
                    // standard output empty.
                    s.out() << sync::SyncRound::start(s.dm(), identity, folder, password) << "\n";
                });
            },
    });
    list.add({
        .words = {"sync", "join"},
        .argumentRefusal = "sync join takes only --folder",
        .options = {{.name = "folder", .value = "DIR", .help = "the folder that holds orvalo-sync", .required = true}},
        .help = "take part in the household kept in DIR with the password from ORVALO_SYNC_PASSWORD: the shared "
                "book is made here from DIR; prints this device's name, the book, and as its last line the code that "
                "a device already in types to admit this one (sync admit CODE)",
        .run =
            [](const Call &c) {
                c.arguments();
                const QString folder = syncedge::folderOption(c);
                Session &s = c.session;
                // Only the database is opened. There is no --book here, because the join itself
                // makes the shared book.
                s.openDatabase();
                const auto password = syncedge::password();
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    // Printing starts after the join has returned, so the lines below appear
                    // together or, if it throws, not at all.
                    const sync::SyncRound::Joined joined = sync::SyncRound::join(s.dm(), identity, folder, password);
                    s.out() << joined.pseudonym << "\n";
                    s.printRow({QStringLiteral("book"), joined.book});
                    s.printRow({QStringLiteral("applied"), QString::number(joined.applied)});
                    // The code stays the last line, on its own and without a label, as the help
                    // text promises. New output belongs above it.
                    s.out() << joined.code << "\n";
                });
            },
    });
    list.add({
        .words = {"sync", "admit"},
        .arguments = {{.name = "CODE", .help = "the code sync join printed on the new device"}},
        .argumentRefusal = "sync admit needs one code",
        .help = "let the device that shows CODE write to the household (on a device already in); prints its name",
        .run =
            [](const Call &c) {
                // first() needs a list that is not empty, so this relies on arguments() to refuse
                // a call without CODE.
                const QString code = c.arguments().first();
                Session &s = c.session;
                // The empty name takes whichever book syncs, since admit has no --book. The call
                // also opens the database, which withExchange expects to be open.
                syncedge::openSyncedBook(s, QString());
                syncedge::withExchange(s, [&](sync::DeviceIdentity &identity, sync::FolderExchange &exchange) {
                    s.out() << sync::SyncHousehold::admit(exchange, identity, code) << "\n";
                });
            },
    });
}

} // namespace orvalo::cli
