/*
 * Turns wall-clock readings into strictly increasing stamps: tick compares the reading with m_last
 * and stores the stamp it returns, and receive can only raise m_last.
 */
#include "sync/logic/HybridClock.h"

#include <algorithm>
#include <stdexcept>

namespace orvalo::sync {

HybridClock::HybridClock(WallClock wall, HlcStamp last)
    : m_wall(std::move(wall)), m_last(last)
{
}

HlcStamp HybridClock::tick()
{
    const quint64 wall = quint64(std::clamp<qint64>(m_wall(), 0, qint64(HlcStamp::MaxMs)));
    // With m_last at 1000 ms and counter 2, a reading of 990 gives 1000/3, while 1001 gives
    // 1001/0.
    if (wall > m_last.ms())
        m_last = HlcStamp::make(wall, 0);
    else if (m_last.counter() < HlcStamp::MaxCounter)
        m_last = HlcStamp::make(m_last.ms(), m_last.counter() + 1);
    else if (m_last.ms() < HlcStamp::MaxMs)
        m_last = HlcStamp::make(m_last.ms() + 1, 0); // the counter ran out within one millisecond
    else
        throw std::overflow_error("hybrid clock beyond its range");
    return m_last;
}

void HybridClock::receive(HlcStamp remote)
{
    m_last = std::max(m_last, remote);
}

} // namespace orvalo::sync
