// Syncing one book through a household folder: start it, exchange, and what the folder holds.
#include "cli/SyncCommands.h"

#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/Roster.h"

#include <QFileInfo>

namespace orvalo::cli {

namespace syncedge {

sync::SyncHousehold::Password password()
{
    sync::SyncHousehold::Password p{.text = qgetenv("ORVALO_SYNC_PASSWORD")};
    if (qEnvironmentVariable("ORVALO_SYNC_WEAK_KDF") == QLatin1String("1")) {
        p.cost = sync::KdfParams::weakForTests();
        p.floor = sync::KdfFloor::WeakAllowedForTests;
    }
    if (p.text.isEmpty())
        throw CommandError{QStringLiteral("the sync password is read from ORVALO_SYNC_PASSWORD, which is empty")};
    return p;
}

sync::DeviceIdentity identity(Session &session)
{
    return sync::DeviceIdentity::ofProgramFolder(session.folder().root());
}

void guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const sync::HouseholdRefused &e) {
        throw CommandError{QString::fromStdString(e.what())};
    } catch (const sync::CopiedProgramFolder &) {
        throw CommandError{QStringLiteral("this program folder is a copy of another device's: run sync join "
                                          "--folder DIR to take part as a new device")};
    } catch (const sync::NotJoined &) {
        throw CommandError{QStringLiteral("this program folder does not sync: run sync init or sync join")};
    }
}

} // namespace syncedge

void addSyncCommands(CommandList &list)
{
    list.add({
        .words = {"sync", "init"},
        .argumentRefusal = "sync init takes only --book and --folder",
        .options = {options::book,
                    {.name = "folder", .value = "DIR", .help = "the folder a sync program keeps in step", .required = true}},
        .help = "make the book the household's shared book, kept in DIR/orvalo-sync; the sync password is read from "
                "ORVALO_SYNC_PASSWORD; prints this device's name",
        .run =
            [](const Call &c) {
                c.arguments();
                const QString folder = c.value(QStringLiteral("folder"));
                if (folder.isEmpty())
                    throw UsageError{QStringLiteral("--folder is required")};
                Session &s = c.session;
                s.openBookOption(c.line);
                const auto password = syncedge::password();
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    sync::SyncHousehold::start(s.dm().db(), s.dm().book(), identity, folder, password,
                                               s.values().wallClock, s.todayText());
                    s.out() << sync::FolderExchange(s.dm().db(), identity).pseudonym() << "\n";
                });
            },
    });
    list.add({
        .words = {"sync", "status"},
        .argumentRefusal = "sync status takes no arguments",
        .help = "the household folder, this device, the book that syncs and how far it is published",
        .run =
            [](const Call &c) {
                c.arguments();
                Session &s = c.session;
                s.openDatabase();
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    sync::FolderExchange exchange(s.dm().db(), identity);
                    const auto &book = exchange.book();
                    s.printRow({QStringLiteral("folder"), identity.household->folder});
                    s.printRow({QStringLiteral("household"), QString::fromLatin1(identity.household->id.toHex())});
                    s.printRow({QStringLiteral("device"), exchange.pseudonym()});
                    s.printRow({QStringLiteral("book"), book.book});
                    s.printRow({QStringLiteral("operations"), QString::number(book.lastSeq)});
                    s.printRow({QStringLiteral("published"), QString::number(exchange.publishedHead(exchange.pseudonym()).seq)});
                    s.printRow({QStringLiteral("admitted"), exchange.roster().find(identity.keys.id) ? QStringLiteral("yes")
                                                                                                    : QStringLiteral("no")});
                });
            },
    });
    list.add({
        .words = {"sync", "devices"},
        .argumentRefusal = "sync devices takes no arguments",
        .help = "the household's devices, one per line: name, admitted or waiting, operations in the folder",
        .run =
            [](const Call &c) {
                c.arguments();
                Session &s = c.session;
                s.openDatabase();
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    sync::FolderExchange exchange(s.dm().db(), identity);
                    const sync::Roster roster = exchange.roster();
                    auto row = [&](const sync::Roster::Device &d, const QString &state) {
                        const QString who = d.id == identity.keys.id ? state + QStringLiteral(" (this device)") : state;
                        s.printRow({d.pseudonym, who, QString::number(exchange.publishedHead(d.pseudonym).seq)});
                    };
                    for (const sync::Roster::Device &d : roster.admitted())
                        row(d, QStringLiteral("admitted"));
                    for (const sync::Roster::Device &d : roster.waiting())
                        row(d, QStringLiteral("waiting"));
                });
            },
    });
}

} // namespace orvalo::cli
