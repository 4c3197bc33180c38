/*
 * Creates a household in a shared folder, opens one with its password, brings a database into it
 * and admits further devices. start() writes the wrapped key, turns on the journal, records the
 * household in the identity and then publishes. join() goes through open(), finds the genesis op
 * and the first device's record, and then either copies the book in, takes over a copied database
 * or leaves the database as it is. Both save the identity only after the database work has
 * succeeded. Snapshots, checkpoints and admissions are sealed records under a subkey of the
 * household key, and those read here are tied to the device expected to have signed them.
 */
#include "sync/exchange/SyncHousehold.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "sync/exchange/AdmitCode.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SealedRecord.h"
#include "sync/exchange/SyncFolder.h"
#include "sync/journal/Checkpoint.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/logic/Sodium.h"
#include "sync/logic/Subkeys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sodium.h>

namespace orvalo::sync::SyncHousehold {

namespace {

// Only folders named by exactly 32 lower-case hex digits count, so a renamed copy or another
// folder beside them is ignored. When orvalo-sync does not exist the list is empty, which start()
// needs and open() refuses.
QStringList households(const QString &folder)
{
    static const QRegularExpression id(QStringLiteral("^[0-9a-f]{32}$"));
    QStringList found;
    for (const QString &name : QDir(SyncFolder::householdsFolder(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (id.match(name).hasMatch())
            found << name;
    return found;
}

} // namespace

// The refusals that need no write come first, so they leave folder, database and identity
// untouched and cost no key derivation.
void start(Database &db, const QString &book, DeviceIdentity &identity, const QString &folder,
           const Password &password, const std::function<qint64()> &wall, const QString &today)
{
    if (!QFileInfo(folder).isDir())
        throw HouseholdRefused("no such folder: " + folder.toStdString());
    if (!households(folder).isEmpty())
        throw HouseholdRefused("the folder holds a household already; join it instead");
    if (FolderExchange::syncedBook(db))
        throw HouseholdRefused("a book of this database syncs already");
    if (password.text.isEmpty())
        throw HouseholdRefused("no sync password given");

    // The key and id made here, so the password's cost is paid once.
    requireSodium();
    // The zeros only give the array its size; the next line overwrites them with random bytes.
    QByteArray householdId(HouseholdKey::HouseholdIdSize, '\0');
    randombytes_buf(householdId.data(), size_t(householdId.size()));
    const SecretKey key = SecretKey::random();
    const QByteArray file = HouseholdKey::wrap(householdId, key, password.text, password.cost);
    const SyncFolder layout(folder, householdId);
    // Keep, because replacing a household.key would lose the key that existing records are sealed
    // with.
    if (!layout.write(layout.householdKeyPath(), file, SyncFolder::Existing::Keep))
        throw HouseholdRefused("the folder holds a household already; join it instead");
    // So far the household's folder holds just the key file. If it stayed behind after a failure,
    // households() would find it and the next start() would be refused.
    try {
        SyncJournal::enable(db, book, identity.keys.id, wall, today);
    } catch (...) {
        QDir(layout.householdPath()).removeRecursively(); // nothing of a household that never started
        throw;
    }
    // The exchange below is built from this identity, so the household has to be in it first. The
    // path is made absolute so that it does not depend on the working directory of a later run.
    identity.household = DeviceIdentity::Household{.folder = QFileInfo(folder).absoluteFilePath(),
                                                   .id = householdId, .key = key};
    // The device that starts the household is its first, so it pins its own key; pins from an
    // earlier household are dropped here.
    identity.pinned = {{identity.keys.id, identity.keys.publicKey}};
    identity.save();
    FolderExchange exchange(db, identity);
    // The ack carries this device's chain head, so it is written after the ops are published.
    exchange.publish();
    exchange.writeAck();
}

// Which household is meant follows from the folder name alone, so there must be exactly one.
// Nothing is written here or changed in the identity, and join() can call it before it touches the
// database.
DeviceIdentity::Household open(const QString &folder, const Password &password)
{
    const QStringList found = households(folder);
    if (found.isEmpty())
        throw HouseholdRefused("no household in " + folder.toStdString());
    if (found.size() > 1)
        throw HouseholdRefused("more than one household in " + folder.toStdString());
    const QByteArray id = QByteArray::fromHex(found.first().toLatin1());
    const SyncFolder layout(folder, id);
    // A file over 64 KiB is reported like a missing one, since read() gives nothing for both.
    const auto file = SyncFolder::read(layout.householdKeyPath(), 64 * 1024);
    if (!file)
        throw HouseholdRefused("the household's key file has not arrived yet");
    HouseholdKey::Refusal why{};
    const auto opened = HouseholdKey::open(*file, password.text, password.floor, &why);
    if (!opened) {
        // Malformed leaves the switch and reaches the throw below it, as would a value that has no
        // case here.
        switch (why) {
        case HouseholdKey::Refusal::TooWeak:
            throw HouseholdRefused("the household's key is protected too weakly for a real household");
        case HouseholdKey::Refusal::WrongPasswordOrAltered:
            throw HouseholdRefused("wrong sync password (or the key file was altered)");
        case HouseholdKey::Refusal::Malformed:
            break;
        }
        throw HouseholdRefused("the household's key file is damaged or has not arrived in full");
    }
    // The id in the file must match the folder's name, or a key file copied in from another
    // household would open with its own password and give the wrong key.
    if (opened->householdId != id)
        throw HouseholdRefused("the household's key file belongs to another household");
    return {.folder = QFileInfo(folder).absoluteFilePath(), .id = id, .key = opened->key};
}

// What happens to the database depends on its synced book. Without one, the book is built from the
// genesis snapshot or a checkpoint. With one that another device wrote, its ownership moves to
// this identity. With one that is already this device's, both branches are skipped and only the
// identity is renewed.
void join(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const Password &password)
{
    Database &db = dm.db();
    const DeviceIdentity::Household household = open(folder, password);
    const SyncFolder layout(household.folder, household.id);
    static const QRegularExpression name(QStringLiteral("^([0-9a-f]{26})\\.snap$"));
    std::optional<OpId> genesis;
    // The genesis op id comes from the file name; the contents are opened later, and only if the
    // book has to be built. With more than one match the last by name is used.
    for (const QString &file : SyncFolder::ownFiles(layout.genesisFolder()))
        if (const auto m = name.match(file); m.hasMatch())
            genesis = OpId::fromBytes(QByteArray::fromHex(m.captured(1).toLatin1()));
    if (!genesis)
        throw HouseholdRefused("the household's book has not arrived yet");
    // The book's id follows from the genesis op id alone, so it can be compared with the
    // database's synced book before any snapshot is read.
    const Gid book(*genesis, 0);

    // The first device's key as its own record shows it; pinned from now on.
    std::map<DeviceId, QByteArray> pinned = identity.household && identity.household->id == household.id
        ? identity.pinned : std::map<DeviceId, QByteArray>{};
    // Pins carry over only when the identity is in this same household already; otherwise the map
    // starts empty.
    const Roster roster = Roster::read(layout, household, genesis->device, pinned);
    const Roster::Device *first = roster.find(genesis->device);
    if (!first)
        throw HouseholdRefused("the record of the household's first device has not arrived yet");

    const auto synced = SyncJournal::synced(db);
    if (synced && synced->gid != book)
        throw HouseholdRefused("another book of this database syncs already");
    if (synced && synced->device != identity.keys.id) {
        // A copy of another device's program folder: what that device wrote here is its own and stays
        // its own; ops it wrote here that never reached the folder would be a second version of its ops.
        const QString theirs = devicePseudonym(household.key, synced->device);
        // Only the unbroken run counts as published. If it ends at 9 and the database holds that
        // device's ops up to 12, three are unpublished and the join is refused. Without a run
        // published is 0, and each op of that device counts.
        const auto run = layout.lastOfRun(theirs);
        const quint64 published = run ? run->last : 0;
        const qint64 unpublished = db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncOp WHERE theDevice = ? AND theSeq > ?"),
                                                synced->device.toBytes(), qint64(published))
                                       .value_or(0);
        if (unpublished > 0)
            throw HouseholdRefused(QStringLiteral("this copy holds %1 operation(s) of the device it was copied from that "
                                                  "never reached the folder; they cannot become this device's")
                                       .arg(unpublished)
                                       .toStdString());
        // The row now names this device and its numbering starts over, because a device's run of
        // segments has to begin at 1. The ops already in SyncOp keep their old device.
        Transaction tx(db);
        db.run(QStringLiteral("UPDATE SyncBook SET theDevice = ?, theLastSeq = 0 WHERE BName = ?"),
               identity.keys.id.toBytes(), synced->book);
        db.touch(QStringLiteral("SyncBook"));
        tx.commit();
    } else if (!synced) {
        const auto file = SyncFolder::read(layout.genesisPath(*genesis), 1024 * 1024 * 1024);
        // The callback has a key for the first device alone, so a snapshot signed by another
        // member is not taken as genesis.
        const auto opened = file ? SealedRecord::open(*file, SealedRecord::Kind::Snapshot, household.id,
                                                      deriveSubkey(household.key, SubkeyPurpose::Segment, 0),
                                                      [&](const DeviceId &signer, const QByteArray &) {
                                                          return signer == first->id ? first->publicKey : QByteArray();
                                                      })
                                 : std::nullopt;
        if (!opened)
            throw HouseholdRefused("the household's book has not arrived in full, or is not the first device's");
        // The latest checkpoint that is whole and signed by the admitted device whose folder holds it;
        // without one, the book starts from genesis and every op replays.
        std::optional<QByteArray> latest;
        qint64 latestOps = 0;
        // Finds the highest checkpoint that opens, reading as few of these large files as
        // possible. Say one device has 3000, which does not open, and 2000, which does: 2000 is
        // kept. If the next has 2500 and 1500, 2500 replaces it and 1500 is not read. A third with
        // 1000 is left at once, since its list can only fall further.
        for (const Roster::Device &device : roster.admitted())
            for (const SyncFolder::CheckpointFile &checkpoint : layout.checkpoints(device.pseudonym)) {
                if (checkpoint.ops <= latestOps)
                    break;
                const auto bytes = SyncFolder::read(checkpoint.path, 1024 * 1024 * 1024);
                const auto sealed = bytes ? SealedRecord::open(*bytes, SealedRecord::Kind::Checkpoint, household.id,
                                                               deriveSubkey(household.key, SubkeyPurpose::Segment, 0),
                                                               [&](const DeviceId &signer, const QByteArray &) {
                                                                   return signer == device.id ? device.publicKey : QByteArray();
                                                               })
                                          : std::nullopt;
                if (sealed) {
                    latest = sealed->payload;
                    latestOps = checkpoint.ops;
                    break;
                }
            }
        // The genesis payload is handed over in both cases; a checkpoint comes in addition to it,
        // not in its place.
        if (latest)
            Checkpoint::join(dm, *latest, opened->payload, book, identity.keys.id);
        else
            SyncMerge::join(dm, opened->payload, book, identity.keys.id);
    }
    // Reached on each path that was not refused. Coming last, it leaves the identity as it was
    // when an earlier step throws.
    identity.household = household;
    identity.pinned = pinned;
    identity.save();
}

// Admission is a record that this device signs and puts in its own admit folder, named by the
// newcomer's pseudonym. That keeps to one writer per folder: nothing is written in the newcomer's.
QString admit(FolderExchange &exchange, DeviceIdentity &identity, const QString &code)
{
    const QString wanted = AdmitCode::normalized(code);
    if (wanted.isEmpty())
        throw HouseholdRefused("not an admit code: " + code.toStdString());
    const Roster roster = exchange.roster();
    if (!roster.find(identity.keys.id))
        throw HouseholdRefused("this device is not admitted itself");
    for (const Roster::Device &device : roster.waiting()) {
        // The code is worked out afresh from the id and public key found in the folder, so a match
        // ties what the user typed to that very key.
        if (AdmitCode::of(device.id, device.publicKey) != wanted)
            continue;
        const QString path = QDir(exchange.folder().admitFolder(exchange.pseudonym())).filePath(device.pseudonym);
        // The payload holds the id and public key, not just the pseudonym, so the admission is for
        // the key the code was made from. Replace lets the same device be admitted again.
        exchange.folder().write(
            path, SealedRecord::seal(SealedRecord::Kind::Admit, identity.household->id, identity.keys,
                                     deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0),
                                     Roster::devicePayload(device.id, device.publicKey)),
            SyncFolder::Existing::Replace);
        return device.pseudonym;
    }
    throw HouseholdRefused("no device waiting to be admitted shows that code");
}

} // namespace orvalo::sync::SyncHousehold
