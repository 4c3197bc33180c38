/*
 * Stores the household key in a file sealed under a password. wrap() writes a clear header with
 * the derivation cost and salt, derives a wrapping key from the password and encrypts the
 * household key with it; open() checks the header, repeats the derivation with the stored values
 * and decrypts. The header is authenticated along with the sealed key, so both sides must agree on
 * its exact bytes and length.
 */
#include "sync/logic/HouseholdKey.h"

#include "sync/logic/BigEndian.h"
#include "sync/logic/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

namespace {

const QByteArray Magic("ORVHKEY1");
constexpr int SaltSize = crypto_pwhash_SALTBYTES;
constexpr int NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// In order: magic, household id, algorithm byte, opsLimit, memLimit, salt. The offsets in open()
// follow this layout, so a changed field has to change in both places.
constexpr int ClearSize = 8 + HouseholdKey::HouseholdIdSize + 1 + 8 + 8 + SaltSize;
constexpr int FileSize = ClearSize + NonceSize + SecretKey::Size + crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr quint8 Argon2id = 1;

bool deriveWrappingKey(SecretKey &out, const QByteArray &password, const QByteArray &salt, const KdfParams &params)
{
    return crypto_pwhash(out.data(), SecretKey::Size, password.constData(), quint64(password.size()),
                         reinterpret_cast<const unsigned char *>(salt.constData()), params.opsLimit,
                         size_t(params.memLimit), crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

// The reason is optional: callers that only need success or failure pass null.
void refuse(HouseholdKey::Refusal *why, HouseholdKey::Refusal reason)
{
    if (why)
        *why = reason;
}

} // namespace

QByteArray HouseholdKey::create(const QByteArray &password, const KdfParams &params)
{
    requireSodium();
    QByteArray id(HouseholdIdSize, '\0');
    randombytes_buf(id.data(), size_t(id.size()));
    return wrap(id, SecretKey::random(), password, params);
}

QByteArray HouseholdKey::wrap(const QByteArray &householdId, const SecretKey &key, const QByteArray &password,
                              const KdfParams &params)
{
    requireSodium();
    // Writing applies the lowest floor, so a file made with test costs can still be refused by an
    // open() that asks for more.
    if (householdId.size() != HouseholdIdSize || !meetsFloor(params, KdfFloor::WeakAllowedForTests))
        throw std::invalid_argument("household id or key derivation cost out of range");
    // Salt and nonce are drawn anew on every call, so wrapping the same key twice with one
    // password gives different files.
    QByteArray salt(SaltSize, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    QByteArray file = Magic + householdId;
    file.append(char(Argon2id));
    appendBigEndian(file, params.opsLimit, 8);
    appendBigEndian(file, params.memLimit, 8);
    file.append(salt);
    QByteArray nonce(NonceSize, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));

    SecretKey wrapping;
    if (!deriveWrappingKey(wrapping, password, salt, params))
        throw std::runtime_error("out of memory deriving the household key");
    QByteArray sealed(SecretKey::Size + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    // At this point file holds only the clear header, which goes in as associated data: it stays
    // readable, but changing any byte makes decryption fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(sealed.data()), nullptr, key.data(), SecretKey::Size,
        reinterpret_cast<const unsigned char *>(file.constData()), quint64(file.size()), nullptr,
        reinterpret_cast<const unsigned char *>(nonce.constData()), wrapping.data());
    return file + nonce + sealed;
}

std::optional<HouseholdKey::Opened> HouseholdKey::open(const QByteArray &file, const QByteArray &password,
                                                       KdfFloor floor, Refusal *why)
{
    requireSodium();
    // The size is tested first, which keeps the index of the algorithm byte and the later slices
    // within the file.
    if (file.size() != FileSize || !file.startsWith(Magic) || quint8(file[8 + HouseholdIdSize]) != Argon2id) {
        refuse(why, Refusal::Malformed);
        return std::nullopt;
    }
    const int paramsAt = 8 + HouseholdIdSize + 1;
    const KdfParams params{.opsLimit = readBigEndian(file, paramsAt, 8), .memLimit = readBigEndian(file, paramsAt + 8, 8)};
    // The costs come from the file itself, so they are held to the caller's floor before the
    // derivation runs with them.
    if (!meetsFloor(params, floor)) {
        refuse(why, Refusal::TooWeak);
        return std::nullopt;
    }
    Opened opened{.householdId = file.mid(8, HouseholdIdSize), .key = {}, .params = params};
    SecretKey wrapping;
    if (!deriveWrappingKey(wrapping, password, file.mid(paramsAt + 16, SaltSize), params))
        throw std::runtime_error("out of memory deriving the household key");
    const QByteArray nonce = file.mid(ClearSize, NonceSize);
    const QByteArray sealed = file.mid(ClearSize + NonceSize);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            opened.key.data(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(sealed.constData()),
            quint64(sealed.size()), reinterpret_cast<const unsigned char *>(file.constData()), ClearSize,
            reinterpret_cast<const unsigned char *>(nonce.constData()), wrapping.data())
        != 0) {
        // A wrong password and a changed file both show up as the same failed authentication, so
        // one reason covers both.
        refuse(why, Refusal::WrongPasswordOrAltered);
        return std::nullopt;
    }
    return opened;
}

} // namespace orvalo::sync
