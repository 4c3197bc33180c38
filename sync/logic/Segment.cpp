/*
 * Seals a run of one device's ops into an encrypted, signed file and opens such files again. seal
 * checks and encodes the ops, builds the clear header, encrypts the padded payload bound to that
 * header, and signs the result. open goes through its checks in a fixed order: header, household
 * and device, signature, decryption, padding, ops, and last the link to the previous segment.
 * seal, peekHeader and the HeaderSize sum share one byte layout, so they have to change together.
 */
#include "sync/logic/Segment.h"

#include "sync/logic/BigEndian.h"
#include "sync/logic/CanonicalCbor.h"
#include "sync/logic/Sodium.h"

#include <QCborArray>
#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

namespace {

const QByteArray Magic("ORVSEG01");
constexpr int NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int SignatureSize = crypto_sign_BYTES;
// Offsets: magic 0, household 8, device 24, first seq 32, last seq 37, epoch 42, previous hash 46,
// nonce 78, which ends the header at 102 bytes.
constexpr int HeaderSize = 8 + 16 + DeviceId::Size + 2 * OpId::SeqBytes + 4 + Segment::HashSize + NonceSize;
constexpr int Overhead = HeaderSize + TagSize + SignatureSize;
constexpr char PadMark = char(0x80);

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Payload, then 0x80, then zeros, so that with everything around it the file fills whole buckets.
QByteArray padded(const QByteArray &payload)
{
    // Rounds the whole file up to a bucket, counting one byte for the mark. Overhead is 102 + 16 +
    // 64 = 182, so a 100-byte payload needs 283 bytes and gets 4096, of which 3914 are plaintext.
    // A payload of 3913 bytes just fits one bucket; 3914 takes two.
    const qsizetype total = ((payload.size() + 1 + Overhead + Segment::Bucket - 1) / Segment::Bucket) * Segment::Bucket;
    QByteArray out = payload;
    out.append(PadMark);
    out.append(QByteArray(total - Overhead - out.size(), '\0'));
    return out;
}

// Walks back over the zeros to the last mark. A payload that itself ends in zeros or 0x80 comes
// back intact, because the padding's own mark stands behind it.
std::optional<QByteArray> unpadded(const QByteArray &plain)
{
    qsizetype end = plain.size();
    while (end > 0 && plain[end - 1] == '\0')
        --end;
    if (end == 0 || plain[end - 1] != PadMark)
        return std::nullopt;
    return plain.left(end - 1);
}

// Stores the reason if the caller asked for one. open discards the returned value through the
// comma operator and returns nullopt.
std::optional<Segment::Refusal> refused(Segment::Refusal *why, Segment::Refusal reason)
{
    if (why)
        *why = reason;
    return reason;
}

} // namespace

QByteArray Segment::hash(const QByteArray &file)
{
    requireSodium();
    QByteArray out(HashSize, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), HashSize, bytes(file), quint64(file.size()),
                       nullptr, 0);
    return out;
}

QByteArray Segment::seal(const SealInput &input)
{
    requireSodium();
    if (input.ops.empty() || input.householdId.size() != 16
        || !(input.previousHash.isEmpty() || input.previousHash.size() == HashSize))
        throw std::invalid_argument("segment without ops, household or a proper predecessor");
    QCborArray list;
    for (size_t i = 0; i < input.ops.size(); ++i) {
        const OpRecord &op = input.ops[i];
        // Consecutive seqs let the header describe the whole run by its two ends, and open work
        // out the seq each op must have.
        if (op.id.device != input.device.id || op.id.seq != input.ops.front().id.seq + i)
            throw std::invalid_argument("a segment holds its device's own consecutive ops");
        list.append(QCborValue(op.encode()));
    }
    const QByteArray payload = *CanonicalCbor::encode(list);

    QByteArray header = Magic + input.householdId + input.device.id.toBytes();
    appendBigEndian(header, input.ops.front().id.seq, OpId::SeqBytes);
    appendBigEndian(header, input.ops.back().id.seq, OpId::SeqBytes);
    appendBigEndian(header, input.epoch, 4);
    // A first segment has no predecessor; the zeros keep the header at its fixed length.
    header.append(input.previousHash.isEmpty() ? QByteArray(HashSize, '\0') : input.previousHash);
    QByteArray nonce(NonceSize, '\0');
    // One segment key seals many files, so each needs a fresh nonce. XChaCha20's 24 bytes are long
    // enough to draw it at random without keeping a counter.
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    header.append(nonce);

    const QByteArray plain = padded(payload);
    QByteArray body(plain.size() + TagSize, '\0');
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(body.data()), nullptr, bytes(plain),
                                               quint64(plain.size()), bytes(header), quint64(header.size()), nullptr,
                                               bytes(nonce), input.segmentKey.data());
    const QByteArray signedPart = header + body;
    return signedPart + input.device.sign(signedPart);
}

std::optional<Segment::Header> Segment::peekHeader(const QByteArray &file)
{
    // Guarantees at least one full bucket, so the fixed offsets below stay inside the file. An
    // 8192-byte file that has arrived only up to byte 6000 stops here; one cut at 4096 passes and
    // is left to the signature check in open.
    if (file.size() < Bucket || file.size() > MaxFileSize || file.size() % Bucket != 0
        || !file.startsWith(Magic))
        return std::nullopt;
    Header h;
    h.householdId = file.mid(8, 16);
    h.device = *DeviceId::fromBytes(QByteArrayView(file).sliced(24, DeviceId::Size));
    int at = 24 + DeviceId::Size;
    h.firstSeq = readBigEndian(file, at, OpId::SeqBytes);
    h.lastSeq = readBigEndian(file, at + OpId::SeqBytes, OpId::SeqBytes);
    at += 2 * OpId::SeqBytes;
    h.epoch = quint32(readBigEndian(file, at, 4));
    h.previousHash = file.mid(at + 4, HashSize);
    if (!OpId::validSeq(h.firstSeq) || h.lastSeq < h.firstSeq || !OpId::validSeq(h.lastSeq))
        return std::nullopt;
    return h;
}

std::optional<Segment::Opened> Segment::open(const QByteArray &file, const OpenInput &input, Refusal *why)
{
    requireSodium();
    const auto header = peekHeader(file);
    if (!header)
        return refused(why, Refusal::Malformed), std::nullopt;
    if (header->householdId != input.householdId)
        return refused(why, Refusal::OtherHousehold), std::nullopt;
    if (header->device != input.device)
        return refused(why, Refusal::UnknownDevice), std::nullopt;
    // The signature is the last 64 bytes and covers everything before them. It is checked on the
    // ciphertext, so bytes the device did not sign never reach decryption.
    const QByteArray signedPart = file.left(file.size() - SignatureSize);
    if (!DeviceKeys::verify(input.devicePublicKey, signedPart, file.right(SignatureSize)))
        return refused(why, Refusal::BadSignature), std::nullopt;

    const QByteArray headerBytes = file.left(HeaderSize);
    const QByteArray body = signedPart.mid(HeaderSize);
    QByteArray plain(body.size() - TagSize, '\0');
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plain.data()), nullptr, nullptr,
                                                   bytes(body), quint64(body.size()), bytes(headerBytes),
                                                   quint64(headerBytes.size()),
                                                   bytes(headerBytes.right(NonceSize)), input.segmentKey.data())
        != 0)
        return refused(why, Refusal::CannotDecrypt), std::nullopt;

    const auto payload = unpadded(plain);
    const auto list = payload ? CanonicalCbor::decode(*payload) : std::nullopt;
    if (!list || !list->isArray())
        return refused(why, Refusal::BadContent), std::nullopt;
    Opened opened{.header = *header, .ops = {}, .hash = hash(file)};
    const QCborArray items = list->toArray();
    // Seqs 5 to 7 in the header call for exactly three ops, and the loop then expects 5, 6 and 7
    // in that order.
    if (quint64(items.size()) != header->lastSeq - header->firstSeq + 1)
        return refused(why, Refusal::BadContent), std::nullopt;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto op = items[i].isByteArray() ? OpRecord::decode(items[i].toByteArray()) : std::nullopt;
        if (!op || op->id.device != header->device || op->id.seq != header->firstSeq + quint64(i))
            return refused(why, Refusal::BadContent), std::nullopt;
        opened.ops.push_back(*op);
    }
    // Comes last, so BrokenChain is reported only for a file that passed every other check.
    // Without an expected hash the link is not compared.
    if (input.expectedPreviousHash && *input.expectedPreviousHash != header->previousHash)
        return refused(why, Refusal::BrokenChain), std::nullopt;
    return opened;
}

} // namespace orvalo::sync
