#pragma once

#include "sync/logic/DeviceKeys.h"
#include "sync/logic/SecretKey.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace orvalo::sync {

// A small file of the household folder other than a segment (a device's own record, an admit
// record, an ack, the genesis snapshot, a checkpoint), sealed as segments are:
//   magic, household id, kind, signer, nonce — in the clear, authenticated
//   the payload padded to whole buckets, XChaCha20-Poly1305 under the segment key
//   the signer's Ed25519 signature over all of it.
namespace SealedRecord {

enum class Kind : quint8 { Device = 1, Admit = 2, Ack = 3, Snapshot = 4, Checkpoint = 5, Name = 6 };

constexpr int Bucket = 512;

QByteArray seal(Kind kind, const QByteArray &householdId, const DeviceKeys &signer, const SecretKey &segmentKey,
                const QByteArray &payload);

struct Opened
{
    DeviceId signer;
    QByteArray payload;
};

// The signer's public key for a record whose payload has been decrypted (a device's own record
// carries its key; others are signed by a device of the roster); empty refuses it.
using KeyOf = std::function<QByteArray(const DeviceId &signer, const QByteArray &payload)>;

// Nothing when the file is not a whole, unaltered record of that kind and household, signed by the
// key KeyOf names.
std::optional<Opened> open(const QByteArray &file, Kind kind, const QByteArray &householdId,
                           const SecretKey &segmentKey, const KeyOf &keyOf);

} // namespace SealedRecord
} // namespace orvalo::sync
