// Syncing the shared book through the household folder, and what the folder holds.
#include "cli/SyncCommands.h"

#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/Roster.h"
#include "sync/exchange/SyncRound.h"

#include <QFileInfo>

namespace orvalo::cli {

namespace syncedge {

sync::SyncHousehold::Password password()
{
    // The check is made on the text that SyncRound::password returns, not on the raw bytes.
    // Callers run this outside guarded, so it throws its own CommandError.
    const sync::SyncHousehold::Password p = sync::SyncRound::password(qgetenv("ORVALO_SYNC_PASSWORD"));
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
    // Handlers are tried from top to bottom, so the household's own exceptions stand before the
    // two general ones, and a copied or unjoined folder gets a message that says which command to
    // run.
    try {
        step();
    } catch (const sync::HouseholdRefused &e) {
        throw CommandError{QString::fromStdString(e.what())};
    } catch (const sync::CopiedProgramFolder &) {
        throw CommandError{QStringLiteral("this program folder is a copy of another device's: run sync join "
                                          "--folder DIR to take part as a new device")};
    } catch (const sync::NotJoined &) {
        throw CommandError{QStringLiteral("this program folder does not sync: run sync init or sync join")};
    } catch (const std::logic_error &e) {
        // This handler and the next also take the derived standard types, such as
        // std::invalid_argument here and std::system_error below. An exception outside both
        // families, such as std::bad_alloc, passes through unchanged.
        throw CommandError{QString::fromStdString(e.what())};
    } catch (const std::runtime_error &e) {
        throw CommandError{QString::fromStdString(e.what())};
    }
}

QString openSyncedBook(Session &s, const QString &named)
{
    // The database comes first because the synced book's name is read from it. The book is entered
    // last, after the name check, so a wrong --book is refused before the book's password is used.
    s.openDatabase();
    const auto synced = sync::FolderExchange::syncedBook(s.dm().db());
    if (!synced)
        throw CommandError{QStringLiteral("no book of this database syncs: run sync init or sync join")};
    // An empty name accepts whichever book syncs. If that is Home, both no name and Home go on,
    // while Shop is refused with a message that names Home.
    if (!named.isEmpty() && named != *synced)
        throw CommandError{QStringLiteral("the book that syncs here is ") + *synced};
    s.openBook(*synced);
    return *synced;
}

void withExchange(Session &session, const std::function<void(sync::DeviceIdentity &, sync::FolderExchange &)> &step)
{
    // Identity and exchange are built inside guarded, so what their construction throws is
    // translated just like what the step throws.
    guarded([&] {
        sync::DeviceIdentity identity = syncedge::identity(session);
        // The exchange is built from the identity and so is declared after it, which also destroys
        // it first. Both end with this block: a step must not keep the references it is given.
        sync::FolderExchange exchange(session.dm().db(), identity);
        step(identity, exchange);
    });
}

QString folderOption(const Call &call)
{
    // An option given with an empty value is refused like one that was left out.
    const QString folder = call.value(QStringLiteral("folder"));
    if (folder.isEmpty())
        throw UsageError{QStringLiteral("--folder is required")};
    return folder;
}

} // namespace syncedge

// The handlers capture nothing and reach the session through the Call they are given, so the list
// can keep them after this function returns.
void addSyncCommands(CommandList &list)
{
    list.add({
        .words = {"sync", "now"},
        .argumentRefusal = "sync now takes only --book",
        .options = {{.name = "book", .value = "B", .help = "the book that syncs (its password is read from ORVALO_PASSWORD)"}},
        .help = "publish this device's operations and merge the others'; prints the operations sent, received, "
                "applied and refused. Once every device holds all of them and ORVALO_SYNC_CHECKPOINT_OPS (1000) "
                "came since the last checkpoint, also seals one for new devices to start from",
        .run =
            [](const Call &c) {
                // Called for its effect, as the result is dropped. It stands first so that the
                // arguments are dealt with before the database is opened.
                c.arguments();
                Session &s = c.session;
                // An empty --book means the book that syncs. The book has to be open before the
                // round, which works on s.dm().
                syncedge::openSyncedBook(s, c.value(QStringLiteral("book")));
                syncedge::guarded([&] {
                    sync::DeviceIdentity identity = syncedge::identity(s);
                    // The whole round is over before the first row is printed, so a round that
                    // throws leaves no partial result on standard output.
                    const sync::SyncRound::Report r =
                        sync::SyncRound::run(s.dm(), identity, {.checkpointEvery = sync::SyncRound::checkpointEveryFromEnvironment()});
                    // Zero means that no checkpoint was sealed in this round, and the note is then
                    // left out. Like the other notes, it goes to standard error, so that standard
                    // output carries only the four rows.
                    if (r.checkpoint)
                        s.err() << "a checkpoint of the book's " << r.checkpoint
                                << " operations was sealed for new devices to start from\n";
                    // These four rows are printed even when they are zero, so a reader of the
                    // output finds the same rows in the same order after each successful round.
                    s.printRow({QStringLiteral("sent"), QString::number(r.sent)});
                    s.printRow({QStringLiteral("received"), QString::number(r.received)});
                    s.printRow({QStringLiteral("applied"), QString::number(r.applied)});
                    s.printRow({QStringLiteral("refused"), QString::number(r.refused)});
                    // This count and the three after it describe what the round left open or found
                    // odd. Each is mentioned only when it is not zero, so a round without any of
                    // them adds no notes here.
                    if (r.unreadable)
                        s.err() << r.unreadable << " file(s) not readable yet (perhaps still arriving); read again next time\n";
                    if (r.waiting)
                        s.err() << r.waiting << " operation(s) wait for earlier ones to arrive\n";
                    if (r.behind)
                        s.err() << r.behind << " device(s) published more than has arrived here yet\n";
                    if (r.cloned)
                        s.err() << r.cloned << " operation(s) differ from the ones held under the same id: a device "
                                               "was copied\n";
                });
            },
    });
    list.add({
        .words = {"sync", "status"},
        .argumentRefusal = "sync status takes no arguments",
        .help = "the household folder, this device, the book that syncs, how far it is published and how many "
                "operations the latest checkpoint holds",
        .run =
            [](const Call &c) {
                c.arguments();
                Session &s = c.session;
                // withExchange needs an open database. The book itself is not entered, so this
                // command works without the book's password.
                s.openDatabase();
                syncedge::withExchange(s, [&](sync::DeviceIdentity &identity, sync::FolderExchange &exchange) {
                    const auto &book = exchange.book();
                    s.printRow({QStringLiteral("folder"), identity.household->folder});
                    s.printRow({QStringLiteral("household"), QString::fromLatin1(identity.household->id.toHex())});
                    s.printRow({QStringLiteral("device"), exchange.pseudonym()});
                    s.printRow({QStringLiteral("book"), book.book});
                    s.printRow({QStringLiteral("operations"), QString::number(book.lastSeq)});
                    // Read this beside the row above: operations 12 and published 9 mean that this
                    // device's head in the folder is three behind the book's last sequence number.
                    s.printRow({QStringLiteral("published"), QString::number(exchange.publishedHead(exchange.pseudonym()).seq)});
                    // Looks up this device's own key id in the roster, so a device that has joined
                    // but is still waiting to be admitted shows no.
                    s.printRow({QStringLiteral("admitted"), exchange.roster().find(identity.keys.id) ? QStringLiteral("yes")
                                                                                                    : QStringLiteral("no")});
                    s.printRow({QStringLiteral("checkpoint"), QString::number(exchange.latestCheckpoint())});
                });
            },
    });
    list.add({
        .words = {"sync", "devices"},
        .argumentRefusal = "sync devices takes no arguments",
        .help = "the household's devices, one per line: name, admitted or waiting, its operations in the folder, "
                "and how many of this device's operations its ack says it holds",
        .run =
            [](const Call &c) {
                c.arguments();
                Session &s = c.session;
                s.openDatabase();
                syncedge::withExchange(s, [&](sync::DeviceIdentity &identity, sync::FolderExchange &exchange) {
                    // One roster is held for both loops, so the admitted and the waiting rows come
                    // from the same reading.
                    const sync::Roster roster = exchange.roster();
                    auto row = [&](const sync::Roster::Device &d, const QString &state) {
                        // The mark is appended to the state and does not get a field of its own,
                        // so each row keeps four fields; this device shows as "admitted (this
                        // device)", for instance.
                        const QString who = d.id == identity.keys.id ? state + QStringLiteral(" (this device)") : state;
                        // Stays 0 in two cases: the device has no ack, or its ack has no entry for
                        // this device. The output does not tell them apart.
                        quint64 holds = 0;
                        if (const auto ack = exchange.ackOf(d))
                            if (const auto it = ack->held.find(identity.keys.id); it != ack->held.end())
                                holds = it->second;
                        // The two numbers count different things. A row ending in 12 and 30 means
                        // that the listed device has published up to 12 of its own operations and
                        // acknowledges 30 of this device's.
                        s.printRow({d.pseudonym, who, QString::number(exchange.publishedHead(d.pseudonym).seq),
                                    QString::number(holds)});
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
