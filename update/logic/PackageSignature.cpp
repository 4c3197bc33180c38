/*
 * Signs and verifies packages with libsodium's multi-part Ed25519ph calls. sign() and verify()
 * both build the signed message through absorb(), so the two sides agree byte for byte, and any
 * change to that layout makes existing signatures fail. The package is read in chunks from the
 * device's current position to its end, so a caller must position it first. Failures show as an
 * empty result or false.
 */
#include "update/logic/PackageSignature.h"

#include <QFile>
#include <QIODevice>
#include <sodium.h>

namespace orvalo::update::PackageSignature {

namespace {

bool ready()
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative value
    // is a failure. The static runs it once, even when threads meet here.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

// What is signed: a fixed label, the name and the date, each ended by a NUL (neither may hold one), then
// the bytes of the package. Ed25519ph, so the package streams through.
bool absorb(crypto_sign_state &state, const QString &name, const QString &date, QIODevice &package)
{
    const QByteArray n = name.toUtf8();
    const QByteArray d = date.toUtf8();
    // With a NUL inside a field, name "a\0b" with date "c" would give the same header as name "a"
    // with date "b\0c".
    if (n.contains('\0') || d.contains('\0'))
        return false;
    QByteArray header("orvalo-package-v1");
    header.append('\0').append(n).append('\0').append(d).append('\0');
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(header.constData()), header.size());
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = package.read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        // A read of 0 alone does not prove the end was reached, so atEnd() decides whether the
        // package was complete.
        if (got == 0)
            return package.atEnd();
        crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                           static_cast<unsigned long long>(got));
    }
}

const unsigned char *bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

} // namespace

KeyPair generateKeyPair()
{
    if (!ready())
        return {};
    KeyPair pair{QByteArray(PublicKeyBytes, Qt::Uninitialized), QByteArray(SecretKeyBytes, Qt::Uninitialized)};
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray &secretKey, const QString &name, const QString &date, QIODevice &package)
{
    if (!ready() || secretKey.size() != SecretKeyBytes)
        return {};
    crypto_sign_state state;
    if (!absorb(state, name, date, package))
        return {};
    QByteArray signature(SignatureBytes, Qt::Uninitialized);
    if (crypto_sign_final_create(&state, reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                                 bytes(secretKey))
        != 0)
        return {};
    return signature;
}

bool verify(const QByteArray &publicKey, const QString &name, const QString &date, QIODevice &package,
            const QByteArray &signature)
{
    // libsodium reads fixed lengths from bare pointers, so a shorter array would be read past its
    // end.
    if (!ready() || publicKey.size() != PublicKeyBytes || signature.size() != SignatureBytes)
        return false;
    crypto_sign_state state;
    if (!absorb(state, name, date, package))
        return false;
    QByteArray sig = signature; // the call takes a writable pointer
    return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char *>(sig.data()), bytes(publicKey)) == 0;
}

bool verifyFile(const QByteArray &publicKey, const QString &name, const QString &date, const QString &path,
                const QByteArray &signature)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && verify(publicKey, name, date, file, signature);
}

QByteArray decodeKey(const QByteArray &base64, int expectedBytes)
{
    // Strict decoding stops at a line break, so the one that usually ends a key file is trimmed
    // first.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes)
        return {};
    return decoded.decoded;
}

} // namespace orvalo::update::PackageSignature
