#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace orvalo::sim {

// One step of a seeded schedule. Every choice a step makes comes from its own number, so a schedule
// with steps taken out still replays the steps that are left exactly as before.
struct Step
{
    enum class Kind { Work, Sync, Partition, ClockJump };
    Kind kind = Kind::Work;
    int device = 0;
    quint64 choice = 0;
};

struct Schedule
{
    quint64 seed = 0;
    int devices = 3;
    std::vector<Step> steps;

    static Schedule generate(quint64 seed);
    QString describe() const;
    // Reads back what describe() printed; nothing for text it did not print.
    static std::optional<Schedule> parse(const QString &text);
};

} // namespace orvalo::sim
