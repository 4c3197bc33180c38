/*
 * Times the syncing of one book between three devices and a fourth that joins late, printing each
 * figure beside its goal without comparing the two. The steps build on each other: enabling the
 * journal gives the snapshot that B joins from, work() fills each device's journal, and own()
 * picks out the ops that are merged into A. The merges must keep their order, C's ops before B's,
 * for the append and the rewind to be what their labels say.
 */
#include "bench/SyncBench.h"
#include "BuildSettings.h"

#include "core/TfrmDM.h"
#include "entries/logic/Postings.h"
#include "sync/journal/Checkpoint.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/logic/DeviceKeys.h"
#include "sync/logic/Segment.h"
#include "sync/logic/Subkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>

using namespace orvalo;
using namespace orvalo::sync;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void line(const char *what, double s, const char *goal)
{
    std::printf("%-52s %9.3f s   goal %s\n", what, s, goal);
    // Output to a pipe or file is buffered, so without this the finished figures would not show
    // while a long step runs.
    std::fflush(stdout);
}

// A device of the household on its own copy of the book.
struct BenchDevice
{
    BenchDevice(const QString &path, const DeviceId &id) : id(id), dm(values)
    {
        values.TodayText = QStringLiteral("2026-12-15");
        values.CurrentBook = QStringLiteral("家");
        // Reads wall at each call, so later changes to it count. The lambda holds this, so a
        // BenchDevice must not be copied or moved.
        values.wallClock = [this] { return wall; };
        dm.openDatabase(path);
    }
    // Offline work: postings saved, and every fifth changed again.
    void work(int ops)
    {
        Postings income(dm, PostingKind::income());
        std::vector<qint64> mine;
        for (int i = 0; i < ops; ++i) {
            // One second per op, so no two ops of a device share a time.
            wall += 1000;
            // With ops = 500 this gives 400 saves and 100 changes; i = 4, for example, changes the
            // posting saved at i = 3.
            if (i % 5 == 4 && !mine.empty())
                income.modify(mine.back(), {"2026-12-14", "工资", QString::number(7 + i), "工资卡", "爸爸", "改"});
            else
                mine.push_back(income.save({"2026-12-15", "工资", QString::number(100 + i), "工资卡", "爸爸", "离线"}));
        }
    }
    // The book must already be synced, as the result of synced() is used directly. The order of
    // the journal is kept, which the merge of the first 100 ops relies on. Genesis is left out
    // because it comes from setting up the sync, not from work().
    std::vector<OpRecord> own()
    {
        std::vector<OpRecord> mine;
        for (const OpRecord &op : SyncJournal::ops(dm.db(), SyncJournal::synced(dm.db())->gid))
            if (op.id.device == id && op.kind != QLatin1String("genesis"))
                mine.push_back(op);
        return mine;
    }

    DeviceId id;
    RunTimeValues values;
    // Built from values, so it must be declared after it.
    TfrmDM dm;
    // In milliseconds; every device starts at the same instant until its clock is shifted.
    qint64 wall = 1781481600000; // 2026-06-15
};

// Repeats one byte eight times, so '\x0a' gives an id of eight 0x0a bytes.
DeviceId deviceNo(char n)
{
    return *DeviceId::fromBytes(QByteArray(8, n));
}

} // namespace

void benchSync(TfrmDM &dm, const QString &bookPath, const QString &dir,
               const std::function<void(TfrmDM &, RunTimeValues &)> &windows)
{
    std::printf("\nhousehold sync on this book, three devices, 500 offline ops each\n");
    QElapsedTimer t;
    t.start();
    const auto state = SyncJournal::enable(dm.db(), QStringLiteral("家"), deviceNo('\x0a'), [] { return qint64(1781481600000); },
                                           QStringLiteral("2026-12-15"));
    line("genesis: number every row, keep the snapshot", seconds(t), "(none)");
    // Kept for the whole run: B joins from it, and the fourth device needs it beside the
    // checkpoint.
    const QByteArray snapshot = GenesisSnapshot::of(dm.db(), state.gid);
    std::printf("%-52s %9.1f MB\n", "genesis snapshot, compressed", double(snapshot.size()) / 1e6);
    // The file has to be closed before it is copied and before device A opens it. The caller's dm
    // is not opened again here.
    dm.db().close();

    // C is a copy of A's file that writes as a device of its own; B joins from the snapshot.
    const QString pathB = QDir(dir).filePath("b.hbq"), pathC = QDir(dir).filePath("c.hbq");
    // QFile::copy does not overwrite, so dir must hold no c.hbq beforehand.
    QFile::copy(bookPath, pathC);
    {
        Database c;
        c.open(pathC, QString::fromUtf8(build::DatabasePassword));
        // The copy still carries A's id; without a new one, two devices would write ops under the
        // same id. The sequence restarts at 0, as C has made none of its own.
        c.run("UPDATE SyncBook SET theDevice = ?, theLastSeq = 0", deviceNo('\x0c').toBytes());
    }
    {
        Database b;
        b.create(pathB, QString::fromUtf8(build::DatabasePassword));
    }
    BenchDevice a(bookPath, deviceNo('\x0a')), b(pathB, deviceNo('\x0b')), c(pathC, deviceNo('\x0c'));
    t.restart();
    SyncMerge::join(b.dm, snapshot, state.gid, b.id);
    // A has done no work yet, so its journal holds only what enabling the sync put there.
    SyncMerge::merge(b.dm, SyncJournal::ops(a.dm.db(), state.gid));
    line("a new device joins from the snapshot", seconds(t), "< 30 s");

    // B's clock runs an hour behind: its ops sort before A's. C's runs an hour ahead.
    b.wall -= 3600000;
    // 500 ops one second apart span 500 seconds, far less than the hour's shift, so the runs do
    // not overlap: all of B's, then A's, then C's.
    c.wall += 3600000;
    a.work(500);
    b.work(500);
    c.work(500);

    const std::vector<OpRecord> fromC = c.own();
    t.restart();
    // Only the first 100 of C's 500 ops go into A.
    const auto appended = SyncMerge::merge(a.dm, std::vector<OpRecord>(fromC.begin(), fromC.begin() + 100));
    line("apply 100 new ops that sort after the tip", seconds(t), "< 0.5 s");
    // Says so when the time above measured something other than an append.
    if (appended.rewound || appended.rebuilt || appended.applied != 100)
        std::printf("  (not a plain append: %d applied, %d rewound)\n", appended.applied, appended.rewound);

    const std::vector<OpRecord> fromB = b.own();
    t.restart();
    // A now holds 600 ops, its own 500 and 100 of C's, and all sort after B's. They are taken
    // back, and 500 + 600 = 1,100 are played.
    const auto rewound = SyncMerge::merge(a.dm, fromB);
    line("500 earlier ops arrive: rewind and replay 1,100", seconds(t), "< 5 s (1,000)");
    std::printf("  (%d received, %d ops taken back and replayed after them)\n", rewound.received, rewound.rewound);

    // The folder: A's 500 ops sealed 100 to a segment.
    const DeviceKeys keys = DeviceKeys::generate();
    const SecretKey segmentKey = deriveSubkey(SecretKey::random(), SubkeyPurpose::Segment, 0);
    const std::vector<OpRecord> fromA = a.own();
    qint64 bytes = 0;
    QByteArray previous;
    // For 500 ops, i is 0, 100 and so on to 400. The sequence numbers run on across the parts: at
    // i = 200 the first op gets 201.
    for (size_t i = 0; i < fromA.size(); i += 100) {
        std::vector<OpRecord> part(fromA.begin() + qsizetype(i), fromA.begin() + qsizetype(std::min(fromA.size(), i + 100)));
        // Sealed as its device would seal it: the ops are renumbered to this key's device.
        for (size_t k = 0; k < part.size(); ++k)
            part[k].id = {.device = keys.id, .seq = i + k + 1};
        const QByteArray file = Segment::seal({.householdId = QByteArray(16, '\x01'), .device = keys, .epoch = 0,
                                               .segmentKey = segmentKey, .previousHash = previous, .ops = part});
        // Each segment carries the hash of the one before, so they have to be sealed in order.
        previous = Segment::hash(file);
        bytes += file.size();
    }
    std::printf("%-52s %9.0f bytes  goal < 400\n", "in the folder per op, 100 to a segment, padded", double(bytes) / double(fromA.size()));

    Postings income(a.dm, PostingKind::income());
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        a.wall += 1000;
        QElapsedTimer one;
        one.start();
        income.save({"2026-12-15", "工资", QString::number(100 + i), "工资卡", "爸爸", "bench"});
        times.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 30 sorted times, index 15 is the upper of the two middle ones.
    std::printf("%-52s %9.2f ms  (median of 30; the same on a book that does not sync: see above)\n",
                "save one income posting on the synced book", times[15]);

    // Every device holds all of it now: a checkpoint, and a fourth device that starts from it.
    t.restart();
    const QByteArray checkpoint = Checkpoint::take(a.dm.db(), state.gid);
    line("seal-ready checkpoint of the book and its ops", seconds(t), "(none)");
    std::printf("%-52s %9.1f MB  (%lld ops)\n", "checkpoint, compressed", double(checkpoint.size()) / 1e6,
                static_cast<long long>(Checkpoint::opsIn(checkpoint)));
    const QString pathD = QDir(dir).filePath("d.hbq");
    {
        Database d;
        d.create(pathD, QString::fromUtf8(build::DatabasePassword));
    }
    BenchDevice d(pathD, deviceNo('\x0d'));
    t.restart();
    Checkpoint::join(d.dm, checkpoint, snapshot, state.gid, d.id);
    // A has saved nothing since the checkpoint was taken, so this merge brings no newer op.
    SyncMerge::merge(d.dm, SyncJournal::ops(a.dm.db(), state.gid));
    line("a new device joins from the checkpoint", seconds(t), "< 30 s");

    std::printf("\nthe windows on the synced book\n");
    // Uses A's own dm and values, since the caller's database was closed above.
    windows(a.dm, a.values);
}
