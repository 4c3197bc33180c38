#include "core/Database.h"
#include "entries/logic/Postings.h"
#include "sync/exchange/AdmitCode.h"
#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SyncFolder.h"
#include "sync/exchange/SyncHousehold.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/logic/Segment.h"
#include "sync/logic/Subkeys.h"
#include "tests/support/TestFolder.h"

#include <QCborMap>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace orvalo;
using namespace orvalo::sync;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("我们的家庭账本");
const QString Remark = QStringLiteral("秘密的三月工资条");
const QString Category = QStringLiteral("年终奖金收入");
const QString Account = QStringLiteral("招商银行储蓄卡");

SyncHousehold::Password password()
{
    return {.text = "correct horse", .cost = KdfParams::weakForTests(), .floor = KdfFloor::WeakAllowedForTests};
}

// One program folder of the household, with its identity on this computer.
struct Device
{
    Device()
    {
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        folder.values().wallClock = [this] { return wall += 1000; };
        identity = DeviceIdentity::ofProgramFolder(folder.path());
    }
    Database &db() { return folder.db(); }
    FolderExchange exchange() { return FolderExchange(db(), identity); }

    TestFolder folder;
    DeviceIdentity identity;
    qint64 wall = 1741392000000;
};

class SyncExchangeTest : public ::testing::Test
{
protected:
    // The first device starts the household with a few postings of its book.
    SyncExchangeTest()
    {
        first.folder.addBook(Book);
        for (const char *amount : {"987654321", "100", "250"})
            post(first, amount);
        SyncHousehold::start(first.db(), Book, first.identity, shared.path(), password(), first.folder.values().wallClock,
                             first.folder.values().TodayText);
    }

    static void post(Device &d, const char *amount)
    {
        Postings(d.folder.dm(), PostingKind::income())
            .save({QStringLiteral("2025-03-01"), Category, QString::fromLatin1(amount), Account, QStringLiteral("爸爸"), Remark});
    }

    // A program folder that takes part with the password: the book comes from the folder.
    void join(Device &d) { SyncHousehold::join(d.folder.dm(), d.identity, shared.path(), password()); }
    void joinSecond() { join(second); }

    void admitSecond()
    {
        FolderExchange fromFirst = first.exchange();
        SyncHousehold::admit(fromFirst, first.identity, AdmitCode::of(second.identity.keys.id, second.identity.keys.publicKey));
    }

    static std::vector<QByteArray> encoded(const std::vector<OpRecord> &ops)
    {
        std::vector<QByteArray> out;
        for (const OpRecord &op : ops)
            out.push_back(op.encode());
        return out;
    }

    // Every op of the device's own, as its journal holds them.
    static std::vector<OpRecord> own(Device &d)
    {
        std::vector<OpRecord> mine;
        for (const OpRecord &op : SyncJournal::ops(d.db(), SyncJournal::state(d.db(), Book)->gid))
            if (op.id.device == d.identity.keys.id)
                mine.push_back(op);
        return mine;
    }

    // What collect returned, merged into the book.
    static void hold(Device &d, const std::vector<OpRecord> &ops)
    {
        const SyncMerge::Result merged = SyncMerge::merge(d.folder.dm(), ops);
        EXPECT_EQ(merged.applied, int(ops.size()));
    }

    // What `sync now` does: publish, collect and merge, ack.
    static void syncNow(Device &d)
    {
        FolderExchange e = d.exchange();
        e.publish();
        hold(d, e.collect().ops);
        e.writeAck();
    }

    static std::optional<QString> differ(Device &x, Device &y)
    {
        return BookDump::firstDifference(x.db(), Book, y.db(), Book);
    }

    QString segmentOfFirst(quint64 firstSeq, quint64 lastSeq)
    {
        FolderExchange e = first.exchange();
        return QDir(e.folder().deviceFolder(e.pseudonym())).filePath(SyncFolder::segmentName(firstSeq, lastSeq));
    }

    QTemporaryDir shared;
    Device first;
    Device second;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(SyncExchangeTest, OpsTravelFromOneProgramFolderToAnotherOnceAndInSegmentsOfAHundred)
{
    joinSecond();
    const std::vector<OpRecord> published = own(first);
    ASSERT_EQ(published.size(), 1u); // genesis; the postings before it are rows of the snapshot
    FolderExchange::Collected got = second.exchange().collect();
    EXPECT_EQ(encoded(got.ops), encoded(published));
    EXPECT_EQ(got.unreadable, 0);
    hold(second, got.ops);
    EXPECT_TRUE(second.exchange().collect().ops.empty()) << "ops held already are skipped";

    for (int i = 0; i < 101; ++i)
        post(first, "1");
    EXPECT_EQ(first.exchange().publish(), 101);
    EXPECT_EQ(first.exchange().publish(), 0) << "what is in the folder is not sealed again";
    FolderExchange e = first.exchange();
    QStringList names;
    for (const auto &file : e.folder().segments(e.pseudonym()))
        names << QFileInfo(file.path).fileName();
    EXPECT_EQ(names, QStringList({"1-1.seg", "2-101.seg", "102-102.seg"}));

    got = second.exchange().collect();
    const std::vector<OpRecord> all = own(first);
    EXPECT_EQ(encoded(got.ops), encoded(std::vector<OpRecord>(all.begin() + 1, all.end())));
    hold(second, got.ops);
    EXPECT_TRUE(second.exchange().collect().ops.empty());
    EXPECT_EQ(differ(first, second), std::nullopt);

    // And back: the second device's own posting, once it is admitted.
    post(second, "42");
    EXPECT_EQ(second.exchange().publish(), 1);
    EXPECT_TRUE(first.exchange().collect().ops.empty());
    admitSecond();
    hold(first, first.exchange().collect().ops);
    EXPECT_EQ(differ(first, second), std::nullopt);
}

TEST_F(SyncExchangeTest, ANewDeviceStartsFromTheLatestCheckpointOnceEveryDeviceHoldsAllOfIt)
{
    joinSecond();
    second.exchange().publish(); // its record, which the first device admits
    admitSecond();
    auto round = [](Device &d) { syncNow(d); };
    round(second);
    for (const char *amount : {"1", "2", "3"})
        post(first, amount);
    round(first);
    EXPECT_FALSE(first.exchange().publishCheckpoint(1)) << "the second device does not hold the new ops yet";
    round(second);
    round(first);
    EXPECT_FALSE(first.exchange().publishCheckpoint(100)) << "fewer ops than a checkpoint waits for";
    const qint64 held = qint64(SyncJournal::ops(first.db(), SyncJournal::state(first.db(), Book)->gid).size());
    EXPECT_TRUE(first.exchange().publishCheckpoint(1));
    EXPECT_EQ(first.exchange().latestCheckpoint(), held);
    EXPECT_FALSE(first.exchange().publishCheckpoint(1)) << "nothing new since";

    // Whoever holds as many ops writes none; a later one of the same device replaces its earlier.
    post(second, "4");
    round(second);
    round(first);
    round(second);
    EXPECT_TRUE(second.exchange().publishCheckpoint(1));
    EXPECT_FALSE(first.exchange().publishCheckpoint(1)) << "the second device's holds as many";
    post(first, "5");
    round(first);
    round(second);
    round(first);
    EXPECT_TRUE(first.exchange().publishCheckpoint(1));
    FolderExchange e = first.exchange();
    ASSERT_EQ(e.folder().checkpoints(e.pseudonym()).size(), 1u);
    EXPECT_EQ(e.folder().checkpoints(e.pseudonym()).front().ops, held + 2);

    // The new device loads the latest and replays nothing; it is the same book, and takes what comes after.
    auto startedFrom = [](Device &d) { return d.db().scalarInt("SELECT count(*) FROM SyncOp WHERE theUndo = -1"); };
    Device third;
    join(third);
    EXPECT_EQ(differ(first, third), std::nullopt);
    EXPECT_EQ(third.db().scalarInt("SELECT count(*) FROM SyncUndo"), 0);
    EXPECT_EQ(startedFrom(third), held + 2);
    post(first, "6");
    round(first);
    hold(third, third.exchange().collect().ops);
    EXPECT_EQ(differ(first, third), std::nullopt);

    // A checkpoint whose seal is broken is passed over for an older whole one, and with none, genesis.
    auto breakCheckpoints = [](Device &d) {
        FolderExchange x = d.exchange();
        for (const auto &file : x.folder().checkpoints(x.pseudonym()))
            writeFile(file.path, readFile(file.path).left(100));
    };
    breakCheckpoints(first);
    Device fourth;
    join(fourth);
    EXPECT_EQ(startedFrom(fourth), held + 1);
    breakCheckpoints(second);
    Device fifth;
    join(fifth);
    EXPECT_EQ(startedFrom(fifth), 0);
    for (Device *d : {&fourth, &fifth}) {
        hold(*d, d->exchange().collect().ops);
        EXPECT_EQ(differ(first, *d), std::nullopt);
    }
}

TEST_F(SyncExchangeTest, BeforeImagesGoOnceEveryDeviceHoldsTheirOpsAndARewindStillFindsWhatItNeeds)
{
    joinSecond();
    second.exchange().publish();
    admitSecond();
    syncNow(second);
    post(first, "1");
    syncNow(first);
    auto images = [](Device &d) { return d.db().scalarInt("SELECT count(*) FROM SyncUndo").value_or(-1); };
    const qint64 kept = images(first);
    ASSERT_GT(kept, 0);
    first.exchange().forgetStable();
    EXPECT_EQ(images(first), kept) << "the second device does not hold the new op yet";
    syncNow(second);
    syncNow(first);
    first.exchange().forgetStable();
    EXPECT_EQ(images(first), 0);

    // Offline: the second's next op sorts before the first's (its clock is behind); the first takes
    // its own back to put it in its place, from the before-images made since.
    second.wall -= 3600000;
    post(second, "2");
    second.exchange().publish();
    post(first, "3");
    const SyncMerge::Result merged = SyncMerge::merge(first.folder.dm(), first.exchange().collect().ops);
    EXPECT_EQ(merged.rewound, 1);
    EXPECT_FALSE(merged.rebuilt);
    syncNow(first);
    syncNow(second);
    EXPECT_EQ(differ(first, second), std::nullopt);
}

TEST_F(SyncExchangeTest, AHalfArrivedOrAlteredSegmentIsReadAgainLaterAndTakenOnceWhole)
{
    joinSecond();
    hold(second, second.exchange().collect().ops);
    for (int i = 0; i < 3; ++i)
        post(first, "5");
    ASSERT_EQ(first.exchange().publish(), 3);
    const QString path = segmentOfFirst(2, 4);
    const QByteArray whole = readFile(path);

    struct Damage
    {
        const char *what;
        QByteArray bytes;
    };
    // The same ops sealed and signed by the device itself, but not chained to its first segment.
    const std::vector<OpRecord> mine = own(first);
    const QByteArray unchained = Segment::seal({.householdId = first.identity.household->id,
                                                .device = first.identity.keys,
                                                .epoch = 0,
                                                .segmentKey = deriveSubkey(first.identity.household->key, SubkeyPurpose::Segment, 0),
                                                .previousHash = {},
                                                .ops = std::vector<OpRecord>(mine.begin() + 1, mine.end())});
    QByteArray flipped = whole;
    flipped[whole.size() / 2] = char(flipped[whole.size() / 2] ^ 1);
    for (const Damage &damage : {Damage{"its last byte missing", whole.left(whole.size() - 1)}, Damage{"half", whole.left(whole.size() / 2)},
                                 Damage{"empty", QByteArray()}, Damage{"one bit flipped", flipped},
                                 Damage{"the device's first segment under this one's name", readFile(segmentOfFirst(1, 1))},
                                 Damage{"sealed again out of the chain", unchained}}) {
        writeFile(path, damage.bytes);
        const FolderExchange::Collected got = second.exchange().collect();
        EXPECT_TRUE(got.ops.empty()) << damage.what;
        EXPECT_EQ(got.unreadable, 1) << damage.what;
    }
    writeFile(path, whole);
    const FolderExchange::Collected got = second.exchange().collect();
    EXPECT_EQ(got.unreadable, 0);
    EXPECT_EQ(got.ops.size(), 3u);
}

TEST(SyncFolder, AnImmutableFileIsNeverReplacedAndNoTemporaryFileStays)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("dev/x/1-1.seg");
    EXPECT_TRUE(SyncFolder::writeAtomically(path, "first", SyncFolder::Existing::Keep));
    EXPECT_FALSE(SyncFolder::writeAtomically(path, "second", SyncFolder::Existing::Keep));
    EXPECT_EQ(readFile(path), "first");
    EXPECT_TRUE(SyncFolder::writeAtomically(path, "third", SyncFolder::Existing::Replace));
    EXPECT_EQ(readFile(path), "third");
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList({"1-1.seg"}));
}

TEST_F(SyncExchangeTest, ConflictCopiesAndTemporaryFilesAreIgnored)
{
    joinSecond();
    hold(second, second.exchange().collect().ops);
    post(first, "5");
    ASSERT_EQ(first.exchange().publish(), 1);
    const QString path = segmentOfFirst(2, 2);
    const QByteArray whole = readFile(path);
    const QString folder = QFileInfo(path).absolutePath();
    // A stale copy under Syncthing's conflict name and half-written temporary files: all garbage.
    for (const char *name : {"2-2.sync-conflict-20250308-101010-ABCDEFG.seg", ".2-2.seg.tmp-0a1b2c", ".syncthing.3-3.seg.tmp",
                             "3-3.sync-conflict-20250308-101010-ABCDEFG.seg"})
        writeFile(QDir(folder).filePath(QString::fromLatin1(name)), whole.left(100));
    const FolderExchange::Collected got = second.exchange().collect();
    EXPECT_EQ(got.unreadable, 0);
    ASSERT_EQ(got.ops.size(), 1u);
    EXPECT_EQ(got.ops.front().id.seq, 2u);
}

TEST_F(SyncExchangeTest, ADeviceIsReadOnlyOnceAnAdmittedDeviceAdmittedItByItsCode)
{
    joinSecond();
    post(second, "7");
    post(second, "7");
    EXPECT_EQ(second.exchange().publish(), 2);
    const Roster before = first.exchange().roster();
    ASSERT_EQ(before.waiting().size(), 1u);
    EXPECT_EQ(before.waiting().front().id, second.identity.keys.id);
    EXPECT_TRUE(first.exchange().collect().ops.empty()) << "a device outside the roster is not read";

    // A device that is not admitted cannot admit, and a code of another key admits nobody.
    FolderExchange fromSecond = second.exchange();
    EXPECT_THROW(SyncHousehold::admit(fromSecond, second.identity, AdmitCode::of(second.identity.keys.id, second.identity.keys.publicKey)),
                 HouseholdRefused);
    FolderExchange fromFirst = first.exchange();
    const DeviceKeys stranger = DeviceKeys::generate();
    EXPECT_THROW(SyncHousehold::admit(fromFirst, first.identity, AdmitCode::of(stranger.id, stranger.publicKey)), HouseholdRefused);
    EXPECT_TRUE(first.exchange().collect().ops.empty());

    // Typed in lower case with spaces, the code still names the device.
    const QString code = AdmitCode::of(second.identity.keys.id, second.identity.keys.publicKey).toLower().replace('-', ' ');
    EXPECT_EQ(SyncHousehold::admit(fromFirst, first.identity, code), fromSecond.pseudonym());
    const FolderExchange::Collected got = first.exchange().collect();
    EXPECT_EQ(encoded(got.ops), encoded(own(second)));
    EXPECT_TRUE(first.exchange().roster().waiting().empty());
}

TEST_F(SyncExchangeTest, AnOpWaitsForWhatItDependsOn)
{
    joinSecond();
    hold(second, second.exchange().collect().ops);
    post(first, "5");
    first.exchange().publish();
    // The second device saw the first's op 2 before it wrote its own: its op depends on it.
    const std::vector<OpRecord> seen = second.exchange().collect().ops;
    ASSERT_EQ(seen.size(), 1u);
    hold(second, seen);
    post(second, "7");
    second.exchange().publish();
    admitSecond();

    // A third device reads the second's op but must wait for the first's op 2, whose file has not
    // arrived.
    const QString path = segmentOfFirst(2, 2);
    const QByteArray whole = readFile(path);
    QFile::remove(path);
    Device third;
    join(third);
    hold(third, third.exchange().collect().ops);
    FolderExchange::Collected got = third.exchange().collect();
    EXPECT_TRUE(got.ops.empty());
    EXPECT_EQ(got.waiting, 1);
    writeFile(path, whole);
    got = third.exchange().collect();
    EXPECT_EQ(got.waiting, 0);
    ASSERT_EQ(got.ops.size(), 2u);
    hold(third, got.ops);
    hold(first, first.exchange().collect().ops);
    EXPECT_EQ(differ(first, third), std::nullopt);
}

TEST_F(SyncExchangeTest, TheFolderHoldsNoNameAmountOrRemarkInTheClear)
{
    joinSecond();
    post(second, "7");
    second.exchange().publish();
    second.exchange().writeAck();
    for (int i = 0; i < 5; ++i)
        post(first, "987654321");
    first.exchange().publish();
    first.exchange().writeAck();
    QByteArray everything;
    int files = 0;
    for (QDirIterator it(shared.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); ++files)
        everything += readFile(it.next());
    EXPECT_GE(files, 6); // household.key, two device records, segments, acks
    for (const QString &clear : {Book, Remark, Category, Account, QStringLiteral("987654321"), QStringLiteral("98765432100")})
        EXPECT_FALSE(everything.contains(clear.toUtf8())) << clear.toStdString();
    EXPECT_FALSE(everything.contains(first.identity.keys.secretKey));
}

TEST_F(SyncExchangeTest, ACopiedProgramFolderIsNotTakenForTheDeviceItWasCopiedFrom)
{
    // The identity stays with the program folder's path, sealed and private to the user.
    const QString store = DeviceIdentity::storePath(first.folder.path());
#ifndef Q_OS_WIN
    // Windows has no such modes: the user's own profile folder keeps the file from others.
    EXPECT_EQ(QFile(store).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
#endif
    EXPECT_FALSE(readFile(store).contains(first.identity.keys.secretKey.toBase64()));
    EXPECT_EQ(DeviceIdentity::ofProgramFolder(first.folder.path()).keys.id, first.identity.keys.id);
    EXPECT_EQ(DeviceIdentity::ofProgramFolder(first.folder.path()).household->id, first.identity.household->id);

    // The same database in another program folder, with a posting the first device has not
    // published yet: another identity, which the book does not know.
    post(first, "5");
    TestFolder copy(false);
    QDir().mkpath(copy.path("Data"));
    ASSERT_TRUE(QFile::copy(first.folder.folder().databasePath(), copy.folder().databasePath()));
    DeviceIdentity copied = DeviceIdentity::ofProgramFolder(copy.path());
    EXPECT_NE(copied.keys.id, first.identity.keys.id);
    copied.household = first.identity.household;
    EXPECT_THROW(FolderExchange(copy.db(), copied), CopiedProgramFolder);
    EXPECT_NO_THROW(first.exchange());

    // It joins as a new device, once nothing of the first device's is only in the copy.
    EXPECT_THROW(SyncHousehold::join(copy.dm(), copied, shared.path(), password()), HouseholdRefused);
    EXPECT_EQ(first.exchange().publish(), 1);
    SyncHousehold::join(copy.dm(), copied, shared.path(), password());
    FolderExchange asNew(copy.db(), copied);
    EXPECT_EQ(asNew.book().device, copied.keys.id);
    EXPECT_EQ(asNew.book().lastSeq, 0u);
    EXPECT_TRUE(asNew.collect().ops.empty()) << "the copy holds the first device's ops already";
}

TEST_F(SyncExchangeTest, TheHouseholdKeyOpensOnlyWithItsPasswordAndTheWeakCostOnlyWhenAllowed)
{
    EXPECT_NO_THROW(SyncHousehold::open(shared.path(), password()));
    SyncHousehold::Password wrong = password();
    wrong.text = "wrong horse";
    EXPECT_THROW(SyncHousehold::open(shared.path(), wrong), HouseholdRefused);
    SyncHousehold::Password real = password();
    real.floor = KdfFloor::Household;
    EXPECT_THROW(SyncHousehold::open(shared.path(), real), HouseholdRefused);
    // A second household is not started in the same folder.
    Device other;
    other.folder.addBook(Book);
    EXPECT_THROW(SyncHousehold::start(other.db(), Book, other.identity, shared.path(), password(),
                                      other.folder.values().wallClock, other.folder.values().TodayText),
                 HouseholdRefused);
    EXPECT_FALSE(FolderExchange::syncedBook(other.db()));
}
