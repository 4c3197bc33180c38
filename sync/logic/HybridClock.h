#pragma once

#include "sync/logic/HlcStamp.h"

#include <functional>

namespace orvalo::sync {

// Stamps a device's ops. Every stamp is later than every stamp this clock gave or received before,
// whatever the wall clock does (a clock set back keeps counting from the last reading), so an op
// always sorts after everything its device had seen.
class HybridClock
{
public:
    using WallClock = std::function<qint64()>; // milliseconds since the epoch

    explicit HybridClock(WallClock wall, HlcStamp last = {});

    // The stamp of a new local op. Throws std::overflow_error past the 48-bit millisecond range.
    HlcStamp tick();
    // An op stamped elsewhere has been seen: later local stamps sort after it.
    void receive(HlcStamp remote);
    HlcStamp last() const { return m_last; }

private:
    WallClock m_wall;
    HlcStamp m_last;
};

} // namespace orvalo::sync
