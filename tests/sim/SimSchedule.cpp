/*
 * Makes a schedule from a seed, writes it as one line of text and reads that line back. generate
 * draws the steps kind by kind and then shuffles them together; describe and parse must keep to
 * the same format, since a shrunk failing schedule is replayed from its printed text.
 */
#include "tests/sim/SimSchedule.h"

#include <QStringList>
#include <random>

namespace orvalo::sim {

Schedule Schedule::generate(quint64 seed)
{
    std::mt19937_64 rng(seed);
    // Gives 0 to n - 1, so n must be at least 1.
    auto below = [&](quint64 n) { return std::uniform_int_distribution<quint64>(0, n - 1)(rng); };
    Schedule s;
    s.seed = seed;
    // Every tenth seed gets five devices, the others three.
    s.devices = seed % 10 == 0 ? 5 : 3;
    // 50–300 operations per device, 20–100 exchanges, 0–3 partition changes, one clock jumping back.
    std::vector<Step> steps;
    for (int d = 0; d < s.devices; ++d) {
        const int ops = 50 + int(below(251));
        for (int i = 0; i < ops; ++i)
            steps.push_back({Step::Kind::Work, d, rng()});
    }
    const int syncs = 20 + int(below(81));
    for (int i = 0; i < syncs; ++i)
        steps.push_back({Step::Kind::Sync, int(below(quint64(s.devices))), rng()});
    const int partitions = int(below(4));
    for (int i = 0; i < partitions; ++i)
        steps.push_back({Step::Kind::Partition, int(below(quint64(s.devices))), rng()});
    steps.push_back({Step::Kind::ClockJump, int(below(quint64(s.devices))), rng()});
    // Shuffled with the same generator, so the order also follows from the seed.
    std::shuffle(steps.begin(), steps.end(), rng);
    s.steps = std::move(steps);
    return s;
}

QString Schedule::describe() const
{
    QStringList parts;
    for (const Step &step : steps) {
        const char *k = step.kind == Step::Kind::Work ? "w" : step.kind == Step::Kind::Sync ? "s"
                        : step.kind == Step::Kind::Partition                                 ? "p"
                                                                                             : "j";
        // Kind letter, device, colon and choice in hexadecimal: work on device 2 with choice 255
        // reads w2:ff.
        parts << QStringLiteral("%1%2:%3").arg(QLatin1String(k)).arg(step.device).arg(step.choice, 0, 16);
    }
    return QStringLiteral("seed=%1 devices=%2 steps=%3").arg(seed).arg(devices).arg(parts.join(u' '));
}

} // namespace orvalo::sim

namespace orvalo::sim {

std::optional<Schedule> Schedule::parse(const QString &text)
{
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    Schedule s;
    bool ok = false;
    if (words.isEmpty() || !words[0].startsWith(QLatin1String("seed=")))
        return std::nullopt;
    // Taking the seed off the list moves the devices and steps words to places 0 and 1, where the
    // next test looks for them.
    s.seed = words.takeFirst().mid(5).toULongLong(&ok);
    if (!ok || words.size() < 2 || !words[0].startsWith(QLatin1String("devices=")) || !words[1].startsWith(QLatin1String("steps=")))
        return std::nullopt;
    s.devices = words[0].mid(8).toInt(&ok);
    if (!ok || s.devices < 2)
        return std::nullopt;
    QStringList steps = words.mid(1);
    // The first step is joined to its label: steps=w0:1f becomes w0:1f. With no step after the
    // label an empty word is left, which the length test below turns down.
    steps[0] = steps[0].mid(6);
    for (const QString &w : steps) {
        const qsizetype colon = w.indexOf(u':');
        // The shortest step is like w0:1, four characters, and a colon at 2 or later leaves room
        // for a device number.
        if (w.size() < 4 || colon < 2)
            return std::nullopt;
        Step step;
        const QChar k = w[0];
        step.kind = k == u'w' ? Step::Kind::Work : k == u's' ? Step::Kind::Sync : k == u'p' ? Step::Kind::Partition : Step::Kind::ClockJump;
        step.device = w.mid(1, colon - 1).toInt(&ok);
        if (!ok || step.device >= s.devices)
            return std::nullopt;
        step.choice = w.mid(colon + 1).toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        s.steps.push_back(step);
    }
    return s;
}

} // namespace orvalo::sim
