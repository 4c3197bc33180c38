/*
 * Encrypts short texts with libsodium's secretbox under a key that is hashed afresh on each call
 * from a random key file in the user's config folder and the machine id. Sealing makes the key
 * file when it is missing; unsealing only reads it, so a lost file is not silently replaced there.
 * The sealed text is the prefix, then base64 of nonce and ciphertext in that order, and both
 * directions rely on this layout. Sealing throws DbError on failure, while unsealing returns
 * nothing.
 */
#include "core/UserSecretBox.h"

#include "core/DbError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <sodium.h>

namespace orvalo::UserSecretBox {

namespace {

const QLatin1String Prefix("sealed:v1:");

// The first file that opens wins, even an empty one. When neither opens, the identity is empty and
// the box key depends on the user key alone.
QByteArray machineIdentity()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file{QString::fromLatin1(path)};
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed();
    }
    return QByteArray();
}

QString keyPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Orvalo/user.key"));
}

// The per-user random key, created on first use; nothing when it cannot be read or made.
std::optional<QByteArray> userKey(bool create)
{
    QFile file(keyPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        // A key file of any other length ends here even when create is true: it is left as it is,
        // and seal throws.
        return std::nullopt;
    }
    if (!create)
        return std::nullopt;
    QDir().mkpath(QFileInfo(keyPath()).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    // QSaveFile renames a temporary file into place on commit, so a reader never meets a
    // half-written key; a failed write makes commit return false.
    QSaveFile out(keyPath());
    if (!out.open(QIODevice::WriteOnly))
        return std::nullopt;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    if (!out.commit())
        return std::nullopt;
    return key;
}

// Keyed hash with the machine identity as message and the user key as hash key. Swapping the two,
// or changing either, leaves every text sealed before unreadable.
QByteArray boxKey(const QByteArray &userKey)
{
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const QByteArray machine = machineIdentity();
    crypto_generichash(reinterpret_cast<unsigned char *>(key.data()), key.size(),
                       reinterpret_cast<const unsigned char *>(machine.constData()), machine.size(),
                       reinterpret_cast<const unsigned char *>(userKey.constData()), userKey.size());
    return key;
}

} // namespace

bool isSealed(const QString &text)
{
    return text.startsWith(Prefix);
}

QString seal(const QString &secret)
{
    if (sodium_init() < 0)
        throw DbError("libsodium could not be initialised");
    const auto key = userKey(true);
    if (!key)
        throw DbError("cannot create the per-user key at " + keyPath().toStdString());
    const QByteArray plain = secret.toUtf8();
    QByteArray nonce(crypto_secretbox_NONCEBYTES, '\0');
    // A fresh nonce each time, so sealing one secret twice gives two different texts. It need not
    // be secret and travels ahead of the ciphertext.
    randombytes_buf(nonce.data(), nonce.size());
    QByteArray cipher(plain.size() + crypto_secretbox_MACBYTES, '\0');
    const QByteArray k = boxKey(*key);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(cipher.data()),
                          reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(k.constData()));
    return Prefix + QString::fromLatin1((nonce + cipher).toBase64());
}

std::optional<QString> unseal(const QString &sealed)
{
    if (!isSealed(sealed) || sodium_init() < 0)
        return std::nullopt;
    const auto key = userKey(false);
    if (!key)
        return std::nullopt;
    const QByteArray data = QByteArray::fromBase64(sealed.mid(Prefix.size()).toLatin1());
    // Keeps the size of plain below from going negative: a nonce of 24 bytes and a tag of 16 need
    // at least 40, and exactly 40 is an empty secret.
    if (data.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray nonce = data.left(crypto_secretbox_NONCEBYTES);
    const QByteArray cipher = data.mid(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipher.size() - crypto_secretbox_MACBYTES, '\0');
    const QByteArray k = boxKey(*key);
    // The tag is checked before anything is decrypted, so a wrong key or altered bytes give
    // nothing rather than garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size(),
                                   reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace orvalo::UserSecretBox
