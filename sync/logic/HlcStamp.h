#pragma once

#include <QtGlobal>
#include <compare>

namespace orvalo::sync {

// A hybrid logical clock reading: 48 bits of milliseconds since the epoch and a 16-bit counter,
// packed so that comparing the packed value compares the readings.
struct HlcStamp
{
    static constexpr quint64 MaxMs = (quint64(1) << 48) - 1;
    static constexpr quint64 MaxCounter = 0xffff;

    quint64 packed = 0;

    static constexpr HlcStamp make(quint64 ms, quint64 counter) { return {(ms << 16) | (counter & MaxCounter)}; }
    constexpr quint64 ms() const { return packed >> 16; }
    constexpr quint64 counter() const { return packed & MaxCounter; }

    auto operator<=>(const HlcStamp &) const = default;
};

} // namespace orvalo::sync
