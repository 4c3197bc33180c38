/*
 * Simulates several computers sharing one household book inside a single process and checks that
 * they end up with the same book. The fixture gives device `a` a book with sync enabled; further
 * devices join from its snapshot and ops. A typical test then edits on both sides through the
 * ordinary entry classes, moves each device's `wall` to decide whose op sorts first, and hands the
 * op lists across in both directions. At the end BookDump compares the devices with one another,
 * and ReplayCheck compares a device's tables with what its own ops produce. Joining has to come
 * before the offline edits, since it is what gives the devices a common start.
 */
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "masterdata/logic/Accounts.h"
#include "core/LedgerCheck.h"
#include "core/PagedQuery.h"
#include "reports/logic/FundFlowLog.h"
#include "reports/logic/Statistics.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/Checkpoint.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncConflicts.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncUndo.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvalo;
using namespace orvalo::sync;
using test::TestFolder;

namespace {

// The raw SQL further down spells this name out again in its INSERT, so the two must stay the
// same.
const QString Book = QStringLiteral("家");

DeviceId deviceNo(char n)
{
    // The optional is dereferenced unchecked, which relies on fromBytes() accepting exactly eight
    // bytes.
    return *DeviceId::fromBytes(QByteArray(8, n));
}

// One computer of the household: its own program folder, book database and clock.
struct Device
{
    explicit Device(char n) : id(deviceNo(n))
    {
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        // The lambda captures `this`, so a Device must stay where it was built; helpers take it by
        // reference. Tests change `wall` and the next op is stamped with the new time.
        folder.values().wallClock = [this] { return wall; };
    }
    Postings income() { return Postings(folder.dm(), PostingKind::income()); }
    Postings expense() { return Postings(folder.dm(), PostingKind::expense()); }
    // Returns the device's whole op list, not just what is new, so a merge is regularly handed ops
    // it already has. The book must already be synced, by enable() or a join, because the result
    // of synced() is dereferenced.
    std::vector<OpRecord> ops() { return SyncJournal::ops(folder.db(), SyncJournal::synced(folder.db())->gid); }
    // Reads the first value of any integer query, so it serves for counts and balances as well as
    // IDs. No value gives -1, which makes a lookup that finds nothing fail the comparison with a
    // real ID or count.
    qint64 idOf(const char *sql) { return folder.db().scalarInt(QString::fromUtf8(sql)).value_or(-1); }

    TestFolder folder;
    DeviceId id;
    // Milliseconds. Every device starts at the same reading, so the order of ops made offline
    // comes from what a test adds or subtracts here.
    qint64 wall = 1741392000000;
};

// Date, account and owner are fixed, so postings made here all move the balance of 现金 and can be
// added up by hand.
PostingInput posting(const QString &amount, const QString &category = QStringLiteral("工资"),
                     const QString &remark = QStringLiteral("三月"))
{
    return {QStringLiteral("2025-03-01"), category, amount, QStringLiteral("现金"), QStringLiteral("爸爸"), remark};
}

class SyncReplayTest : public ::testing::Test
{
protected:
    SyncReplayTest()
    {
        a.folder.addBook(Book);
        // Saved before sync is enabled, so the book already has content when the journal starts.
        // This 100 is part of the expected balances below.
        a.income().save(posting("100"));
        SyncJournal::enable(a.folder.db(), Book, a.id, a.folder.values().wallClock, a.folder.values().TodayText);
    }

    // A second device joins from the first's snapshot and ops.
    void join(Device &d)
    {
        // The joining device takes over the book's GID from `a`; a GID of its own would make it a
        // different book. The snapshot goes in first because the ops build on the state it holds.
        const Gid book = SyncJournal::synced(a.folder.db())->gid;
        SyncMerge::join(d.folder.dm(), GenesisSnapshot::of(a.folder.db(), book), book, d.id);
        SyncMerge::merge(d.folder.dm(), a.ops());
    }

    // Works one way only, so bringing two devices level takes a call in each direction. The merge
    // result is dropped; tests that look at it call merge() themselves.
    static void exchange(Device &from, Device &to) { SyncMerge::merge(to.folder.dm(), from.ops()); }

    std::optional<QString> differ(Device &x, Device &y)
    {
        return BookDump::firstDifference(x.folder.db(), Book, y.folder.db(), Book);
    }

    // This id sorts below those of the other devices (0x0b and 0x0c), so when two stamps are equal
    // the op made here comes first.
    Device a{'\x0a'};
};

TEST_F(SyncReplayTest, ABookIsWhatItsOpsMakeAndAnEditBehindTheProgramsBackShows)
{
    const qint64 kept = a.expense().save(posting("25.5", QStringLiteral("菜")));
    const qint64 gone = a.income().save(posting("7", QStringLiteral("奖金")));
    a.wall += 5000;
    a.expense().modify(kept, posting("30", QStringLiteral("水果"), QStringLiteral("改过")));
    a.income().remove(gone);
    // A rejected save must leave neither a row nor an op behind; the replay on the next line would
    // show a mismatch between the two.
    EXPECT_THROW(a.income().save(posting("abc")), ValidationError);
    EXPECT_EQ(ReplayCheck::run(a.folder.db(), Book), std::nullopt);

    // Direct SQL goes past the journal: the row changes while no op says so, and the check has to
    // name both the table and the column.
    a.folder.db().exec("UPDATE OutTable SET Remark = '偷偷改' WHERE ID = " + QString::number(kept));
    const auto changed = ReplayCheck::run(a.folder.db(), Book);
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->contains(QStringLiteral("OutTable"))) << changed->toStdString();
    EXPECT_TRUE(changed->contains(QStringLiteral("Remark"))) << changed->toStdString();

    // Putting the old text back is enough to pass again, so the check looks at present content and
    // not at whether a row was ever touched.
    a.folder.db().exec("UPDATE OutTable SET Remark = '改过' WHERE ID = " + QString::number(kept));
    EXPECT_EQ(ReplayCheck::run(a.folder.db(), Book), std::nullopt);
    // This row was never made by an op and so carries no GID; it is reported as such, not as a
    // changed value.
    a.folder.db().exec("INSERT INTO InTable (BName, IDate, IName, IMoney) VALUES ('家', '2025-01-01', '工资', 10000)");
    const auto unrecorded = ReplayCheck::run(a.folder.db(), Book);
    ASSERT_TRUE(unrecorded.has_value());
    EXPECT_TRUE(unrecorded->contains(QStringLiteral("no GID"))) << unrecorded->toStdString();
}

TEST_F(SyncReplayTest, TwoDevicesOfflineMergeToOneBookWhicheverOrderTheOpsArrive)
{
    Device b('\x0b');
    join(b);
    EXPECT_EQ(differ(a, b), std::nullopt);
    const qint64 shared = a.expense().save(posting("40", QStringLiteral("菜"), QStringLiteral("共享")));
    exchange(a, b);
    // Local IDs belong to one database, so the same posting is looked up again on B by its remark.
    const qint64 sharedOnB = b.idOf("SELECT ID FROM OutTable WHERE Remark = '共享'");

    // Offline: both post, both change the shared posting; B's clock is a day behind, so A's edit sorts later.
    b.wall -= 86400000;
    b.income().save(posting("300", QStringLiteral("奖金"), QStringLiteral("B 的")));
    b.expense().modify(sharedOnB, posting("41", QStringLiteral("菜"), QStringLiteral("B 改")));
    a.wall += 1000;
    a.expense().save(posting("12", QStringLiteral("交通"), QStringLiteral("A 的")));
    a.expense().modify(shared, posting("45", QStringLiteral("菜"), QStringLiteral("A 改")));
    const qint64 aIdsBefore = a.idOf("SELECT max(ID) FROM OutTable");

    // A learns first of ops that sort before its own: it rebuilds and keeps its local IDs.
    EXPECT_GT(SyncMerge::merge(a.folder.dm(), b.ops()).rewound, 0);
    exchange(a, b);
    exchange(b, a); // again: nothing changes
    EXPECT_EQ(differ(a, b), std::nullopt);
    // B added nothing to OutTable, so a higher maximum would mean that redoing A's posting had
    // given it a new ID.
    EXPECT_EQ(a.idOf("SELECT max(ID) FROM OutTable"), aIdsBefore);
    EXPECT_EQ(a.idOf("SELECT ID FROM OutTable WHERE Remark = 'A 改'"), shared);
    // The later whole version wins on both; the earlier edit is kept in its op.
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->idOf("SELECT count(*) FROM OutTable WHERE Remark = 'A 改' AND OMoney = 450000"), 1);
        // One op is marked as having won over a competing edit: A's change to 45, which sorts
        // after B's change to 41. Both devices must record it alike.
        EXPECT_EQ(d->idOf("SELECT count(*) FROM SyncOp WHERE theState = 'won'"), 1);
        EXPECT_EQ(d->idOf("SELECT count(*) FROM SyncOp"), qint64(a.ops().size()));
        // An empty string stands for no difference; comparing text makes a failure print what
        // differs.
        EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
        // Balance: 100 + 300 − 45 − 12.
        EXPECT_EQ(d->idOf("SELECT AMoney FROM SAccount WHERE AName = '现金'"), 3430000);
    }
}

TEST_F(SyncReplayTest, WithoutBeforeImagesFarEnoughBackTheBookIsRebuiltToTheSameBook)
{
    Device b('\x0b');
    join(b);
    b.wall -= 3600000; // B's ops sort before A's
    b.expense().save(posting("8", QStringLiteral("菜"), QStringLiteral("B")));
    a.wall += 5000;
    a.expense().save(posting("9", QStringLiteral("菜"), QStringLiteral("A")));
    const qint64 mine = a.idOf("SELECT ID FROM OutTable WHERE Remark = 'A'");
    // Without the before-images, A cannot step back to the point where B's earlier op belongs, so
    // the merge must take the slower way and build the book anew.
    SyncUndo::forgetAll(a.folder.db());
    EXPECT_TRUE(SyncMerge::merge(a.folder.dm(), b.ops()).rebuilt);
    exchange(a, b);
    EXPECT_EQ(differ(a, b), std::nullopt);
    EXPECT_EQ(a.idOf("SELECT ID FROM OutTable WHERE Remark = 'A'"), mine); // its local ID kept
    EXPECT_EQ(ReplayCheck::run(a.folder.db(), Book), std::nullopt);
}

// A's own posting keeps its local ID when the merge replays it after B's earlier one, so A's IDs
// are out of the merged order: the log must still read in one order on both, its balances-after
// running in that order, and the balance on a day must be the last one in it.
TEST_F(SyncReplayTest, TheLogReadsInTheMergedOrderOnEveryDeviceWithItsBalancesRunningInIt)
{
    Device b('\x0b');
    join(b);
    a.wall += 5000;
    a.income().save(posting("50", QStringLiteral("工资"), QStringLiteral("A")));
    b.wall -= 3600000; // B's sorts before A's
    b.income().save(posting("30", QStringLiteral("奖金"), QStringLiteral("B")));
    EXPECT_GT(SyncMerge::merge(a.folder.dm(), b.ops()).rewound, 0);
    exchange(a, b);
    // Guards the premise of the test: on A the IDs run against the merged order. If they ran with
    // it, a log sorted by ID would pass as well and the checks below would prove nothing.
    ASSERT_LT(a.idOf("SELECT ID FROM UList WHERE Remark = 'A'"), a.idOf("SELECT ID FROM UList WHERE Remark = 'B'"));

    auto listed = [](Device &d) {
        // The columns picked are remark, amount and balance after the posting. The page of 100 is
        // far larger than the three rows expected.
        PagedQuery q(d.folder.db(), FundFlowLog(d.folder.dm()).listQuery({}, false, QString()));
        QStringList rows;
        for (const QVariantList &row : q.page(0, 100))
            rows << QStringLiteral("%1 %2 %3").arg(row[2].toString()).arg(row[3].toLongLong()).arg(row[6].toLongLong());
        return rows.join(QStringLiteral(" | ")).toStdString();
    };
    // In units of 1/10000: 100 from the fixture, then B's 30 makes 130, then A's 50 makes 180.
    const std::string expected = "三月 1000000 1000000 | B 300000 1300000 | A 500000 1800000";
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(listed(*d), expected);
        // The three postings share one date, so the balance of that day is the one after the last
        // in merged order, 180. Picking the highest ID on A would give B's row and 130.
        EXPECT_EQ(Statistics(d->folder.dm()).balanceAt(QStringLiteral("现金"), QStringLiteral("2025-03-01")),
                  Money::fromUnits(1800000));
    }
}

// A device that starts from a checkpoint holds the ops in it without their before-images: an op
// that turns up sorting before them must rebuild the book, not rewind over nothing.
TEST_F(SyncReplayTest, ADeviceStartedFromACheckpointIsTheBookAndRebuildsForAnOpSortingBeforeIt)
{
    Device b('\x0b');
    join(b);
    b.wall -= 3600000;
    // B keeps this op to itself for now, so the checkpoint taken from A below does not contain it.
    b.expense().save(posting("8", QStringLiteral("菜"), QStringLiteral("B 早")));
    a.wall += 5000;
    a.income().save(posting("20", QStringLiteral("奖金"), QStringLiteral("A")));
    a.expense().save(posting("3", QStringLiteral("交通"), QStringLiteral("A2")));

    Device c('\x0c');
    const Gid book = SyncJournal::synced(a.folder.db())->gid;
    // C gets the state from the checkpoint, and the genesis snapshot besides, as a rebuild needs a
    // start that lies before the ops already folded into the checkpoint.
    Checkpoint::join(c.folder.dm(), Checkpoint::take(a.folder.db(), book), GenesisSnapshot::of(a.folder.db(), book), book, c.id);
    EXPECT_EQ(differ(a, c), std::nullopt);
    // The ops come along with the state; without them C could neither replay its book nor pass
    // them on.
    EXPECT_EQ(c.ops().size(), a.ops().size());
    EXPECT_EQ(ReplayCheck::run(c.folder.db(), Book), std::nullopt);

    EXPECT_TRUE(SyncMerge::merge(c.folder.dm(), b.ops()).rebuilt);
    exchange(b, a);
    EXPECT_EQ(differ(a, c), std::nullopt);
    c.wall += 10000;
    c.income().save(posting("1", QStringLiteral("工资"), QStringLiteral("C")));
    // C's op reaches B by way of A, so ops must travel through a device that did not make them.
    // C's clock was moved far enough ahead for its op to sort last.
    exchange(c, a);
    exchange(a, b);
    EXPECT_EQ(differ(a, c), std::nullopt);
    EXPECT_EQ(differ(b, c), std::nullopt);
    for (Device *d : {&a, &b, &c})
        EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
}

TEST_F(SyncReplayTest, ANameBothDevicesCreatedIsOneAccountAndTheOthersNamesKeepTheirIdentity)
{
    Device b('\x0b');
    join(b);
    // Both create 支付宝; B's transfer also creates 银行卡, and B then moves money out of its 支付宝.
    a.income().save({QStringLiteral("2025-03-01"), QStringLiteral("工资"), QStringLiteral("100"), QStringLiteral("支付宝"),
                     QStringLiteral("妈妈"), QString()});
    // B's ops sort after A's, so A's 支付宝 is the earlier one and B's two transfers must end up on
    // it, including the second, which uses the account the first one created on B.
    b.wall += 1000;
    Transfers(b.folder.dm()).save({QStringLiteral("2025-03-02"), QStringLiteral("银行卡"), QStringLiteral("支付宝"),
                                   QStringLiteral("30"), QStringLiteral("妈妈"), QString()});
    Transfers(b.folder.dm()).save({QStringLiteral("2025-03-03"), QStringLiteral("支付宝"), QStringLiteral("现金"),
                                   QStringLiteral("16"), QStringLiteral("妈妈"), QString()});
    exchange(a, b);
    exchange(b, a);
    EXPECT_EQ(differ(a, b), std::nullopt);
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->idOf("SELECT count(*) FROM SAccount WHERE AName = '支付宝'"), 1);
        EXPECT_EQ(d->idOf("SELECT AMoney FROM SAccount WHERE AName = '支付宝'"), 1140000); // 100 + 30 − 16
        // The 30 left an account that had nothing in it, so a negative balance is expected here.
        EXPECT_EQ(d->idOf("SELECT AMoney FROM SAccount WHERE AName = '银行卡'"), -300000);
        EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
    }
}

TEST_F(SyncReplayTest, ChangedOnOneDeviceAndDeletedOnTheOtherThePostingComesBackChanged)
{
    Device b('\x0b');
    join(b);
    const qint64 onA = a.expense().save(posting("20", QStringLiteral("菜"), QStringLiteral("原来")));
    exchange(a, b);
    const qint64 onB = b.idOf("SELECT ID FROM OutTable WHERE Remark = '原来'");
    for (bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst);
        // Whichever sorts first, the change wins.
        Device &deleter = deleteFirst ? a : b;
        Device &changer = deleteFirst ? b : a;
        // Each side uses its own local ID. The second round uses the same pair again, so it also
        // depends on the revived row having kept its ID on both devices.
        const qint64 deleted = deleteFirst ? onA : onB, changed = deleteFirst ? onB : onA;
        const QString remark = deleteFirst ? QStringLiteral("改了一") : QStringLiteral("改了二");
        // Round one puts A's delete at +1000 and B's change at +2000. In round two the steps add
        // up to +3000 on both clocks, so the device id settles the order: A's change first, B's
        // delete last.
        deleter.wall += 1000;
        changer.wall += 2000;
        deleter.expense().remove(deleted);
        changer.expense().modify(changed, posting("22", QStringLiteral("菜"), remark));
        exchange(a, b);
        exchange(b, a);
        EXPECT_EQ(differ(a, b), std::nullopt);
        for (Device *d : {&a, &b}) {
            // The temporary byte array lives until the end of the full expression, so the pointer
            // stays valid during the call.
            EXPECT_EQ(d->idOf(("SELECT count(*) FROM OutTable WHERE OMoney = 220000 AND Remark = '" + remark + "'").toUtf8().constData()), 1);
            EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
        }
        // The second round has overwritten the remark the next check searches for, so that check
        // belongs to the first round.
        if (!deleteFirst)
            break;
        // The revived posting keeps its identity and its old local ID here.
        EXPECT_EQ(a.idOf("SELECT ID FROM OutTable WHERE Remark = '改了一'"), onA);
    }
}

// An account deleted on one device and posted to on another: the use wins. When the delete sorts
// first, the posting brings the account back as it was; when it sorts last, the delete is refused.
TEST_F(SyncReplayTest, AnAccountDeletedOnOneDeviceAndPostedToOnAnotherStaysWithThePosting)
{
    Device b('\x0b');
    join(b);
    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst);
        // A fresh name per round keeps the account left over from the first round out of the
        // second.
        const QString name = deleteFirst ? QStringLiteral("零钱") : QStringLiteral("红包");
        orvalo::Accounts(a.folder.dm()).create({.type = QStringLiteral("现金"), .owner = QStringLiteral("爸爸"), .name = name,
                                                 .remark = QStringLiteral("抽屉里"), .amountText = QStringLiteral("0")});
        // Both devices must know the account before they part, or B's posting would create one of
        // its own.
        exchange(a, b);
        Statement made = a.folder.db().prepare(QStringLiteral("SELECT GID FROM SAccount WHERE AName = ?"));
        made.bind(1, name);
        ASSERT_TRUE(made.next());
        // Taken before the delete, to tell a revived account from a new one with the same name.
        const QByteArray gid = made.bytes(0);
        made.reset();
        // Starting beyond both clocks puts this round's ops after everything earlier; the 1000 and
        // 9000 added below then decide which of the two comes first.
        const qint64 now = std::max(a.wall, b.wall) + 10000;
        a.wall = now + (deleteFirst ? 1000 : 9000);
        b.wall = now + (deleteFirst ? 9000 : 1000);
        // A has not seen B's posting yet, so on A the account is unused and can be deleted.
        orvalo::Accounts(a.folder.dm()).remove(*a.folder.db().scalarInt(QStringLiteral("SELECT ID FROM SAccount WHERE AName = ?"), name));
        b.income().save({QStringLiteral("2025-03-02"), QStringLiteral("工资"), QStringLiteral("5"), name, QStringLiteral("爸爸"), QString()});
        exchange(a, b);
        exchange(b, a);
        EXPECT_EQ(differ(a, b), std::nullopt);
        for (Device *d : {&a, &b}) {
            Statement st = d->folder.db().prepare(QStringLiteral("SELECT theType, FName, Remark, AMoney, GID FROM SAccount WHERE AName = ?"));
            st.bind(1, name);
            ASSERT_TRUE(st.next());
            EXPECT_EQ(st.text(0), QStringLiteral("现金"));
            EXPECT_EQ(st.text(1), QStringLiteral("爸爸"));
            EXPECT_EQ(st.text(2), QStringLiteral("抽屉里"));
            EXPECT_EQ(st.integer(3), 50000);
            EXPECT_EQ(st.bytes(4), gid) << "the same account, not a new one of that name";
            // The count covers the whole journal, so the order of the rounds matters: the first,
            // where the delete took effect before the posting, must leave 0 for the second to
            // arrive at 1.
            EXPECT_EQ(d->idOf("SELECT count(*) FROM SyncOp WHERE theKind = 'account.delete' AND theState IN ('refused', 'skipped')"),
                      deleteFirst ? 0 : 1);
            EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
        }
    }
}

// Deleted and made again under the same name on one device, posted to meanwhile on another: the
// posting goes to the account that has the name now, and no second one comes back beside it.
TEST_F(SyncReplayTest, AnAccountDeletedAndMadeAgainTakesThePostingMadeMeanwhileToTheOldOne)
{
    Device b('\x0b');
    join(b);
    const AccountInput wallet{.type = QStringLiteral("现金"), .owner = QStringLiteral("爸爸"), .name = QStringLiteral("零钱"),
                              .remark = QString(), .amountText = QStringLiteral("0")};
    const qint64 first = orvalo::Accounts(a.folder.dm()).create(wallet);
    exchange(a, b);
    a.wall += 1000;
    orvalo::Accounts(a.folder.dm()).remove(first);
    // Same name and content, but a new account. B still knows the first one when it posts at
    // +9000, after both of A's ops.
    orvalo::Accounts(a.folder.dm()).create(wallet);
    b.wall += 9000;
    b.income().save({QStringLiteral("2025-03-02"), QStringLiteral("工资"), QStringLiteral("5"), QStringLiteral("零钱"),
                     QStringLiteral("爸爸"), QString()});
    exchange(a, b);
    exchange(b, a);
    EXPECT_EQ(differ(a, b), std::nullopt);
    for (Device *d : {&a, &b}) {
        // A second row would mean the posting had revived the deleted account next to its
        // successor.
        EXPECT_EQ(d->idOf("SELECT count(*) FROM SAccount WHERE AName = '零钱'"), 1);
        EXPECT_EQ(d->idOf("SELECT AMoney FROM SAccount WHERE AName = '零钱'"), 50000);
        // Checks the ledger for consistency in itself; the replay below only shows that it matches
        // its ops.
        EXPECT_TRUE(LedgerCheck::run(d->folder.db(), Book).ok());
        EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
    }
}

TEST_F(SyncReplayTest, EveryDeviceListsTheSameConflictUntilOneResolvesIt)
{
    Device b('\x0b');
    join(b);
    const qint64 onA = a.expense().save(posting("20", QStringLiteral("菜"), QStringLiteral("原来")));
    exchange(a, b);
    const qint64 onB = b.idOf("SELECT ID FROM OutTable WHERE Remark = '原来'");
    b.wall += 1000;
    a.wall += 2000; // A's change sorts later and wins
    b.expense().modify(onB, posting("21", QStringLiteral("菜"), QStringLiteral("B 的")));
    a.expense().modify(onA, posting("22", QStringLiteral("菜"), QStringLiteral("A 的")));
    exchange(a, b);
    exchange(b, a);
    for (Device *d : {&a, &b}) {
        const auto open = SyncConflicts::list(d->folder.dm());
        ASSERT_EQ(open.size(), 1);
        // The entry is filed under the op that won, A's, and points to the op it displaced through
        // `lost`.
        EXPECT_EQ(open[0].state, QStringLiteral("won"));
        EXPECT_EQ(open[0].op.id.device, a.id);
        ASSERT_TRUE(open[0].lost.has_value());
        EXPECT_EQ(open[0].lost->device, b.id); // B's version lost
    }
    // This choice does not apply to an entry in state 'won', and asking for it throws.
    EXPECT_THROW(SyncConflicts::resolve(b.folder.dm(), SyncConflicts::list(b.folder.dm())[0].op.id, SyncConflicts::Choice::Again),
                 std::invalid_argument);
    // On B, the other version (B's own) is taken after all: a new change, and the entry is gone everywhere.
    b.wall += 5000;
    // B's clock is now at +6000 against +2000 for A's winning change, so the op this creates sorts
    // last and its version stands.
    SyncConflicts::resolve(b.folder.dm(), SyncConflicts::list(b.folder.dm())[0].op.id, SyncConflicts::Choice::Other);
    // One direction is enough: the resolution is an ordinary op made on B, and A had nothing new
    // to send.
    exchange(b, a);
    EXPECT_EQ(differ(a, b), std::nullopt);
    for (Device *d : {&a, &b}) {
        EXPECT_TRUE(SyncConflicts::list(d->folder.dm()).isEmpty());
        EXPECT_EQ(d->idOf("SELECT count(*) FROM OutTable WHERE Remark = 'B 的' AND OMoney = 210000"), 1);
        EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book).value_or(QString()).toStdString(), "");
    }
}

TEST_F(SyncReplayTest, AnOpWaitsForTheEarlierOpsOfItsDevice)
{
    Device b('\x0b');
    join(b);
    a.income().save(posting("1"));
    a.income().save(posting("2"));
    std::vector<OpRecord> ops = a.ops();
    // Leaves out the op before it, so B sees a gap in A's sequence.
    std::vector<OpRecord> last{ops.back()};
    const SyncMerge::Result early = SyncMerge::merge(b.folder.dm(), last);
    // An op beyond a gap is counted as waiting and not as received; applying it early would skip
    // what it builds on.
    EXPECT_EQ(early.received, 0);
    EXPECT_EQ(early.waiting, 1);
    std::vector<OpRecord> twice = ops;
    // The list now holds every op twice, along with those B got when joining. Only the two new
    // ones may count as received.
    twice.insert(twice.end(), ops.begin(), ops.end());
    const SyncMerge::Result all = SyncMerge::merge(b.folder.dm(), twice);
    EXPECT_EQ(all.received, 2);
    EXPECT_EQ(differ(a, b), std::nullopt);
}

} // namespace
