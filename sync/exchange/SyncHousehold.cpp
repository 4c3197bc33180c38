#include "sync/exchange/SyncHousehold.h"

#include "core/Database.h"
#include "sync/exchange/AdmitCode.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SealedRecord.h"
#include "sync/exchange/SyncFolder.h"
#include "sync/journal/SyncJournal.h"
#include "sync/logic/Subkeys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvalo::sync::SyncHousehold {

namespace {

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

    const QByteArray file = HouseholdKey::create(password.text, password.cost);
    auto opened = HouseholdKey::open(file, password.text, KdfFloor::WeakAllowedForTests);
    const SyncFolder layout(folder, opened->householdId);
    SyncFolder::writeAtomically(layout.householdKeyPath(), file);
    try {
        SyncJournal::enable(db, book, identity.keys.id, wall, today);
    } catch (...) {
        QDir(layout.householdPath()).removeRecursively(); // nothing of a household that never started
        throw;
    }
    identity.household = DeviceIdentity::Household{.folder = QFileInfo(folder).absoluteFilePath(),
                                                   .id = opened->householdId, .key = opened->key};
    identity.pinned = {{identity.keys.id, identity.keys.publicKey}};
    identity.save();
    FolderExchange exchange(db, identity);
    exchange.publish();
    exchange.writeAck();
}

DeviceIdentity::Household open(const QString &folder, const Password &password)
{
    const QStringList found = households(folder);
    if (found.isEmpty())
        throw HouseholdRefused("no household in " + folder.toStdString());
    if (found.size() > 1)
        throw HouseholdRefused("more than one household in " + folder.toStdString());
    const QByteArray id = QByteArray::fromHex(found.first().toLatin1());
    const SyncFolder layout(folder, id);
    const auto file = SyncFolder::read(layout.householdKeyPath(), 64 * 1024);
    if (!file)
        throw HouseholdRefused("the household's key file has not arrived yet");
    HouseholdKey::Refusal why{};
    const auto opened = HouseholdKey::open(*file, password.text, password.floor, &why);
    if (!opened) {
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
    if (opened->householdId != id)
        throw HouseholdRefused("the household's key file belongs to another household");
    return {.folder = QFileInfo(folder).absoluteFilePath(), .id = id, .key = opened->key};
}

QString admit(FolderExchange &exchange, DeviceIdentity &identity, const QString &code)
{
    const QString wanted = AdmitCode::normalized(code);
    if (wanted.isEmpty())
        throw HouseholdRefused("not an admit code: " + code.toStdString());
    const Roster roster = exchange.roster();
    if (!roster.find(identity.keys.id))
        throw HouseholdRefused("this device is not admitted itself");
    for (const Roster::Device &device : roster.waiting()) {
        if (AdmitCode::of(device.id, device.publicKey) != wanted)
            continue;
        const QString path = QDir(exchange.folder().admitFolder(exchange.pseudonym())).filePath(device.pseudonym);
        SyncFolder::writeAtomically(
            path, SealedRecord::seal(SealedRecord::Kind::Admit, identity.household->id, identity.keys,
                                     deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0),
                                     Roster::devicePayload(device.id, device.publicKey)));
        return device.pseudonym;
    }
    throw HouseholdRefused("no device waiting to be admitted shows that code");
}

} // namespace orvalo::sync::SyncHousehold
