// The household simulation: seeded schedules of devices working offline and exchanging sealed
// segments through an unreliable folder, each checked for convergence and every invariant.
#include "tests/sim/SimRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace orvalo::sim;

namespace {

// Delta debugging over the steps: the shortest schedule found that still fails.
Schedule minimised(Schedule failing)
{
    // Pieces start at half the steps and are halved only after a pass that removed nothing: 300
    // steps give 150, 75, 37, 18, 9, 4, 2, 1. The last pass at size 1 removed nothing, so no
    // single step of the result can be dropped without the failure going away.
    size_t chunk = failing.steps.size() / 2;
    while (chunk >= 1) {
        bool removed = false;
        // After a removal start stays, because the following steps have slid into its place. A
        // tail shorter than chunk waits for a smaller size: of 10 steps at chunk 4, the last two
        // are first tried at chunk 2.
        for (size_t start = 0; start + chunk <= failing.steps.size();) {
            Schedule trial = failing;
            trial.steps.erase(trial.steps.begin() + qsizetype(start), trial.steps.begin() + qsizetype(start + chunk));
            // Any failure keeps the trial, even one with another message than the first.
            if (runSchedule(trial)) {
                failing = trial;
                removed = true;
            } else {
                start += chunk;
            }
        }
        if (!removed)
            chunk /= 2;
    }
    return failing;
}

} // namespace

int main(int argc, char **argv)
{
    // The books live in memory where the machine has it: the schedules test merging, not the disk.
    if (!qEnvironmentVariableIsSet("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint64 first = 1, count = 1;
    bool shrink = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--first") && i + 1 < args.size())
            first = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--seeds") && i + 1 < args.size())
            count = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--no-shrink"))
            shrink = false;
        else if (args[i] == QLatin1String("--schedule") && i + 1 < args.size()) {
            // Runs as soon as it is read and ends the program, so the seed options have no effect
            // beside it. The exit code is 0 for passed, 1 for failed and 2 for text that cannot be
            // read.
            const auto given = Schedule::parse(args[++i]);
            if (!given) {
                std::fprintf(stderr, "orvalo-sync-sim: not a schedule this program printed\n");
                return 2;
            }
            const auto failure = runSchedule(*given);
            QTextStream(stdout) << (failure ? QStringLiteral("FAILED: ") + *failure : QStringLiteral("passed")) << "\n";
            return failure ? 1 : 0;
        }
        else {
            std::fprintf(stderr, "usage: orvalo-sync-sim [--first SEED] [--seeds N] [--no-shrink] | --schedule TEXT\n");
            return 2;
        }
    }
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    RunFigures total;
    // The end is exclusive: --first 10 --seeds 5 runs seeds 10 to 14.
    for (quint64 seed = first; seed < first + count; ++seed) {
        const Schedule schedule = Schedule::generate(seed);
        RunFigures figures;
        std::optional<QString> failure;
        try {
            // The figures are filled in as the run goes, so what was done before a failure or a
            // throw still enters the totals.
            failure = runSchedule(schedule, &figures);
        } catch (const std::exception &e) {
            // A throw counts as this seed's failure, and the seeds after it still run.
            failure = QStringLiteral("threw: %1").arg(QString::fromUtf8(e.what()));
        }
        total.ops += figures.ops;
        total.rebuilds += figures.rebuilds;
        total.rewinds += figures.rewinds;
        total.workMs += figures.workMs;
        total.mergeMs += figures.mergeMs;
        total.checkMs += figures.checkMs;
        total.kills += figures.kills;
        total.refusedFiles += figures.refusedFiles;
        if (failure) {
            ++failures;
            out << "seed " << seed << " FAILED: " << *failure << "\n";
            if (shrink) {
                const Schedule small = minimised(schedule);
                // The text is what --schedule reads. minimised hands back only the steps, so the
                // short schedule is run once more for its own message, which may differ from the
                // one above.
                out << "  replayable: " << small.describe() << "\n  fails with: " << runSchedule(small).value_or(QString())
                    << "\n";
            }
            out.flush();
        }
    }
    out << count << " seeds from " << first << ": " << failures << " failed; " << total.ops << " operations, "
        << total.rewinds << " rewinds, " << total.rebuilds << " rebuilds, " << total.kills << " merges killed, " << total.refusedFiles
        << " cut files read again later; " << timer.elapsed() / 1000.0 << " s (operations " << total.workMs / 1000.0
        << " s, merges " << total.mergeMs / 1000.0 << " s, final checks " << total.checkMs / 1000.0 << " s)\n";
    return failures ? 1 : 0;
}
