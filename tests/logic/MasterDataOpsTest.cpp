/*
 * Runs master-data and settings writes on books that keep a sync journal and checks the ops they
 * leave behind. MasterDataOps drives one ReplayPair: tests write to its origin, and the recorded
 * ops are replayed into its mirror, which must end up equal. MasterDataMerge holds two devices
 * that write independently and then swap ops, with hand-set clocks placing one write before
 * another. Both fixtures start from seedBook, whose names and opening balance of 100 the expected
 * values build on. Rows are looked up by name, so the order of writes matters: after a rename the
 * old name finds nothing.
 */
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/BookSettings.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/MasterRows.h"
#include "masterdata/logic/NameListEditor.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncMerge.h"
#include "tests/support/ReplayPair.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;
using test::OpCase;
using test::ReplayPair;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");

const NameList &income() { return NameList::get(NameList::Income); }
const NameList &expense() { return NameList::get(NameList::Expense); }
const NameList &contacts() { return NameList::get(NameList::Contacts); }

// Leaves the flags and the other fields of DefaultItems at their initial values; a test that needs
// a flag sets it on the result.
DefaultItems defaults(const QString &member, const QString &account, const QString &income)
{
    DefaultItems d;
    d.FName = member;
    d.AName = account;
    d.IName = income;
    return d;
}

// The book both devices start from: a member, an account, a category of each list, a posting.
void seedBook(TestFolder &f)
{
    f.addBook(Book);
    // The member comes before the account that names him as owner, and both come before the
    // defaults that refer to them.
    FamilyMembers(f.dm()).create({QStringLiteral("爸爸"), QStringLiteral("父亲"), QStringLiteral("1970-01-01"), {}});
    // The opening balance of 100 is the base of later sums: adjusting to 100.00 is refused as no
    // change, and adjusting to 200 yields a difference of 100.
    Accounts(f.dm()).create({QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("现金"), {}, QStringLiteral("100")});
    NameListEditor(f.dm(), income()).create(QStringLiteral("工资"), {});
    NameListEditor(f.dm(), expense()).create(QStringLiteral("食品"), {});
    NameListEditor(f.dm(), contacts()).create(QStringLiteral("张三"), {});
    BookSettings::saveDefaultItems(f.dm(), defaults(QStringLiteral("爸爸"), QStringLiteral("现金"), {}));
}

class MasterDataOps : public ::testing::Test
{
protected:
    MasterDataOps() : pair(Book, seedBook) {}

    TestFolder &origin() { return pair.origin(); }
    TfrmDM &dm() { return origin().dm(); }

    // Finds a row by name within the test's book and gives 0 if there is none. Table and column
    // are pasted into the SQL because identifiers cannot be bound; the name is bound.
    qint64 id(const QString &table, const QString &column, const QString &name)
    {
        return origin()
            .db()
            .scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? AND %2 = ?").arg(table, column), Book, name)
            .value_or(0);
    }
    // The result of gidOf is dereferenced without a check, so the row must exist and already have
    // a GID.
    QCborValue gid(const QString &table, qint64 row)
    {
        return QCborValue(SyncJournal::gidOf(origin().db(), table, row)->toBytes());
    }
    QCborValue gid(const QString &table, const QString &column, const QString &name)
    {
        return gid(table, id(table, column, name));
    }
    // Builds the form in which an op body points to another row: an array of its GID followed by
    // its name at that moment.
    QCborArray ref(const QString &table, const QString &column, const QString &name)
    {
        return {gid(table, column, name), name};
    }

    std::vector<OpRecord> ops() { return pair.ops(origin()); }

    ReplayPair pair;
};

} // namespace

// Every write of the master data and the book's settings records one op naming its rows by GID, with
// the edited row's version as base; the mirror that replays them is the same book, renames'
// cascades and the balance's adjustment included.
TEST_F(MasterDataOps, EachWriteRecordsItsOpAndTheOpsReplayToTheSameBook)
{
    // The cases form one script, not independent checks: 工行 is created, receives a posting, is
    // renamed to 工商银行 and is then adjusted, so moving a case breaks those after it. The expected
    // bodies find their row by the name it had before the write, for example 工行 in account.modify.
    // They must therefore be evaluated before the write runs; afterwards the lookup would find no
    // row.
    const QString SAccount = QStringLiteral("SAccount"), SFamily = QStringLiteral("SFamily");
    const QString InD = QStringLiteral("InD"), OutD = QStringLiteral("OutD"), PD = QStringLiteral("PD");
    const auto accountId = [this](const char *name) { return id(QStringLiteral("SAccount"), QStringLiteral("AName"), QString::fromUtf8(name)); };
    // Amounts in the expected bodies are written in hundredths and converted by multiplying by
    // Money::Scale before dividing by 100. For account.adjust, the account opened with 500.25 and
    // took an income of 80, which makes 580.25; setting it to 600 gives 60000 - 58025 = 1975
    // hundredths, a difference of 19.75. The cases that edit or delete a versioned row also name
    // its table as their last element; creates and master.usecount leave it out.
    const std::vector<OpCase> cases = {
        {"member.create", [&] { FamilyMembers(dm()).create({QStringLiteral("妈妈"), QStringLiteral("母亲"), QStringLiteral("1972-05-01"), QStringLiteral("记")}); },
         [] { return QCborMap{{QStringLiteral("name"), QStringLiteral("妈妈")}, {QStringLiteral("birthday"), QStringLiteral("1972-05-01")}}; }},
        {"account.create", [&] { Accounts(dm()).create({QStringLiteral("银行卡"), QStringLiteral("妈妈"), QStringLiteral("工行"), QStringLiteral("工资卡"), QStringLiteral("500.25")}); },
         [&] { return QCborMap{{QStringLiteral("owner"), ref(SFamily, QStringLiteral("FName"), QStringLiteral("妈妈"))}, {QStringLiteral("name"), QStringLiteral("工行")}, {QStringLiteral("amount"), 50025 * Money::Scale / 100}}; }},
        {"namelist.create", [&] { NameListEditor(dm(), income()).create(QStringLiteral("奖金"), QStringLiteral("年底")); },
         [] { return QCborMap{{QStringLiteral("table"), QStringLiteral("InD")}, {QStringLiteral("name"), QStringLiteral("奖金")}}; }},
        {"posting.save", [&] { Postings(dm(), PostingKind::income()).save({QStringLiteral("2025-03-01"), QStringLiteral("奖金"), QStringLiteral("80"), QStringLiteral("工行"), QStringLiteral("妈妈"), {}}); },
         [] { return QCborMap{}; }},
        {"account.modify", [&] { Accounts(dm()).modify(accountId("工行"), {QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("工商银行"), QStringLiteral("改"), {}}); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SAccount, QStringLiteral("AName"), QStringLiteral("工行"))}, {QStringLiteral("was"), QStringLiteral("工行")}, {QStringLiteral("name"), QStringLiteral("工商银行")}, {QStringLiteral("owner"), ref(SFamily, QStringLiteral("FName"), QStringLiteral("爸爸"))}}; },
         SAccount},
        {"member.modify", [&] { FamilyMembers(dm()).modify(id(SFamily, QStringLiteral("FName"), QStringLiteral("妈妈")), {QStringLiteral("母亲"), QStringLiteral("母亲"), QStringLiteral("1972-05-02"), {}}); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SFamily, QStringLiteral("FName"), QStringLiteral("妈妈"))}, {QStringLiteral("was"), QStringLiteral("妈妈")}, {QStringLiteral("name"), QStringLiteral("母亲")}}; },
         SFamily},
        {"namelist.modify", [&] { NameListEditor(dm(), income()).modify(id(InD, QStringLiteral("IName"), QStringLiteral("工资")), QStringLiteral("薪水"), QStringLiteral("月")); },
         [&] { return QCborMap{{QStringLiteral("table"), InD}, {QStringLiteral("row"), gid(InD, QStringLiteral("IName"), QStringLiteral("工资"))}, {QStringLiteral("was"), QStringLiteral("工资")}, {QStringLiteral("name"), QStringLiteral("薪水")}}; },
         InD},
        {"master.quickcode", [&] { MasterRows::setQuickCode(dm(), OutD, id(OutD, QStringLiteral("OName"), QStringLiteral("食品")), QStringLiteral("CF")); },
         [&] { return QCborMap{{QStringLiteral("table"), OutD}, {QStringLiteral("row"), gid(OutD, QStringLiteral("OName"), QStringLiteral("食品"))}, {QStringLiteral("code"), QStringLiteral("CF")}}; },
         OutD},
        {"master.usecount", [&] { MasterRows::setUseCount(dm(), OutD, id(OutD, QStringLiteral("OName"), QStringLiteral("食品")), QStringLiteral("7")); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(OutD, QStringLiteral("OName"), QStringLiteral("食品"))}, {QStringLiteral("count"), 7}}; }},
        {"master.state", [&] { MasterRows::setState(dm(), PD, id(PD, QStringLiteral("PName"), QStringLiteral("张三")), false); },
         [&] { return QCborMap{{QStringLiteral("table"), PD}, {QStringLiteral("row"), gid(PD, QStringLiteral("PName"), QStringLiteral("张三"))}, {QStringLiteral("enabled"), false}}; },
         PD},
        {"account.adjust", [&] { Accounts(dm()).adjust(accountId("工商银行"), QStringLiteral("600")); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SAccount, QStringLiteral("AName"), QStringLiteral("工商银行"))}, {QStringLiteral("difference"), (60000 - 58025) * Money::Scale / 100}}; }},
        {"book.sortorders", [&] { BookSettings::saveSortOrders(dm(), {.listOrder = 2, .entryOrder = 1}); },
         [&] { return QCborMap{{QStringLiteral("list"), 2}, {QStringLiteral("entry"), 1}}; }},
        {"book.defaultitems", [&] { DefaultItems d = defaults(QStringLiteral("母亲"), QStringLiteral("工商银行"), QStringLiteral("薪水"));
                 // One flag is switched on and D_I stays off, so the expected body covers both a
                 // true and a false flag being written out.
                 d.D_O = true;
                 BookSettings::saveDefaultItems(dm(), d); },
         [&] { return QCborMap{{QStringLiteral("AName"), ref(SAccount, QStringLiteral("AName"), QStringLiteral("工商银行"))}, {QStringLiteral("IName"), ref(InD, QStringLiteral("IName"), QStringLiteral("薪水"))}, {QStringLiteral("D_O"), true}, {QStringLiteral("D_I"), false}}; }},
        {"account.create", [&] { Accounts(dm()).create({QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("零钱"), {}, QStringLiteral("0")}); },
         [] { return QCborMap{{QStringLiteral("amount"), 0}}; }},
        {"account.delete", [&] { Accounts(dm()).remove(accountId("零钱")); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SAccount, QStringLiteral("AName"), QStringLiteral("零钱"))}, {QStringLiteral("anyway"), false}}; },
         SAccount},
        {"account.delete", [&] { Accounts(dm()).removeAnyway(accountId("现金")); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SAccount, QStringLiteral("AName"), QStringLiteral("现金"))}, {QStringLiteral("anyway"), true}}; },
         SAccount},
        {"namelist.delete", [&] { NameListEditor(dm(), contacts()).remove(id(PD, QStringLiteral("PName"), QStringLiteral("张三"))); },
         [&] { return QCborMap{{QStringLiteral("table"), PD}, {QStringLiteral("row"), gid(PD, QStringLiteral("PName"), QStringLiteral("张三"))}}; },
         PD},
        {"member.create", [&] { FamilyMembers(dm()).create({QStringLiteral("客人"), {}, {}, {}}); }, [] { return QCborMap{}; }},
        {"member.delete", [&] { FamilyMembers(dm()).remove(id(SFamily, QStringLiteral("FName"), QStringLiteral("客人"))); },
         [&] { return QCborMap{{QStringLiteral("row"), gid(SFamily, QStringLiteral("FName"), QStringLiteral("客人"))}}; },
         SFamily},
    };
    test::runCases(pair, cases);

    // The renames reached the posting and the defaults; the remembered password never travels.
    EXPECT_EQ(origin().db().scalarText(QStringLiteral("SELECT AName || FName || IName FROM InTable")), QStringLiteral("工商银行母亲奖金"));
    // An empty optional means the check found nothing to report. It looks at the origin's own
    // journal, before the mirror is involved.
    EXPECT_EQ(ReplayCheck::run(pair.origin().db(), Book), std::nullopt);
    pair.replay();
    EXPECT_EQ(pair.difference(), "");
    // The mirror has the synced book open: its run-time defaults follow the replayed ones.
    EXPECT_EQ(pair.mirror().values().DefaultItems.FName, QStringLiteral("母亲"));
    // The adjust op carries 19.75 rather than 600, so the mirror only reaches 600 if the opening
    // 500.25 and the posting of 80 were replayed as well.
    EXPECT_EQ(pair.mirror().db().scalarInt(QStringLiteral("SELECT AMoney FROM SAccount WHERE AName = '工商银行'")), 600 * Money::Scale);
}

// A write the use case refuses records nothing, and loses no seq.
TEST_F(MasterDataOps, ARefusedWriteRecordsNothing)
{
    // Both IDs come from the seeded rows and stay valid throughout, since none of the writes below
    // may go through.
    const qint64 cash = id(QStringLiteral("SAccount"), QStringLiteral("AName"), QStringLiteral("现金"));
    const qint64 food = id(QStringLiteral("OutD"), QStringLiteral("OName"), QStringLiteral("食品"));
    // This second category makes the rename of 食品 to 水果 a clash. It is created before the ops are
    // counted, because it records an op of its own.
    NameListEditor(dm(), expense()).create(QStringLiteral("水果"), {});
    const size_t before = ops().size();
    // The refusals cover a duplicate account name, an amount that is no number, an adjustment to
    // the balance already held (100.00 equals 100), deleting an account that still holds money, a
    // duplicate and an empty member name, a rename onto a taken name, a duplicate category, a
    // blank quick code and a negative use count.
    const std::function<void()> refused[] = {
        [&] { Accounts(dm()).create({QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("现金"), {}, QStringLiteral("1")}); },
        [&] { Accounts(dm()).create({QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("新"), {}, QStringLiteral("一百")}); },
        [&] { Accounts(dm()).adjust(cash, QStringLiteral("100.00")); },
        [&] { Accounts(dm()).remove(cash); },
        [&] { FamilyMembers(dm()).create({QStringLiteral("爸爸"), {}, {}, {}}); },
        [&] { FamilyMembers(dm()).modify(id(QStringLiteral("SFamily"), QStringLiteral("FName"), QStringLiteral("爸爸")), {QString(), {}, {}, {}}); },
        [&] { NameListEditor(dm(), expense()).modify(food, QStringLiteral("水果"), {}); },
        [&] { NameListEditor(dm(), income()).create(QStringLiteral("工资"), {}); },
        [&] { MasterRows::setQuickCode(dm(), QStringLiteral("OutD"), food, QStringLiteral(" ")); },
        [&] { MasterRows::setUseCount(dm(), QStringLiteral("OutD"), food, QStringLiteral("-1")); },
    };
    for (const auto &run : refused)
        EXPECT_THROW(run(), ValidationError);
    EXPECT_EQ(ops().size(), before);
    // The number of ops would not reveal a sequence number that was used up by a failed write, so
    // the journal's counter is compared with the last recorded op.
    EXPECT_EQ(SyncJournal::state(origin().db(), Book)->lastSeq, ops().back().id.seq);
}

// Two devices of one household, the second joined from the first's genesis; both start from seedBook.
class MasterDataMerge : public ::testing::Test
{
protected:
    struct Device
    {
        // Repeats the byte n eight times to form the id, so different characters give different
        // devices.
        explicit Device(char n) : id(*DeviceId::fromBytes(QByteArray(8, n)))
        {
            folder.values().CurrentBook = Book;
            folder.values().TodayText = QStringLiteral("2025-03-08");
            // The clock reads wall at the moment of the call, so a test moves time by changing
            // that field. The lambda holds this, which means a Device must stay at its address
            // once constructed.
            folder.values().wallClock = [this] { return wall; };
        }
        // Needs a synced book in the folder, so it can be called only after enable or join has run
        // on this device.
        std::vector<OpRecord> ops() { return SyncJournal::ops(folder.db(), SyncJournal::synced(folder.db())->gid); }
        // Gives -1 when the query yields no value, which keeps a missing row distinct from a count
        // or balance of 0.
        qint64 value(const QString &sql) { return folder.db().scalarInt(sql).value_or(-1); }
        TfrmDM &dm() { return folder.dm(); }
        DeviceId id;
        // Both devices start from the same reading. Tests add to it, and the device with the
        // larger value makes the later write.
        qint64 wall = 1741392000000;
        TestFolder folder;
    };

    MasterDataMerge()
    {
        // Seeding precedes enable, so the seeded rows reach b through the genesis snapshot. The
        // GID exists only once the journal is enabled, and b has to join under that same GID for
        // the ops of one device to be accepted as belonging to the other's book.
        seedBook(a.folder);
        SyncJournal::enable(a.folder.db(), Book, a.id, a.folder.values().wallClock, a.folder.values().TodayText);
        const Gid book = SyncJournal::synced(a.folder.db())->gid;
        SyncMerge::join(b.dm(), GenesisSnapshot::of(a.folder.db(), book), book, b.id);
        SyncMerge::merge(b.dm(), a.ops());
    }

    // Each learns the other's ops; then both must be one book, each passing check --replay.
    void exchange()
    {
        // The second call reads a's ops after a has taken in b's. The lists are complete rather
        // than incremental, so merging must tolerate ops that a device already holds.
        SyncMerge::merge(a.dm(), b.ops());
        SyncMerge::merge(b.dm(), a.ops());
        EXPECT_EQ(BookDump::firstDifference(a.folder.db(), Book, b.folder.db(), Book), std::nullopt);
        for (Device *d : {&a, &b})
            EXPECT_EQ(ReplayCheck::run(d->folder.db(), Book), std::nullopt);
    }
    // The kinds of the ops replay left in a state, in canonical order of kind names.
    QString kinds(const char *opState)
    {
        // Only a's journal is read. A kind appears once per op, so the text also fixes the number:
        // "namelist.modify" stands for exactly one such op in that state.
        return a.folder.db().scalarText(
            QStringLiteral("SELECT group_concat(theKind, ' ') FROM (SELECT theKind FROM SyncOp WHERE theState = ? ORDER BY theKind)"),
            QLatin1String(opState));
    }

    Device a{'\x0a'}, b{'\x0b'};
};

// Two devices offline: one renames the category and the account and sets the account's real
// balance, the other posts to them under their old names. Merged either way round, both books are
// one: the posting under the new names, and the balance moved by the adjustment the first device
// found plus the posting (an adjustment travels as its difference, not as a balance to overwrite).
TEST_F(MasterDataMerge, RenamesAndAnAdjustmentMeetAPostingMadeMeanwhile)
{
    // The posting gets the earlier clock reading (+10) and a's edits the later one (+20), though a
    // has already applied its renames when the posting arrives.
    b.wall += 10;
    Postings(b.dm(), PostingKind::income())
        .save({QStringLiteral("2025-03-05"), QStringLiteral("工资"), QStringLiteral("50"), QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("B 记")});
    a.wall += 20;
    NameListEditor(a.dm(), income()).modify(a.value(QStringLiteral("SELECT ID FROM InD WHERE IName = '工资'")), QStringLiteral("薪水"), {});
    // The ID is taken before the rename, since the next statement makes the name 现金 disappear.
    const qint64 cash = a.value(QStringLiteral("SELECT ID FROM SAccount WHERE AName = '现金'"));
    Accounts(a.dm()).modify(cash, {QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("钱包"), {}, {}});
    // The balance is 100 here, so the op records a difference of +100.
    Accounts(a.dm()).adjust(cash, QStringLiteral("200"));

    exchange();
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->value(QStringLiteral("SELECT count(*) FROM InTable WHERE IName = '薪水' AND AName = '钱包' AND Remark = 'B 记'")), 1);
        EXPECT_EQ(d->value(QStringLiteral("SELECT count(*) FROM InD WHERE IName = '工资'")), 0);
        // The sum is 100 opening, plus 100 from the adjustment, plus 50 from the posting. Had the
        // adjustment been replayed as a fixed balance of 200, the posting made earlier would be
        // lost.
        EXPECT_EQ(d->value(QStringLiteral("SELECT AMoney FROM SAccount WHERE AName = '钱包'")), 250 * Money::Scale);
    }
    // These edits do not conflict, so no op may end in a state other than applied.
    EXPECT_EQ(a.value(QStringLiteral("SELECT count(*) FROM SyncOp WHERE theState <> 'applied'")), 0);
}

// The design's rules for names, through these kinds: two renames of one row — the later wins whole;
// a rename to a name the other device created meanwhile — refused, the old name stays; an account
// deleted on one device while the other posted to it — the delete, sorting last, is refused.
TEST_F(MasterDataMerge, ConcurrentRenamesCreatesAndADeleteFollowTheRules)
{
    // The ID is looked up in the database about to be edited; between devices a row is identified
    // by its GID.
    const auto incomeId = [](Device &d, const char *name) {
        return d.value(QStringLiteral("SELECT ID FROM InD WHERE IName = '%1'").arg(QString::fromUtf8(name)));
    };
    a.wall += 10;
    NameListEditor(a.dm(), income()).modify(incomeId(a, "工资"), QStringLiteral("薪水"), {});
    NameListEditor(a.dm(), contacts()).create(QStringLiteral("李四"), {});
    // At +20 against a's +10, this rename of 工资 is the later one, which is why 月薪 must survive on
    // both devices.
    b.wall += 20;
    NameListEditor(b.dm(), income()).modify(incomeId(b, "工资"), QStringLiteral("月薪"), {});
    // This succeeds locally because b has not yet heard of the 李四 that a created. Once merged, the
    // earlier create holds the name and the rename is refused.
    NameListEditor(b.dm(), contacts()).modify(b.value(QStringLiteral("SELECT ID FROM PD WHERE PName = '张三'")), QStringLiteral("李四"), {});
    // B empties the cash account and deletes it; A, meanwhile, books into it.
    Accounts(a.dm()).create({QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("零钱"), {}, QStringLiteral("0")});
    // This early merge gives b the account 零钱, which it needs in order to delete it. It also
    // brings in a's rename and its new contact, so those conflicts are already settled on b here.
    SyncMerge::merge(b.dm(), a.ops());
    // The readings add up: a now stands at 10 + 30 = 40 and b will stand at 20 + 40 = 60, which
    // places the delete after the posting.
    a.wall += 30;
    Postings(a.dm(), PostingKind::income())
        .save({QStringLiteral("2025-03-05"), QStringLiteral("薪水"), QStringLiteral("5"), QStringLiteral("零钱"), QStringLiteral("爸爸"), {}});
    b.wall += 40;
    // On b the balance is still 0, as the posting of 5 is known only to a, so the delete is
    // accepted locally.
    Accounts(b.dm()).remove(b.value(QStringLiteral("SELECT ID FROM SAccount WHERE AName = '零钱'")));

    exchange();
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->value(QStringLiteral("SELECT count(*) FROM InD WHERE IName = '月薪'")), 1);
        EXPECT_EQ(d->value(QStringLiteral("SELECT count(*) FROM InD WHERE IName IN ('工资', '薪水')")), 0);
        // Both contacts remain: 张三 kept its name after the refused rename, and 李四 is the row a
        // created.
        EXPECT_EQ(d->value(QStringLiteral("SELECT count(*) FROM PD WHERE PName IN ('张三', '李四')")), 2);
        // The account still exists on both devices with the 5 posted to it, so the refused delete
        // was also undone on b.
        EXPECT_EQ(d->value(QStringLiteral("SELECT AMoney FROM SAccount WHERE AName = '零钱'")), 5 * Money::Scale);
    }
    EXPECT_EQ(kinds("won"), QStringLiteral("namelist.modify"));
    // Of the three namelist.modify ops, one is listed as won and one as refused, the latter being
    // the contact rename.
    EXPECT_EQ(kinds("refused"), QStringLiteral("account.delete namelist.modify"));
}
