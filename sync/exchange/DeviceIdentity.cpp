/*
 * Keeps the sync identity of a program folder in a sealed file under the user's configuration
 * folder. ofProgramFolder reads, unseals and decodes that file, or generates keys and saves them
 * when this fails. The file is named by a hash of the folder's path, and the path is stored inside
 * as well, so that decode can tell whether the record belongs to the folder. Changes to an
 * identity in memory last only if save is called, which writes the whole record anew.
 */
#include "sync/exchange/DeviceIdentity.h"

#include "core/UserSecretBox.h"
#include "sync/logic/CanonicalCbor.h"
#include "sync/logic/Sodium.h"

#include <QCborMap>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

namespace {

QString canonical(const QString &root)
{
    // Resolves links and relative parts, so that different spellings of one folder lead to the
    // same identity. The canonical path is empty for a folder that does not exist; the absolute
    // path then stands in.
    const QFileInfo info(root);
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? info.absoluteFilePath() : path;
}

QByteArray keyBytes(const SecretKey &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), SecretKey::Size);
}

QByteArray encode(const DeviceIdentity &identity)
{
    QCborMap map;
    map.insert(QStringLiteral("folder"), identity.programFolder);
    map.insert(QStringLiteral("device"), identity.keys.id.toBytes());
    map.insert(QStringLiteral("public"), identity.keys.publicKey);
    map.insert(QStringLiteral("secret"), identity.keys.secretKey);
    // The three household entries are written together or not at all; decode goes by the key to
    // tell whether there is a household.
    if (identity.household) {
        map.insert(QStringLiteral("syncFolder"), identity.household->folder);
        map.insert(QStringLiteral("household"), identity.household->id);
        map.insert(QStringLiteral("key"), keyBytes(identity.household->key));
    }
    QCborMap pins;
    for (const auto &[device, key] : identity.pinned)
        pins.insert(QCborValue(device.toBytes()), QCborValue(key));
    map.insert(QStringLiteral("pinned"), pins);
    return *CanonicalCbor::encode(map);
}

// Gives nothing for a record that cannot be used, and ofProgramFolder then makes a new identity.
// Entries written by encode must therefore stay readable here, or existing folders would come up
// as new devices.
std::optional<DeviceIdentity> decode(const QByteArray &bytes, const QString &folder)
{
    const auto value = CanonicalCbor::decode(bytes);
    if (!value || !value->isMap())
        return std::nullopt;
    const QCborMap map = value->toMap();
    const auto device = DeviceId::fromBytes(map.value(QStringLiteral("device")).toByteArray());
    // Refuses a record made for another path, such as that of a program folder since moved or
    // copied.
    if (!device || map.value(QStringLiteral("folder")).toString() != folder)
        return std::nullopt;
    DeviceIdentity identity{.programFolder = folder,
                            .keys = {.id = *device,
                                     .publicKey = map.value(QStringLiteral("public")).toByteArray(),
                                     .secretKey = map.value(QStringLiteral("secret")).toByteArray()},
                            .household = std::nullopt,
                            .pinned = {}};
    // A missing entry reads as an empty array, so this catches absent keys as well as cut ones.
    if (identity.keys.publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || identity.keys.secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return std::nullopt;
    const QByteArray key = map.value(QStringLiteral("key")).toByteArray();
    // Without a household the key is absent and its size 0, which leaves household unset but the
    // identity valid. The test also guards the copy below, which fills exactly SecretKey::Size
    // bytes.
    if (key.size() == SecretKey::Size) {
        DeviceIdentity::Household household{.folder = map.value(QStringLiteral("syncFolder")).toString(),
                                            .id = map.value(QStringLiteral("household")).toByteArray(),
                                            .key = {}};
        std::copy(key.begin(), key.end(), household.key.data());
        identity.household = household;
    }
    const QCborMap pins = map.value(QStringLiteral("pinned")).toMap();
    // An entry whose key is not a device id is passed over; the other pins are kept.
    for (auto it = pins.begin(); it != pins.end(); ++it)
        if (const auto pinnedDevice = DeviceId::fromBytes(it.key().toByteArray()))
            identity.pinned[*pinnedDevice] = it.value().toByteArray();
    return identity;
}

} // namespace

QString DeviceIdentity::storePath(const QString &root)
{
    requireSodium();
    const QByteArray path = canonical(root).toUtf8();
    // 16 bytes give a name of 32 hex digits, of fixed length and free of path separators whatever
    // the folder is called.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(path.constData()),
                       quint64(path.size()), nullptr, 0);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Orvalo/devices/")
                  + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex())
                  + QStringLiteral(".device"));
}

DeviceIdentity DeviceIdentity::ofProgramFolder(const QString &root)
{
    const QString folder = canonical(root);
    QFile file(storePath(root));
    if (file.open(QIODevice::ReadOnly)) {
        // Another machine's or user's file, or a damaged one, does not unseal: this folder is new here.
        if (const auto text = UserSecretBox::unseal(QString::fromLatin1(file.readAll())))
            if (auto identity = decode(QByteArray::fromBase64(text->toLatin1()), folder))
                return *identity;
    }
    DeviceIdentity identity{.programFolder = folder, .keys = DeviceKeys::generate(), .household = std::nullopt,
                            .pinned = {}};
    // Saved before it is returned: if saving throws, the caller gets no identity that the next
    // start would not find again.
    identity.save();
    return identity;
}

void DeviceIdentity::save() const
{
    const QString path = storePath(programFolder);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot make the folder of " + path.toStdString());
    // Sealing takes text, so the binary record goes through base64, which ofProgramFolder undoes
    // after unsealing.
    const QString sealed = UserSecretBox::seal(QString::fromLatin1(encode(*this).toBase64()));
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failure leaves
    // the earlier identity in place. A failed write also makes commit fail, so that one check
    // covers both.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Set before the first byte is written, so the contents are at no time readable under wider
    // permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(sealed.toLatin1());
    if (!out.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace orvalo::sync
