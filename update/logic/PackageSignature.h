#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace orvalo::update {

// Ed25519 signatures over a package's name, its release date and its bytes, so a signed package
// cannot be passed off under another name or as a newer release. Keys and signatures are raw bytes;
// key files hold them in Base64.
namespace PackageSignature {

inline constexpr int PublicKeyBytes = 32;
inline constexpr int SecretKeyBytes = 64;
inline constexpr int SignatureBytes = 64;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair generateKeyPair();

// Reads the package to its end. Empty when the key is not a secret key or the package cannot be read.
QByteArray sign(const QByteArray &secretKey, const QString &name, const QString &date, QIODevice &package);

// True only when the signature was made by the key's owner for exactly this name, date and content.
bool verify(const QByteArray &publicKey, const QString &name, const QString &date, QIODevice &package,
            const QByteArray &signature);
bool verifyFile(const QByteArray &publicKey, const QString &name, const QString &date, const QString &path,
                const QByteArray &signature);

// A key written as Base64 (as the build setting and key files hold it); empty when malformed.
QByteArray decodeKey(const QByteArray &base64, int expectedBytes);

} // namespace PackageSignature
} // namespace orvalo::update
