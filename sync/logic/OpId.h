#pragma once

#include "sync/logic/DeviceId.h"

#include <QByteArray>
#include <compare>
#include <optional>

namespace orvalo::sync {

// One op of one device: the device and its seq (1, 2, …; 40 bits). Its 13 bytes are also the
// version (theVer) an op leaves on the rows it changed.
struct OpId
{
    static constexpr int SeqBytes = 5;
    static constexpr int Size = DeviceId::Size + SeqBytes;
    static constexpr quint64 MaxSeq = (quint64(1) << (8 * SeqBytes)) - 1;

    DeviceId device;
    quint64 seq = 0;

    // Throws std::out_of_range for a seq of 0 or beyond 40 bits.
    QByteArray toBytes() const;
    static std::optional<OpId> fromBytes(QByteArrayView bytes);
    static bool validSeq(quint64 seq) { return seq >= 1 && seq <= MaxSeq; }

    auto operator<=>(const OpId &) const = default;
};

} // namespace orvalo::sync
