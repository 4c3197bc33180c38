/*
 * Plays a schedule on a household of simulated devices and returns the first broken rule as text.
 * World's constructor fills device 0's book, lets the others join from its snapshot and publishes
 * the first ops; run then takes the steps in order. Work changes one device's book; an exchange
 * seals that device's new ops into m_folder, copies some of the others' files into its view, opens
 * them and merges their ops. Full exchanges without partitions follow, and invariants compares the
 * books. Clock, partition mask and folder are shared, so the order of steps matters.
 */
#include "tests/sim/SimRun.h"

#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "import/logic/BillSettings.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/logic/Segment.h"
#include "sync/logic/Subkeys.h"
#include "tests/sim/SimWork.h"
#include "tests/support/TestFolder.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <map>
#include <numeric>
#include <memory>
#include <random>
#include <set>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalo::sim {

using namespace orvalo::sync;

namespace {

const QString Book = QStringLiteral("家");
constexpr qint64 Day = 86400000;
// The most ops sealed into one file: 250 new ops make files of 100, 100 and 50.
constexpr int OpsPerSegment = 100;

// A sealed segment as its author published it. Cut copies exist only in a device's view, so the
// whole bytes stay here for a later delivery.
struct File
{
    int author;
    // The seqs of the first and last op inside. Together with the author they make the file's name
    // in a view.
    quint64 first, last;
    QByteArray bytes;
};

// A device's book database, unencrypted: the schedules test merging, not the cipher, which the
// logic tests cover; an empty key makes SQLCipher write plain pages.
class SimBook
{
public:
    SimBook() : m_dm(m_values) { m_dm.db().create(path(), QString()); }
    QString path() const { return m_dir.filePath(QStringLiteral("db.hbq")); }
    RunTimeValues &values() { return m_values; }
    TfrmDM &dm() { return m_dm; }
    Database &db() { return m_dm.db(); }
    void addBook(const QString &name)
    {
        db().run(QStringLiteral("INSERT INTO SBook (BName, BPass, BDate, Remark) VALUES (?, '', ?, '')"), name,
                 m_values.TodayText);
    }

private:
    // The order of these members matters: m_dm is built from m_values, and the constructor's
    // path() needs m_dir. They are destroyed in reverse, so the folder is removed after the
    // database object is gone.
    QTemporaryDir m_dir;
    RunTimeValues m_values;
    TfrmDM m_dm;
};

// One device of the household with its own book, keys and clock, and its own record of what it has
// sent, received and read.
struct SimDevice
{
    SimDevice(int n, quint64 seed) : number(n)
    {
        // Keys and id from the seed, so a schedule replays alike.
        unsigned char keySeed[crypto_sign_SEEDBYTES];
        // Each device draws from its own stream: seed 7 gives 217, 218 and 219 for devices 0, 1
        // and 2.
        std::mt19937_64 rng(seed * 31 + quint64(n));
        for (unsigned char &b : keySeed)
            b = static_cast<unsigned char>(rng());
        keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                                 reinterpret_cast<unsigned char *>(keys.secretKey.data()), keySeed);
        QByteArray id(8, '\0');
        // Setting the lowest bit keeps every byte of the id from being zero.
        for (char &c : id)
            c = char(rng() | 1);
        keys.id = *DeviceId::fromBytes(id);
        // From two days behind the shared clock to just under two days ahead of it. The remainder
        // is made signed before the subtraction, or a small one would wrap round.
        skew = qint64(rng() % quint64(4 * Day)) - 2 * Day;
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        // The lambda keeps this and reads now at each call. So the device must stay at its
        // address, which is why World holds it by unique_ptr, and now must be set before anything
        // asks for the time.
        folder.values().wallClock = [this] { return *now + skew; };
        // SQLite then does not wait for the disk. That puts a book at risk when the machine goes
        // down, not when a process dies, and only the latter is played here.
        folder.db().exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    int number;
    SimBook folder;
    DeviceKeys keys;
    qint64 skew = 0;
    const qint64 *now = nullptr;
    quint64 published = 0; // the last own seq sealed into a file
    // Goes into the next file as its previousHash, so each file names the one its author sealed
    // before it.
    QByteArray lastHash;
    std::map<QString, QByteArray> view; // file name -> bytes as delivered (maybe cut)
    // Names of the files not to be opened again. exchange takes a name out when the journal turns
    // out to lack the file's last op.
    std::set<QString> consumed;
};

class World
{
public:
    // The seed is altered so that this stream differs from the one Schedule::generate draws the
    // steps from, which starts from the plain seed.
    explicit World(const Schedule &s) : m_schedule(s), m_rng(s.seed ^ 0x5eed)
    {
        for (int d = 0; d < s.devices; ++d) {
            m_devices.push_back(std::make_unique<SimDevice>(d, s.seed));
            m_devices.back()->now = &m_now;
        }
        SimDevice &first = *m_devices[0];
        first.folder.addBook(Book);
        // Plans book only to an account that is there: the household starts with it.
        first.folder.dm().NewFamily(QStringLiteral("爸爸"));
        first.folder.dm().NewAccount(QStringLiteral("计划卡"), QStringLiteral("爸爸"));
        first.folder.dm().NewAccount(QStringLiteral("账单卡"), QStringLiteral("爸爸"));
        first.folder.dm().NewAccount(QStringLiteral("导入卡"), QStringLiteral("爸爸"));
        BillSettings(first.folder.dm()).setAccount({.method = QStringLiteral("余额宝"), .account = QStringLiteral("账单卡"),
                                                    .member = QString()});
        // The member, accounts and bill setting have to be in the book by now: the snapshot taken
        // next is what the other devices start from.
        const auto state = SyncJournal::enable(first.folder.db(), Book, first.keys.id, first.folder.values().wallClock,
                                               first.folder.values().TodayText);
        m_book = state.gid;
        const QByteArray snapshot = GenesisSnapshot::of(first.folder.db(), m_book);
        // The others join as the exchange makes them: the snapshot, then genesis.
        for (size_t d = 1; d < m_devices.size(); ++d) {
            SyncMerge::join(m_devices[d]->folder.dm(), snapshot, m_book, m_devices[d]->keys.id);
            SyncMerge::merge(m_devices[d]->folder.dm(), SyncJournal::ops(first.folder.db(), m_book));
        }
        // The household id and the segment key must be in place before publish, which seals with
        // both.
        m_household = QByteArray(16, '\x42');
        m_key = SecretKey::random();
        m_segmentKey = deriveSubkey(m_key, SubkeyPurpose::Segment, 0);
        publish(first); // genesis reaches the others through the folder like anything else
    }

    std::optional<QString> run(RunFigures &figures)
    {
        for (const Step &step : m_schedule.steps) {
            // Simulated time only: each step moves the shared clock on by 1 to just under 61
            // seconds, whichever device acts.
            m_now += 1000 + qint64(m_rng() % 60000);
            SimDevice &d = *m_devices[size_t(step.device)];
            switch (step.kind) {
            case Step::Kind::Work: {
                QElapsedTimer t;
                t.start();
                if (work(d.folder.dm(), step.choice, m_now))
                    ++figures.ops;
                // Rebuilding after each op is slow, but it names the step at which a book first
                // goes wrong, where the final checks only see the end. The time it takes is
                // counted as work.
                if (qEnvironmentVariableIsSet("ORVALO_SIM_PARANOID"))
                    if (const auto diff = ReplayCheck::run(d.folder.db(), Book))
                        return fail(QStringLiteral("device %1 after its own op: %2").arg(d.number).arg(*diff));
                figures.workMs += t.elapsed();
                break;
            }
            case Step::Kind::Sync:
                if (auto failure = exchange(d, step.choice, false, figures))
                    return failure;
                break;
            case Step::Kind::Partition:
                // Flips one device's bit, so a second flip of the same device puts it back. With 3
                // devices, choice 7 flips bit 1, and device 1 is then cut off from 0 and 2.
                m_cut ^= quint64(1) << (step.choice % quint64(m_devices.size()));
                break;
            case Step::Kind::ClockJump:
                // Only this device's clock goes back a day; the shared time runs on.
                d.skew -= Day;
                break;
            }
        }
        // The partitions heal and every file arrives whole; rounds until nobody learns anything.
        m_cut = 0;
        // The devices take turns, so what the last one seals in the first round reaches the first
        // one in the second. The further rounds give files whose ops had to wait another reading.
        for (int round = 0; round < 4; ++round)
            for (auto &d : m_devices)
                if (auto failure = exchange(*d, m_rng(), true, figures))
                    return failure;
        QElapsedTimer t;
        t.start();
        auto broken = invariants();
        figures.checkMs += t.elapsed();
        return broken;
    }

private:
    std::optional<QString> fail(const QString &what) const { return what; }

    // Seals the device's own ops that are in no file yet. The journal also holds ops received from
    // others; those are left out, since a file is signed for by its author and opened with the
    // author's key.
    void publish(SimDevice &d)
    {
        const std::vector<OpRecord> all = SyncJournal::ops(d.folder.db(), m_book);
        std::vector<OpRecord> own;
        for (const OpRecord &op : all)
            if (op.id.device == d.keys.id && op.id.seq > d.published)
                own.push_back(op);
        // Seq order is needed because the file's first and last seq, and published after it, are
        // taken from the two ends of each part.
        std::sort(own.begin(), own.end(), [](const OpRecord &a, const OpRecord &b) { return a.id.seq < b.id.seq; });
        for (size_t i = 0; i < own.size(); i += OpsPerSegment) {
            const std::vector<OpRecord> part(own.begin() + qsizetype(i),
                                             own.begin() + qsizetype(std::min(own.size(), i + OpsPerSegment)));
            const QByteArray bytes = Segment::seal({.householdId = m_household, .device = d.keys, .epoch = 0,
                                                    .segmentKey = m_segmentKey, .previousHash = d.lastHash, .ops = part});
            // Updated only after sealing, since the seal above needs the hash of the file before
            // this one.
            d.lastHash = Segment::hash(bytes);
            m_folder.push_back({d.number, part.front().id.seq, part.back().id.seq, bytes});
            d.published = part.back().id.seq;
        }
    }

    bool reaches(int from, int to) const
    {
        // With bits 0 and 1 set among three devices, 0 and 1 still reach each other but neither
        // reaches 2.
        const bool cutFrom = (m_cut >> from) & 1, cutTo = (m_cut >> to) & 1;
        return cutFrom == cutTo; // two sides of one split
    }

    // The simulated file sync: some of the folder's files reach the device, late, out of order,
    // twice, or cut short (to arrive whole later); then the device reads what it can and merges.
    std::optional<QString> exchange(SimDevice &d, quint64 choice, bool everything, RunFigures &figures)
    {
        // The delivery draws from the step's own choice, so dropping other steps while shrinking
        // does not shift the numbers drawn here.
        std::mt19937_64 rng(choice);
        // Publishing comes first and ignores partitions: a cut holds files back on the receiving
        // side, in reaches below.
        publish(d);
        std::vector<size_t> order(m_folder.size());
        std::iota(order.begin(), order.end(), 0);
        // This order decides which draw falls on which file, not the order of reading, because the
        // view is sorted by name. Ops come out of order because files are held back or cut.
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t i : order) {
            const File &f = m_folder[i];
            if (f.author == d.number || !reaches(f.author, d.number))
                continue;
            const QString name = QStringLiteral("%1/%2-%3").arg(f.author).arg(f.first).arg(f.last);
            // A cut copy differs from the whole bytes, so it passes this test and may be replaced;
            // a whole one is left alone.
            if (d.view.count(name) && d.view[name] == f.bytes)
                continue;
            if (!everything && rng() % 3 == 0)
                continue; // not yet
            // One in eight of the files let through is cut, to a length from 0 to one byte less
            // than the whole, so a cut copy is never complete by chance.
            d.view[name] = (!everything && rng() % 8 == 0) ? f.bytes.left(qsizetype(rng() % quint64(f.bytes.size())))
                                                           : f.bytes;
        }
        std::vector<OpRecord> received;
        for (const auto &[name, bytes] : d.view) {
            if (d.consumed.count(name))
                continue;
            const auto header = Segment::peekHeader(bytes);
            // An unreadable header or an unknown device gives no author, and the file then counts
            // as not opened.
            const SimDevice *author = header ? deviceOf(header->device) : nullptr;
            const auto opened = author ? Segment::open(bytes, {.householdId = m_household, .device = author->keys.id,
                                                               .devicePublicKey = author->keys.publicKey,
                                                               .segmentKey = m_segmentKey, .expectedPreviousHash = {}})
                                       : std::nullopt;
            if (!opened) {
                // Counts readings, not files: a file still cut at the next exchange is counted
                // again.
                ++figures.refusedFiles;
                continue; // cut short: read again once it arrived whole
            }
            received.insert(received.end(), opened->ops.begin(), opened->ops.end());
            // Marked before the merge has run; the loop at the end takes the mark back where the
            // ops did not land.
            d.consumed.insert(name);
        }
        if (received.empty())
            return std::nullopt;
        if (!everything && rng() % 10 == 0) {
            // The same ops are merged again below in this process, so the kill costs the device
            // nothing. The check in between looks at the book just as the killed process left it.
            killedMerge(d, received);
            ++figures.kills;
            if (auto bad = LedgerCheck::run(d.folder.db(), d.folder.values().CurrentBook); !bad.ok()) {
                // What the check found, so a failing seed says where to look.
                QString why = bad.quickCheck;
                for (const auto &x : bad.drifts)
                    why += QStringLiteral("; %1 holds %2, its log %3").arg(x.account, x.balance.toPlain(), x.logged.toPlain());
                for (const auto &x : bad.recordDrifts)
                    why += QStringLiteral("; %1 row %2's kept total").arg(x.table).arg(x.id);
                for (const auto &x : bad.aggregateDrifts)
                    why += QStringLiteral("; %1 %2").arg(x.table, x.key);
                for (const auto &x : bad.unlogged)
                    why += QStringLiteral("; %1 row %2 unlogged").arg(x.table).arg(x.id);
                return fail(QStringLiteral("device %1 fails check after a merge killed half-way: %2").arg(d.number).arg(why));
            }
        }
        QElapsedTimer t;
        t.start();
        try {
            const SyncMerge::Result r = SyncMerge::merge(d.folder.dm(), received);
            // Taken before the optional replay check, so that check does not count as merge time.
            figures.mergeMs += t.elapsed();
            figures.rebuilds += r.rebuilt ? 1 : 0;
            figures.rewinds += r.rewound ? 1 : 0;
            if (qEnvironmentVariableIsSet("ORVALO_SIM_PARANOID"))
                if (const auto diff = ReplayCheck::run(d.folder.db(), Book)) {
                    return fail(QStringLiteral("device %1 after a merge (rewound %2, rebuilt %3): %4")
                                    .arg(d.number).arg(r.rewound).arg(r.rebuilt).arg(*diff));
                }
        } catch (const std::exception &e) {
            return fail(QStringLiteral("device %1's merge threw: %2").arg(d.number).arg(QString::fromUtf8(e.what())));
        }
        // Files whose ops wait for earlier ones are read again next time.
        for (auto it = d.consumed.begin(); it != d.consumed.end();) {
            const auto header = Segment::peekHeader(d.view[*it]);
            // The last op stands for the whole file: if the journal lacks it, the file is read
            // again at the next exchange. Ops of that file which did land are then delivered
            // twice, so the merge has to put up with repeats.
            if (header && !SyncJournal::has(d.folder.db(), {.device = header->device, .seq = header->lastSeq}))
                it = d.consumed.erase(it);
            else
                ++it;
        }
        return std::nullopt;
    }

    // A merge in a child process killed at a random moment: the book must be as before it.
    void killedMerge(SimDevice &d, const std::vector<OpRecord> &ops)
    {
        const QString path = d.folder.path();
        const pid_t child = fork();
        if (child == 0) {
            // The child needs a connection of its own, as SQLite connections must not be carried
            // across a fork. The copied wallClock still works, because the child has its own copy
            // of the device it points to.
            RunTimeValues values = d.folder.values();
            TfrmDM dm(values);
            dm.db().open(path, QString());
            SyncMerge::merge(dm, ops);
            // Leaves without running destructors or exit handlers, which would otherwise remove
            // the temporary folders that the parent still uses.
            _exit(0);
        }
        // Waits 0 to 3999 microseconds, so the kill may fall before, during or after the merge. If
        // the child was done first, the merge that follows meets ops already in the book.
        usleep(useconds_t(m_rng() % 4000));
        kill(child, SIGKILL);
        int status = 0;
        // Returns only once the child is gone, and its locks on the book with it, so the check and
        // the next merge do not run into them.
        waitpid(child, &status, 0);
    }

    const SimDevice *deviceOf(const DeviceId &id) const
    {
        for (const auto &d : m_devices)
            if (d->keys.id == id)
                return d.get();
        return nullptr;
    }

    // The states every op ended in, by (device, seq).
    static QString opStates(Database &db)
    {
        QStringList all;
        // Sorted by device and seq, because the devices received the ops in different orders and
        // the texts are compared as a whole. Each op reads device:seq=state/lost/resolved.
        Statement st = db.prepare(QStringLiteral(
            "SELECT hex(theDevice), theSeq, theState, hex(theLost), hex(theResolved) FROM SyncOp ORDER BY theDevice, theSeq"));
        while (st.next())
            all << st.text(0) + QLatin1Char(':') + QString::number(st.integer(1)) + QLatin1Char('=') + st.text(2) +
                       QLatin1Char('/') + st.text(3) + QLatin1Char('/') + st.text(4);
        return all.join(u' ');
    }

    std::optional<QString> invariants()
    {
        SimDevice &first = *m_devices[0];
        // Each device's last own seq, summed: 120, 80 and 95 mean that every journal must hold 295
        // ops. This relies on each device numbering its ops from 1 without gaps.
        qint64 generated = 0;
        for (auto &d : m_devices)
            generated += d->folder.db().scalarInt(QStringLiteral("SELECT theLastSeq FROM SyncBook")).value_or(0);
        const QString states = opStates(first.folder.db());
        for (auto &d : m_devices) {
            Database &db = d->folder.db();
            // Device 0 is the yardstick, so equality with it makes all the books equal to one
            // another.
            if (const auto diff = BookDump::firstDifference(first.folder.db(), Book, db, Book))
                return fail(QStringLiteral("device %1 differs from device 0: %2").arg(d->number).arg(*diff));
            // Every device equals device 0, so one rebuild of every op is the oracle for all.
            if (d->number == 0)
                if (const auto diff = ReplayCheck::run(db, Book))
                    return fail(QStringLiteral("device 0 differs from a rebuild of every op: %1").arg(*diff));
            if (!LedgerCheck::run(db, Book).ok())
                return fail(QStringLiteral("device %1 fails check").arg(d->number));
            if (db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncOp")).value_or(0) != generated)
                return fail(QStringLiteral("device %1 holds %2 ops of %3 made")
                                .arg(d->number)
                                .arg(db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncOp")).value_or(0))
                                .arg(generated));
            // Equal books are not enough: the devices must also agree on how each op ended and
            // which op it beat.
            if (opStates(db) != states)
                return fail(QStringLiteral("device %1 took an op otherwise than device 0").arg(d->number));
            // Nothing lost: every op ended one of the known ways, and each that won names a version
            // that is here.
            if (db.scalarInt(QStringLiteral("SELECT count(*) FROM SyncOp WHERE theState NOT IN "
                                            "('applied', 'won', 'skipped', 'refused')")).value_or(0))
                return fail(QStringLiteral("device %1 holds an op in no known state").arg(d->number));
            {
                // theLost must name an op that this journal holds; ops noted 'deleted meanwhile'
                // are not asked for one. The block ends the statement before the merge further
                // down writes to the same database.
                Statement won = db.prepare(
                    QStringLiteral("SELECT theLost FROM SyncOp WHERE theState = 'won' AND theNote <> 'deleted meanwhile'"));
                while (won.next())
                    if (const auto lost = OpId::fromBytes(won.bytes(0)); !lost || !SyncJournal::has(db, *lost))
                        return fail(QStringLiteral("device %1 lists a version that won over one it does not hold").arg(d->number));
            }

            // One line per op on stderr: device, op id, kind with state, and arguments. A device
            // that failed a check above has already returned and is not printed.
            if (qEnvironmentVariableIsSet("ORVALO_SIM_DUMP"))
                for (const OpRecord &op : SyncJournal::ops(db, m_book))
                    fprintf(stderr, "%d %s %s %s\n", d->number, qPrintable(QString::fromLatin1(op.id.toBytes().toHex())),
                            qPrintable(op.kind + QLatin1Char('=') + SyncJournal::stateOf(db, op.id)),
                            QCborValue(op.args).toDiagnosticNotation().toUtf8().constData());
            // Each plan row executed once, each trade booked once.
            {
                std::set<QByteArray> ran;
                for (const OpRecord &op : SyncJournal::ops(db, m_book)) {
                    const QString took = SyncJournal::stateOf(db, op.id);
                    // Only ops that took effect count, since a skipped or refused op may name a
                    // row that another one executed.
                    if (op.kind != QLatin1String("plan.execute") || (took != QLatin1String("applied") && took != QLatin1String("won")))
                        continue;
                    for (const QCborValue &row : op.args.value(QStringLiteral("rows")).toArray())
                        if (!ran.insert(row.toArray().at(0).toByteArray()).second)
                            return fail(QStringLiteral("device %1 executed a plan row twice").arg(d->number));
                }
            }
            // The inner query gives one row for each book, source and number found more than once,
            // so anything but zero is a repeat.
            if (db.scalarInt(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM UBill GROUP BY BName, theSource, theNo "
                                            "HAVING count(*) > 1)")).value_or(0))
                return fail(QStringLiteral("device %1 booked a trade twice").arg(d->number));
            if (const auto model = modelDifference(db))
                return fail(QStringLiteral("device %1: %2").arg(d->number).arg(*model));
            // Everything delivered again changes nothing.
            const QString before = test::tableSnapshot(db, Schema::bookTables());
            // Device 0's journal stands for the whole household here, as the counts and states
            // above have matched. This comes last because it writes to the book the other checks
            // read.
            SyncMerge::merge(d->folder.dm(), SyncJournal::ops(m_devices[0]->folder.db(), m_book));
            if (test::tableSnapshot(db, Schema::bookTables()) != before)
                return fail(QStringLiteral("device %1 changed when everything was delivered again").arg(d->number));
        }
        return std::nullopt;
    }

    // Held by reference, so the schedule must outlive the World; runSchedule's argument does.
    const Schedule &m_schedule;
    std::mt19937_64 m_rng;
    std::vector<std::unique_ptr<SimDevice>> m_devices;
    std::vector<File> m_folder;
    Gid m_book;
    QByteArray m_household;
    SecretKey m_key, m_segmentKey;
    qint64 m_now = 1741392000000;
    // Bit d tells which side of the split device d is on; 0 means that everyone reaches everyone.
    quint64 m_cut = 0;
};

} // namespace

std::optional<QString> runSchedule(const Schedule &schedule, RunFigures *figures)
{
    RunFigures local;
    // Each call builds a new household, so no book, file or clock carries over from one run to the
    // next, and minimised can call this again and again.
    World world(schedule);
    return world.run(figures ? *figures : local);
}

} // namespace orvalo::sim
