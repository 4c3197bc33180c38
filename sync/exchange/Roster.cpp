/*
 * Works out which devices belong to the household's book by following signed records out from its
 * first device. Self-signed device records are gathered first, but they only show that a device
 * asks to join, and can supply the first device's key when none is pinned. Admission then spreads
 * from each admitted device through the admit records in its folder. Pins from earlier runs
 * override the folder throughout, and the caller must save the pins when told they changed.
 */
#include "sync/exchange/Roster.h"

#include "sync/exchange/SealedRecord.h"
#include "sync/logic/CanonicalCbor.h"
#include "sync/logic/Subkeys.h"

#include <QCborMap>
#include <QDir>

namespace orvalo::sync {

namespace {

constexpr qsizetype MaxRecord = 64 * 1024;

struct Named
{
    DeviceId id;
    QByteArray publicKey;
};

// Reads the payload that devicePayload() builds, which device records and admit records share. The
// key must have the 32 bytes of an Ed25519 public key.
std::optional<Named> parse(const QByteArray &payload)
{
    const auto value = CanonicalCbor::decode(payload);
    if (!value || !value->isMap())
        return std::nullopt;
    const QCborMap map = value->toMap();
    const auto id = DeviceId::fromBytes(map.value(QStringLiteral("device")).toByteArray());
    const QByteArray key = map.value(QStringLiteral("key")).toByteArray();
    if (!id || key.size() != 32)
        return std::nullopt;
    return Named{*id, key};
}

} // namespace

QByteArray Roster::devicePayload(const DeviceId &id, const QByteArray &publicKey)
{
    QCborMap map;
    map.insert(QStringLiteral("device"), id.toBytes());
    map.insert(QStringLiteral("key"), publicKey);
    return *CanonicalCbor::encode(map);
}

// The pointer leads into m_admitted, so it lasts only while this Roster exists and the vector does
// not grow.
const Roster::Device *Roster::find(const DeviceId &id) const
{
    for (const Device &d : m_admitted)
        if (d.id == id)
            return &d;
    return nullptr;
}

Roster Roster::read(const SyncFolder &folder, const DeviceIdentity::Household &household, const DeviceId &first,
                    std::map<DeviceId, QByteArray> &pinned, bool *pinsChanged)
{
    const SecretKey segmentKey = deriveSubkey(household.key, SubkeyPurpose::Segment, 0);
    auto agreesWithPin = [&](const DeviceId &id, const QByteArray &key) {
        const auto pin = pinned.find(id);
        return pin == pinned.end() || pin->second == key;
    };

    // Each device's own record, only where its pseudonym puts it.
    std::map<DeviceId, Device> shown;
    for (const QString &name : QDir(folder.devicesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto bytes = SyncFolder::read(folder.deviceRecordPath(name), MaxRecord);
        if (!bytes)
            continue;
        std::optional<Named> named;
        // The key that checks the signature comes from the payload itself, so a valid record shows
        // that its writer holds the matching private key, not that it was admitted. The lookup
        // fills named before open() can succeed, which is why it is dereferenced below without a
        // test.
        const auto opened = SealedRecord::open(*bytes, SealedRecord::Kind::Device, household.id, segmentKey,
                                               [&](const DeviceId &signer, const QByteArray &payload) {
                                                   named = parse(payload);
                                                   return named && named->id == signer ? named->publicKey : QByteArray();
                                               });
        // A record copied into another device's folder fails the pseudonym comparison, and one
        // with a changed key fails the pin.
        if (opened && devicePseudonym(household.key, named->id) == name && agreesWithPin(named->id, named->publicKey))
            shown[named->id] = Device{named->id, named->publicKey, name, std::nullopt};
    }

    Roster roster;
    std::optional<QByteArray> firstKey;
    // The pinned key is preferred to the one shown in the folder. With neither, the roster starts
    // empty and the loop below admits nobody.
    if (const auto pin = pinned.find(first); pin != pinned.end())
        firstKey = pin->second;
    else if (const auto it = shown.find(first); it != shown.end())
        firstKey = it->second.publicKey;
    if (firstKey)
        roster.m_admitted.push_back({first, *firstKey, devicePseudonym(household.key, first), std::nullopt});

    // Each admitted device's admit records, signed by it, until no new device comes in.
    for (size_t next = 0; next < roster.m_admitted.size(); ++next) {
        // A copy, because push_back below may move the vector's elements. If A admits B and B
        // admits C, the list grows from one to three as it is walked; find() drops repeats, so
        // devices that admit each other do not keep it going.
        const Device admitter = roster.m_admitted[next];
        const QString admits = folder.admitFolder(admitter.pseudonym);
        for (const QString &name : SyncFolder::ownFiles(admits)) {
            const auto bytes = SyncFolder::read(QDir(admits).filePath(name), MaxRecord);
            if (!bytes)
                continue;
            const auto opened = SealedRecord::open(
                *bytes, SealedRecord::Kind::Admit, household.id, segmentKey,
                [&](const DeviceId &signer, const QByteArray &) { return signer == admitter.id ? admitter.publicKey : QByteArray(); });
            const auto named = opened ? parse(opened->payload) : std::nullopt;
            if (!named || roster.find(named->id) || !agreesWithPin(named->id, named->publicKey))
                continue;
            roster.m_admitted.push_back(
                {named->id, named->publicKey, devicePseudonym(household.key, named->id), admitter.id});
        }
    }

    bool changed = false;
    // emplace leaves an existing pin as it is. Only admitted devices are pinned; a waiting one can
    // still appear with another key later.
    for (const Device &d : roster.m_admitted)
        if (pinned.emplace(d.id, d.publicKey).second)
            changed = true;
    if (pinsChanged)
        *pinsChanged = changed;
    for (const auto &[id, device] : shown)
        if (!roster.find(id))
            roster.m_waiting.push_back(device);
    return roster;
}

} // namespace orvalo::sync
