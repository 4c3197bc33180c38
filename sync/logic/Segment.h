#pragma once

#include "sync/logic/DeviceKeys.h"
#include "sync/logic/OpRecord.h"
#include "sync/logic/SecretKey.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace orvalo::sync {

// One immutable file of a device's ops, seq first..last:
//   header: magic, household id, device, first and last seq, key epoch, the hash of the device's
//           previous segment (zeros for its first), nonce    — in the clear, authenticated
//   body:   the ops (a canonical CBOR array of their canonical bytes), padded so the whole file
//           fills 4 KiB buckets, sealed with XChaCha20-Poly1305 under the epoch's segment key with
//           the header as associated data
//   Ed25519 signature of the device over header and body.
// Reading checks everything before it trusts anything: a half-arrived, altered or foreign file is
// refused whole (and read again later when it may have arrived in full).
class Segment
{
public:
    static constexpr int Bucket = 4096;
    static constexpr int HashSize = 32;
    static constexpr qsizetype MaxFileSize = 64 * 1024 * 1024;

    struct Header
    {
        QByteArray householdId;
        DeviceId device;
        quint64 firstSeq = 0;
        quint64 lastSeq = 0;
        quint32 epoch = 0;
        QByteArray previousHash; // HashSize bytes
    };

    struct Opened
    {
        Header header;
        std::vector<OpRecord> ops;
        QByteArray hash; // of the whole file: the next segment's previousHash
    };

    enum class Refusal {
        Malformed,       // too short, too long, wrong magic or sizes: perhaps not arrived in full
        OtherHousehold,
        UnknownDevice,   // not the device whose key was given
        BadSignature,
        CannotDecrypt,   // the wrong epoch key, or altered
        BadContent,      // padding or ops not what the header says
        BrokenChain,     // not the successor of the segment the reader holds
    };

    struct SealInput
    {
        QByteArray householdId;
        const DeviceKeys &device;
        quint32 epoch = 0;
        const SecretKey &segmentKey;
        QByteArray previousHash; // empty for a device's first segment
        const std::vector<OpRecord> &ops; // this device's, consecutive seqs, at least one
    };
    // Throws std::invalid_argument when the ops are not the device's own consecutive ones.
    static QByteArray seal(const SealInput &input);

    // The clear header, to pick the device's key and the epoch's key; nothing in it is trusted yet.
    static std::optional<Header> peekHeader(const QByteArray &file);

    struct OpenInput
    {
        QByteArray householdId;
        DeviceId device;
        QByteArray devicePublicKey;
        const SecretKey &segmentKey;
        std::optional<QByteArray> expectedPreviousHash; // the hash of the segment held before, when known
    };
    static std::optional<Opened> open(const QByteArray &file, const OpenInput &input, Refusal *why = nullptr);

    static QByteArray hash(const QByteArray &file);
};

} // namespace orvalo::sync
