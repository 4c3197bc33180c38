/*
 * Drives whole sync operations on top of FolderExchange, SyncHousehold and SyncMerge, and gathers
 * what the settings and the command line show. run() publishes, collects, merges in slices, writes
 * the ack and may seal a checkpoint, filling one Report on the way. start() and join() set up the
 * identity through SyncHousehold before they build a FolderExchange on it. The remaining functions
 * read settings from the environment, set this device's name and list the household's devices.
 */
#include "sync/exchange/SyncRound.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "sync/exchange/AdmitCode.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SealedRecord.h"
#include "sync/logic/Subkeys.h"
#include "sync/journal/SyncConflicts.h"
#include "sync/journal/SyncMerge.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

namespace orvalo::sync::SyncRound {

Report run(TfrmDM &dm, DeviceIdentity &identity, const Options &options)
{
    Report report;
    QSet<QString> tables;
    // Collects the names of tables from each commit during the round, publishing included; the set
    // drops repeats.
    const QMetaObject::Connection watch = QObject::connect(&dm.db(), &Database::committed, &dm.db(), [&](const QStringList &t) {
        for (const QString &table : t)
            tables.insert(table);
    });
    // The handler refers to locals of this function, so it must be gone on each way out,
    // exceptions included. Otherwise a later commit would write into a dead set.
    const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
    FolderExchange exchange(dm.db(), identity);
    report.sent = exchange.publish();
    const FolderExchange::Collected got = exchange.collect();
    report.received = int(got.ops.size());
    // Each turn passes the same collected ops and goes on until none are left, so slices is at
    // least 1 even when nothing arrived. The counts are summed over the turns, while the folder is
    // collected just once.
    for (;;) {
        const SyncMerge::Result merged = SyncMerge::merge(dm, got.ops, options.slice);
        report.applied += merged.applied;
        report.refused += merged.refused;
        ++report.slices;
        if (merged.left == 0)
            break;
        // Between slices a save waiting for the book goes first.
        QThread::msleep(5);
    }
    // The ack says what this device holds, so it waits until the merge has finished.
    exchange.writeAck();
    exchange.forgetStable();
    // The latest checkpoint is looked up only if this round sealed one; otherwise the report keeps
    // 0, even if older checkpoints exist.
    if (exchange.publishCheckpoint(options.checkpointEvery))
        report.checkpoint = exchange.latestCheckpoint();
    report.unreadable = got.unreadable;
    report.waiting = got.waiting;
    report.behind = got.behind;
    report.cloned = got.cloned;
    report.conflicts = int(SyncConflicts::list(dm).size());
    report.admitted = exchange.roster().find(identity.keys.id) != nullptr;
    report.tables = QStringList(tables.begin(), tables.end());
    return report;
}

QString start(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const SyncHousehold::Password &password)
{
    SyncHousehold::start(dm.db(), dm.book(), identity, folder, password, dm.values().wallClock, dm.values().TodayText);
    return FolderExchange(dm.db(), identity).pseudonym();
}

Joined join(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const SyncHousehold::Password &password)
{
    // The household's book arrives with its rows' own IDs, which a book of this database may hold
    // already (a copy of this program folder joining again holds the synced book and is let through).
    if (!FolderExchange::syncedBook(dm.db()) && dm.db().scalarInt(QStringLiteral("SELECT count(*) FROM SBook")).value_or(0) > 0)
        throw HouseholdRefused("this database holds books of its own: a household's book joins a program folder that has none");
    SyncHousehold::join(dm, identity, folder, password);
    FolderExchange exchange(dm.db(), identity);
    // Publishing puts this device's record in the folder, where a device already in can find it
    // and compare the code returned below.
    exchange.publish();
    // Merged in a single call without a slice length, unlike the loop in run().
    const SyncMerge::Result merged = SyncMerge::merge(dm, exchange.collect().ops);
    exchange.writeAck();
    return {.book = exchange.book().book,
            .pseudonym = exchange.pseudonym(),
            .code = ownCode(identity),
            .applied = merged.applied};
}

QString ownCode(const DeviceIdentity &identity)
{
    return AdmitCode::of(identity.keys.id, identity.keys.publicKey);
}

// "250" gives 250. Unset, not a number, zero and negative all give 1000, the same as the default
// in Options.
qint64 checkpointEveryFromEnvironment()
{
    bool ok = false;
    const qint64 every = qEnvironmentVariable("ORVALO_SYNC_CHECKPOINT_OPS").toLongLong(&ok);
    return ok && every > 0 ? every : 1000;
}

// Only the exact value "1" switches to the weak setting. Cost and floor change together, so a key
// file made that way can also be opened again.
SyncHousehold::Password password(const QByteArray &text)
{
    SyncHousehold::Password p{.text = text};
    if (qEnvironmentVariable("ORVALO_SYNC_WEAK_KDF") == QLatin1String("1")) {
        p.cost = KdfParams::weakForTests();
        p.floor = KdfFloor::WeakAllowedForTests;
    }
    return p;
}

namespace {

constexpr qsizetype MaxName = 40;

// The name the device sealed and signed in its folder; empty when there is none or it is not genuine.
QString nameOf(const FolderExchange &exchange, const DeviceIdentity &identity, const Roster::Device &d)
{
    // 40 UTF-16 units take at most 120 bytes in UTF-8, so 4096 leaves ample room for the sealing.
    // The name is cut again after opening, because another device wrote it and its length is not
    // known here.
    const auto bytes = SyncFolder::read(exchange.folder().namePath(d.pseudonym), 4096);
    if (!bytes)
        return {};
    // A key is given only for the device whose folder this is, so no other member can name it.
    const auto opened = SealedRecord::open(*bytes, SealedRecord::Kind::Name, identity.household->id,
                                           deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0),
                                           [&](const DeviceId &signer, const QByteArray &) {
                                               return signer == d.id ? d.publicKey : QByteArray();
                                           });
    return opened ? QString::fromUtf8(opened->payload).left(MaxName) : QString();
}

} // namespace

void setName(FolderExchange &exchange, const DeviceIdentity &identity, const QString &name)
{
    // Trimmed before it is cut, so leading spaces do not use up the 40. A blank name returns early
    // and leaves the earlier one in place.
    const QString trimmed = name.trimmed().left(MaxName);
    if (trimmed.isEmpty())
        return;
    exchange.folder().write(exchange.folder().namePath(exchange.pseudonym()),
                            SealedRecord::seal(SealedRecord::Kind::Name, identity.household->id, identity.keys,
                                               deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0),
                                               trimmed.toUtf8()),
                            SyncFolder::Existing::Replace);
}

// Admitted devices come first, then the waiting ones, and only those get an admit code. The last
// contact is the modification time of the ack file as this computer sees it, not a time stated by
// the device.
QList<Device> devices(FolderExchange &exchange, const DeviceIdentity &identity)
{
    const Roster roster = exchange.roster();
    QList<Device> found;
    auto add = [&](const Roster::Device &d, bool admitted) {
        const QFileInfo ack(exchange.folder().ackPath(d.pseudonym));
        found.append({.pseudonym = d.pseudonym,
                      .name = nameOf(exchange, identity, d),
                      .admitted = admitted,
                      .thisDevice = d.id == identity.keys.id,
                      .published = exchange.publishedHead(d.pseudonym).seq,
                      .lastContact = ack.exists() ? ack.lastModified() : QDateTime(),
                      .admitCode = admitted ? QString() : AdmitCode::of(d.id, d.publicKey)});
    };
    for (const Roster::Device &d : roster.admitted())
        add(d, true);
    for (const Roster::Device &d : roster.waiting())
        add(d, false);
    return found;
}

} // namespace orvalo::sync::SyncRound
