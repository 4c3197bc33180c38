#pragma once

#include "tests/sim/SimSchedule.h"

#include <QString>
#include <optional>

namespace orvalo::sim {

// Runs one schedule: the devices work and exchange sealed segments through a folder that delays,
// reorders, duplicates and cuts files and is partitioned; then every file is delivered and the
// household's invariants are checked. The first broken one, or nothing.
struct RunFigures
{
    int ops = 0, rebuilds = 0, rewinds = 0, kills = 0, refusedFiles = 0;
    qint64 workMs = 0, mergeMs = 0, checkMs = 0;
};
std::optional<QString> runSchedule(const Schedule &schedule, RunFigures *figures = nullptr);

} // namespace orvalo::sim
