/*
 * Seals small payloads into padded, encrypted and signed files, and opens them again. seal()
 * encrypts under the shared segment key with the header as authenticated data, then signs header
 * and ciphertext together. open() takes the same layout apart by fixed offsets and hands the
 * decrypted payload to the caller's KeyOf, which decides whose key must have signed it.
 */
#include "sync/exchange/SealedRecord.h"

#include "sync/logic/Sodium.h"

#include <sodium.h>

namespace orvalo::sync::SealedRecord {

namespace {

const QByteArray Magic("ORVREC01");
constexpr int NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The parts are magic, household id, kind, signer and nonce. open() relies on these widths: the
// kind is at byte 24 and the signer starts at 25, so a household id that is not 16 bytes long
// would shift everything after it.
constexpr int HeaderSize = 8 + 16 + 1 + DeviceId::Size + NonceSize;
constexpr int Overhead = HeaderSize + TagSize + crypto_sign_BYTES;

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

} // namespace

QByteArray seal(Kind kind, const QByteArray &householdId, const DeviceKeys &signer, const SecretKey &segmentKey,
                const QByteArray &payload)
{
    requireSodium();
    QByteArray header = Magic + householdId;
    header.append(char(kind));
    header.append(signer.id.toBytes());
    QByteArray nonce(NonceSize, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    header.append(nonce);

    // Payload, 0x80, zeros: the file's size tells only its bucket.
    QByteArray plain = payload;
    plain.append(char(0x80));
    // Rounds the whole file up, not just the payload. If the marked payload and the overhead come
    // to 513 bytes the file takes 1024, while exactly 512 stays at 512.
    const qsizetype total = ((plain.size() + Overhead + Bucket - 1) / Bucket) * Bucket;
    plain.append(QByteArray(total - Overhead - plain.size(), '\0'));

    QByteArray body(plain.size() + TagSize, '\0');
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(body.data()), nullptr, bytes(plain),
                                               quint64(plain.size()), bytes(header), quint64(header.size()), nullptr,
                                               bytes(nonce), segmentKey.data());
    const QByteArray signedPart = header + body;
    return signedPart + signer.sign(signedPart);
}

std::optional<Opened> open(const QByteArray &file, Kind kind, const QByteArray &householdId,
                           const SecretKey &segmentKey, const KeyOf &keyOf)
{
    requireSodium();
    // The size test comes first so that the reads at fixed offsets stay inside the file.
    if (file.size() < Bucket || file.size() % Bucket != 0 || !file.startsWith(Magic)
        || file.mid(8, 16) != householdId || quint8(file[24]) != quint8(kind))
        return std::nullopt;
    const auto signer = DeviceId::fromBytes(QByteArrayView(file).sliced(25, DeviceId::Size));
    if (!signer)
        return std::nullopt;
    const QByteArray header = file.left(HeaderSize);
    const QByteArray signedPart = file.left(file.size() - crypto_sign_BYTES);
    const QByteArray body = signedPart.mid(HeaderSize);
    QByteArray plain(body.size() - TagSize, '\0');
    // Decryption has to precede the signature check, since KeyOf may need the payload to find the
    // key. The payload is returned only after both have passed.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plain.data()), nullptr, nullptr,
                                                   bytes(body), quint64(body.size()), bytes(header),
                                                   quint64(header.size()), bytes(header.right(NonceSize)),
                                                   segmentKey.data())
        != 0)
        return std::nullopt;
    // Zeros at the end of the payload survive because the marker follows them: 01 00 is stored as
    // 01 00 80 00 and so on, and stripping stops at 80.
    qsizetype end = plain.size();
    while (end > 0 && plain[end - 1] == '\0')
        --end;
    if (end == 0 || plain[end - 1] != char(0x80))
        return std::nullopt;
    plain.truncate(end - 1);
    const QByteArray key = keyOf(*signer, plain);
    if (key.isEmpty() || !DeviceKeys::verify(key, signedPart, file.right(crypto_sign_BYTES)))
        return std::nullopt;
    return Opened{.signer = *signer, .payload = plain};
}

} // namespace orvalo::sync::SealedRecord
