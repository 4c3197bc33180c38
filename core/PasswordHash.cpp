/*
 * Hashes passwords with libsodium and checks typed ones against what is stored. Each hash carries
 * its own random salt, so hashing the same password twice gives different strings and only check()
 * can compare them. The stored value's form picks the comparison: empty, plain text or hash.
 */
#include "core/PasswordHash.h"

#include "core/DbError.h"

#include <sodium.h>

namespace orvalo::PasswordHash {

namespace {

void ensureSodium()
{
    // sodium_init() returns 1 when the library is already set up, so calling this before each use
    // costs little and only a negative result is a failure.
    if (sodium_init() < 0)
        throw DbError("libsodium could not be initialised");
}

} // namespace

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

QString hash(const QString &password)
{
    if (password.isEmpty())
        return QString();
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw DbError("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

Check check(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? Check::Match : Check::Mismatch;
    if (!isHash(stored)) {
        const QByteArray a = stored.toUtf8();
        const QByteArray b = typed.toUtf8();
        ensureSodium();
        // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be found
        // equal first.
        const bool same = a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), a.size()) == 0;
        return same ? Check::MatchLegacyPlain : Check::Mismatch;
    }
    ensureSodium();
    const QByteArray hashText = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
            == 0
        ? Check::Match
        : Check::Mismatch;
}

} // namespace orvalo::PasswordHash
