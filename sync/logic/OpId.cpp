/*
 * Converts an op id to and from fixed bytes, device first and then the big-endian seq, with the
 * same seq range checked both ways.
 */
#include "sync/logic/OpId.h"

#include "sync/logic/BigEndian.h"

#include <stdexcept>

namespace orvalo::sync {

QByteArray OpId::toBytes() const
{
    if (!validSeq(seq))
        throw std::out_of_range("op seq out of range");
    QByteArray out = device.toBytes();
    appendBigEndian(out, seq, SeqBytes);
    return out;
}

std::optional<OpId> OpId::fromBytes(QByteArrayView bytes)
{
    // The exact length comes first, since the fixed offsets below rely on it.
    if (bytes.size() != Size)
        return std::nullopt;
    const auto device = DeviceId::fromBytes(bytes.first(DeviceId::Size));
    const quint64 seq = readBigEndian(bytes, DeviceId::Size, SeqBytes);
    if (!device || device->isNull() || !validSeq(seq))
        return std::nullopt;
    return OpId{.device = *device, .seq = seq};
}

} // namespace orvalo::sync
