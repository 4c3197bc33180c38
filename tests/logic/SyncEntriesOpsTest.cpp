/*
 * Checks that writes to transfers, postings and the fund flow log each leave the right op in the
 * sync journal, and that those ops rebuild the same book on another computer. The first computer
 * books opening income and turns syncing on; a second joins from that genesis and then merges the
 * first one's ops. Writes go through the ordinary logic classes, after which a test reads the
 * newest op and compares its arguments and base versions with GIDs and versions taken from the
 * tables. Refused and empty calls are judged by comparing the whole book as text before and after,
 * diverged books by merging both ways and comparing dumps.
 */
#include "core/ReturnEntry.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "reports/logic/FundFlowLog.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncTables.h"
#include "tests/support/TestFolder.h"

#include <QCborArray>
#include <QSet>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");
// The two accounts start() gives an opening balance. Other account names used below, such as 新卡,
// do not exist until an op names them, which is how the tests reach the path that creates an
// account.
const QString Cash = QStringLiteral("现金");
const QString Bank = QStringLiteral("银行");

// Repeats one character into the eight bytes of a device id, so computers given different letters
// get different ids. The result is dereferenced unchecked, which relies on eight bytes being a
// length fromBytes accepts.
DeviceId deviceNo(char n)
{
    return *DeviceId::fromBytes(QByteArray(8, n));
}

// One computer of the household with the book: the first makes it and starts syncing it, the others
// join from its genesis.
struct Computer
{
    explicit Computer(char device) : device(deviceNo(device))
    {
        folder.values().CurrentBook = Book;
        // Today is fixed, so EntryFilter::thisMonth() means March 2025 whatever day the tests run:
        // the helpers' dates of 2025-03-05 and 2025-03-06 fall inside it, 2025-02-01 outside.
        folder.values().TodayText = QStringLiteral("2025-03-08");
        // Each read moves the clock on by 1000, so successive reads on one computer never give the
        // same time. The lambda holds this, so a Computer must stay where it was constructed.
        folder.values().wallClock = [this] { return wall += 1000; };
    }

    // Books 1000 yuan of income on each of the two accounts. This happens before syncing is
    // enabled, so these rows belong to the genesis and have no op of their own; tests that count
    // ops depend on that order. With syncing false the same rows exist but the book has no journal
    // identity.
    void start(bool syncing = true)
    {
        folder.addBook(Book);
        for (const QString &account : {Cash, Bank})
            income().save({QStringLiteral("2025-03-01"), QStringLiteral("工资"), QStringLiteral("1000"), account,
                           QStringLiteral("爸爸"), QString()});
        if (syncing)
            SyncJournal::enable(db(), Book, device, folder.values().wallClock, folder.values().TodayText);
    }

    // The first computer must have been started with syncing, as its book GID is read unchecked.
    // The genesis has to be in place before the merge, because the ops build on the rows it holds.
    void join(Computer &first)
    {
        const Gid book = SyncJournal::synced(first.db())->gid;
        SyncMerge::join(dm(), GenesisSnapshot::of(first.db(), book), book, device);
        SyncMerge::merge(dm(), first.ops());
    }

    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }
    Postings income() { return Postings(dm(), PostingKind::income()); }
    Postings expense() { return Postings(dm(), PostingKind::expense()); }
    Transfers transfers() { return Transfers(dm()); }
    FundFlowLog log() { return FundFlowLog(dm()); }
    // Gives -1 when the query yields no value, so a missing row cannot pass for an expected count
    // of 0.
    qint64 id(const QString &sql) { return db().scalarInt(sql).value_or(-1); }
    // The row must exist and carry a GID, so call this before the row is deleted and never on a
    // book that does not sync.
    QByteArray gid(const QString &table, qint64 id) { return SyncJournal::gidOf(db(), table, id)->toBytes(); }
    // Needs a synced book, since the book's GID is dereferenced without a check. The list is
    // returned by value: copy an op out of it rather than keep a reference into the temporary.
    std::vector<OpRecord> ops() { return SyncJournal::ops(db(), SyncJournal::synced(db())->gid); }
    QString state(const OpRecord &op) { return SyncJournal::stateOf(db(), op.id); }
    // What a rebuild of the book from its genesis and ops finds different, if anything.
    std::string replayed() { return ReplayCheck::run(db(), Book).value_or(QString()).toStdString(); }
    // Empty when both dumps agree; otherwise the first difference, as a std::string so that a
    // failed expectation prints it readably.
    std::string differenceFrom(Computer &other)
    {
        return BookDump::firstDifference(db(), Book, other.db(), Book).value_or(QString()).toStdString();
    }
    QString everything() { return test::wholeBook(db()); }

    TestFolder folder;
    DeviceId device;
    qint64 wall = 1741392000000;
};

TransferInput transfer(const QString &source, const QString &destination, const QString &amount,
                       const QString &member = QStringLiteral("爸爸"))
{
    return {QStringLiteral("2025-03-05"), source, destination, amount, member, QStringLiteral("存钱")};
}

PostingInput expense(const QString &amount)
{
    return {QStringLiteral("2025-03-06"), QStringLiteral("菜"), amount, Cash, QStringLiteral("妈妈"), QString()};
}

LogFilter onAccount(const QString &account)
{
    LogFilter filter;
    filter.account = account;
    return filter;
}

// GIDs as hex in one text, so a difference shows.
std::string hex(const QCborArray &gids)
{
    QStringList all;
    for (const QCborValue &gid : gids)
        all << QString::fromLatin1(gid.toByteArray().toHex());
    return all.join(QLatin1Char(' ')).toStdString();
}

// Keeps the order of ids, so comparing two results checks the order of the rows as well as which
// rows they are.
std::string gids(Computer &c, const QString &table, const QList<qint64> &ids)
{
    QCborArray all;
    for (const qint64 id : ids)
        all << c.gid(table, id);
    return hex(all);
}

QList<qint64> idsOf(Computer &c, const QString &sql)
{
    QList<qint64> ids;
    Statement st = c.db().prepare(sql);
    while (st.next())
        ids << st.integer(0);
    return ids;
}

// Built in the shape of an op's base, GID to the op that last wrote the row, so the two compare
// directly. The order of ids does not matter here.
std::map<Gid, OpId> versions(Computer &c, const QString &table, const QList<qint64> &ids)
{
    std::map<Gid, OpId> all;
    for (const qint64 id : ids)
        all[*SyncJournal::gidOf(c.db(), table, id)] = *SyncJournal::versionOf(c.db(), table, id);
    return all;
}

// Sorted, so the comparison does not depend on the order in the map. Comparing the full list of
// keys also catches an extra argument, such as a filter that slipped into the op.
QStringList keys(const QCborMap &args)
{
    QStringList all;
    for (auto it = args.begin(); it != args.end(); ++it)
        all << it.key().toString();
    all.sort();
    return all;
}

// Every write of this slice once, on one computer's book: the op kind each records.
struct EveryWrite
{
    struct Step
    {
        const char *kind;
        std::function<void()> run;
    };

    // The steps must run in this order, as later ones use t1, t2 and the rows left before them.
    // Recompute finds 8 cash rows: the opening income, one from the first transfer, two from its
    // modify (reversal and new row), two expenses and their two reversals. The last step finds 6
    // rows on 新卡: the second transfer and its reversal, the modified first transfer, the transfer
    // back to cash, and two reversals from the listed delete.
    std::vector<Step> steps()
    {
        // Looks up the newest cash row when a step runs, not when the list is built. The steps
        // copy this lambda because they run after steps() has returned.
        const auto cashLog = [this] { return c.id("SELECT max(ID) FROM UList WHERE AName = '现金'"); };
        return {
            {"transfer.save", [this] { t1 = c.transfers().save(transfer(Cash, Bank, "100")); }},
            // A new account and member, made by the op that names them.
            {"transfer.save", [this] { t2 = c.transfers().save(transfer(Bank, "新卡", "30.5", "妈妈")); }},
            {"transfer.modify", [this] { c.transfers().modify(t1, transfer(Cash, "新卡", "120")); }},
            {"transfer.delete", [this] { c.transfers().remove(t2); }},
            {"posting.save", [this] { c.expense().save(expense("12")); }},
            {"posting.save", [this] { c.expense().save(expense("8.25")); }},
            {"posting.deleteListed", [this] { EXPECT_EQ(c.expense().removeAll(EntryFilter::thisMonth()), 2); }},
            {"log.modify",
             [this, cashLog] { c.log().edit(cashLog(), {"2025-03-05", "转账", "改过", "0", "125", Cash, "爸爸"}); }},
            {"log.recompute", [this] { EXPECT_EQ(c.log().recompute({}, true, "日期", Cash), 8); }},
            {"log.delete", [this, cashLog] { c.log().removeRow(cashLog()); }},
            {"transfer.save", [this] { c.transfers().save(transfer("新卡", Cash, "20")); }},
            {"transfer.deleteListed", [this] { EXPECT_EQ(c.transfers().removeAll({}), 2); }},
            {"log.deleteListed", [this] { EXPECT_EQ(c.log().removeAll(onAccount(QStringLiteral("新卡"))), 6); }},
        };
    }

    Computer &c;
    qint64 t1 = 0, t2 = 0;
};

// The replicated tables without their identity columns.
QString contentOf(Computer &c)
{
    // This writes to the book: it clears the GIDs and versions, and the log's theSeq, so that a
    // synced and an unsynced book can be compared. Use it last, since GID lookups on that computer
    // no longer work afterwards.
    for (const QString &table : replicatedTables())
        c.db().run(QStringLiteral("UPDATE %1 SET GID = NULL, theVer = NULL%2")
                       .arg(table, table == QLatin1String("UList") ? QStringLiteral(", theSeq = NULL") : QString()));
    return test::tableSnapshot(c.db(), replicatedTables());
}

} // namespace

// Every write of transfers, listed deletes and the log's upkeep appends exactly one op of its kind,
// and the journal replayed on another copy from the same genesis gives the same database.
TEST(SyncEntriesOps, EveryWriteRecordsOneOpAndTheJournalReplaysToTheSameBook)
{
    Computer origin('a');
    origin.start();
    EveryWrite writes{origin};
    for (const auto &step : writes.steps()) {
        const size_t before = origin.ops().size();
        step.run();
        const auto journal = origin.ops();
        // Stops the test here, because with a different count the last op would not be the one
        // this step recorded.
        ASSERT_EQ(journal.size(), before + 1) << step.kind;
        EXPECT_EQ(journal.back().kind, QLatin1String(step.kind));
    }

    EXPECT_EQ(origin.replayed(), "");
    Computer other('b');
    other.join(origin);
    EXPECT_EQ(other.differenceFrom(origin), "");
    for (const OpRecord &op : other.ops())
        EXPECT_EQ(other.state(op), QStringLiteral("applied")) << op.kind.toStdString();
    // The steps end by deleting the remaining transfers and the log rows of 新卡, so both counts
    // must be 0 on the joined computer too.
    EXPECT_EQ(other.id("SELECT count(*) FROM ChangeT"), 0);
    EXPECT_EQ(other.id("SELECT count(*) FROM UList WHERE AName = '新卡'"), 0);

    // The same writes on a book that never syncs: no op, no identity, and the same rows otherwise.
    Computer alone('c');
    alone.start(false);
    EveryWrite again{alone};
    for (const auto &step : again.steps())
        step.run();
    // Counted in the table directly, because ops() needs the book identity that this computer
    // never received.
    EXPECT_EQ(alone.id("SELECT count(*) FROM SyncOp"), 0);
    for (const QString &table : replicatedTables())
        EXPECT_EQ(alone.id(QStringLiteral("SELECT count(*) FROM %1 WHERE GID IS NOT NULL OR theVer IS NOT NULL").arg(table)), 0)
            << table.toStdString();
    EXPECT_EQ(contentOf(alone), contentOf(origin));
}

// The ops carry the checked input with names and rows by GID; a listed delete names exactly the rows
// it took out, never its filter, and every one is an edit; a recompute names its rows in list order
// and edits none.
TEST(SyncEntriesOps, OpsNameTheirRowsByGidAndListedDeletesTheRowsTheyTookOut)
{
    Computer c('a');
    c.start();
    const qint64 t1 = c.transfers().save(transfer(Cash, "新卡", "100.5"));
    // Copied at this point, as later writes append further ops and the test still needs this one's
    // id.
    const OpRecord saved = c.ops().back();
    const qint64 newCard = c.id("SELECT ID FROM SAccount WHERE AName = '新卡'");
    // A name travels as a pair of GID and text. For an account the op creates, the GID is the one
    // the new row received.
    EXPECT_EQ(saved.args.value(QStringLiteral("destination")).toArray(),
              (QCborArray{c.gid("SAccount", newCard), QStringLiteral("新卡")}));
    EXPECT_EQ(saved.args.value(QStringLiteral("source")).toArray().at(0).toByteArray(),
              c.gid("SAccount", c.id("SELECT ID FROM SAccount WHERE AName = '现金'")));
    // Amounts are stored as whole units of 1/10000 yuan, so 100.5 becomes 1005000.
    EXPECT_EQ(saved.args.value(QStringLiteral("amount")).toInteger(), 1005000);
    EXPECT_EQ(saved.args.value(QStringLiteral("remark")).toString(), QStringLiteral("存钱")); // as typed
    // A GID begins with the id of the op that created the row; what follows the first 13 bytes
    // tells apart the rows of one op.
    EXPECT_EQ(c.gid("SAccount", newCard).left(13), saved.id.toBytes()); // minted by the op

    c.transfers().modify(t1, transfer(Bank, "新卡", "90"));
    const OpRecord modified = c.ops().back();
    EXPECT_EQ(modified.args.value(QStringLiteral("row")).toByteArray(), c.gid("ChangeT", t1));
    // The base holds the version the row had before this edit. The save was the last op to write
    // it, so that is the save's id, not the modify's.
    EXPECT_EQ(modified.base, (std::map<Gid, OpId>{{*SyncJournal::gidOf(c.db(), "ChangeT", t1), saved.id}}));

    // Listed rows: two of this month, one before it the filter leaves alone.
    const QList<qint64> listed = {c.expense().save(expense("1")), c.expense().save(expense("2"))};
    c.expense().save({QStringLiteral("2025-02-01"), QStringLiteral("菜"), QStringLiteral("3"), Cash,
                      QStringLiteral("妈妈"), QString()});
    // The listing may order rows differently from the order they were saved in. The set comparison
    // below first makes sure it holds the right two rows; the op is then checked against the
    // listing's own order.
    const QList<qint64> inListOrder = c.expense().listing().listedIds(c.dm(), EntryFilter::thisMonth());
    ASSERT_EQ(QSet<qint64>(inListOrder.begin(), inListOrder.end()), QSet<qint64>(listed.begin(), listed.end()));
    const std::string listedGids = gids(c, "OutTable", inListOrder);
    // Read while the rows still exist; after removeAll neither GID nor version could be looked up.
    const auto listedVersions = versions(c, "OutTable", listed);
    c.expense().removeAll(EntryFilter::thisMonth());
    const OpRecord removed = c.ops().back();
    EXPECT_EQ(keys(removed.args), (QStringList{"rows", "table"}));
    EXPECT_EQ(hex(removed.args.value(QStringLiteral("rows")).toArray()), listedGids);
    EXPECT_EQ(removed.args.value(QStringLiteral("table")).toString(), QStringLiteral("OutTable"));
    EXPECT_EQ(removed.base, listedVersions);
    // The expense dated 2025-02-01 is the one left.
    EXPECT_EQ(c.id("SELECT count(*) FROM OutTable"), 1);

    // Date and then ID is the order in which the recompute's op must name its rows, so the query
    // has to sort the same way.
    const QList<qint64> cashRows = idsOf(c, QStringLiteral("SELECT ID FROM UList WHERE AName = '现金' ORDER BY theDate, ID"));
    EXPECT_EQ(c.log().recompute({}, true, QStringLiteral("日期"), Cash), cashRows.size());
    const OpRecord recomputed = c.ops().back();
    EXPECT_EQ(hex(recomputed.args.value(QStringLiteral("rows")).toArray()), gids(c, "UList", cashRows));
    EXPECT_TRUE(recomputed.base.empty());

    const QList<qint64> cardRows = idsOf(c, QStringLiteral("SELECT ID FROM UList WHERE AName = '新卡' ORDER BY ID"));
    ASSERT_EQ(cardRows.size(), 3); // the save's, the modify's reversal and its new row
    const std::string cardGids = gids(c, "UList", cardRows);
    const Gid editedRow = *SyncJournal::gidOf(c.db(), "UList", cardRows[1]);
    c.log().edit(cardRows[1], {"2025-03-05", "转账", "改过", "0.5", "0", "新卡", "爸爸"});
    const OpRecord edited = c.ops().back();
    // 0.5 yuan is 5000 units, taken from the fourth field of the edit's input.
    EXPECT_EQ(edited.args.value(QStringLiteral("in")).toInteger(), 5000);
    EXPECT_EQ(edited.args.value(QStringLiteral("account")).toArray().at(0).toByteArray(), c.gid("SAccount", newCard));
    EXPECT_EQ(edited.base.size(), 1u);
    c.log().removeAll(onAccount(QStringLiteral("新卡")));
    const OpRecord logRemoved = c.ops().back();
    // Unlike the posting delete, this op carries no table argument.
    EXPECT_EQ(keys(logRemoved.args), QStringList{"rows"});
    EXPECT_EQ(hex(logRemoved.args.value(QStringLiteral("rows")).toArray()), cardGids);
    // The edit made itself the row's version, so the later delete must name the edit as its base
    // rather than the transfer op that first wrote the row.
    EXPECT_EQ(logRemoved.base.at(editedRow), edited.id);
}

// A call refused, before its transaction or inside it, and a call that finds nothing to change,
// record no op and leave the book as it was.
TEST(SyncEntriesOps, ARefusedOrEmptyCallRecordsNothing)
{
    Computer c('a');
    c.start();
    const qint64 t1 = c.transfers().save(transfer(Cash, Bank, "10"));
    const qint64 cashLog = c.id("SELECT max(ID) FROM UList WHERE AName = '现金'");
    // The cases share one book and run in order, so whatever a prepare step changes stays for the
    // cases after it. An empty prepare means there is nothing to set up.
    const struct
    {
        const char *name;
        std::function<void()> prepare, run;
        bool throws;
    } cases[] = {
        {"transfer to itself", {}, [&] { c.transfers().save(transfer(Cash, Cash, "1")); }, true},
        {"transfer past the balance range", [&] {
             // Leaves room for just 10 units on Bank, while 100 yuan is 1000000 units, so
             // crediting the transfer would overflow the balance. The direct update records no op,
             // which keeps the final count valid.
             c.db().run(QStringLiteral("UPDATE SAccount SET AMoney = ? WHERE AName = ?"),
                        std::numeric_limits<qint64>::max() - 10, Bank);
         },
         [&] { c.transfers().save(transfer(Cash, Bank, "100")); }, true},
        {"modify of a transfer gone", {}, [&] { c.transfers().modify(t1 + 99, transfer(Cash, Bank, "1")); }, true},
        {"modify without an amount", {}, [&] { c.transfers().modify(t1, transfer(Cash, Bank, "")); }, true},
        {"delete of a transfer gone", {}, [&] { c.transfers().remove(t1 + 99); }, false},
        {"listed delete with nothing listed", {}, [&] { c.transfers().removeAll(EntryFilter::history()); }, false},
        {"listed delete reaching a return's entry",
         [&] {
             // Puts in an income entry marked with the remark of an investment return's profit.
             // The unfiltered delete reaches it along with the opening incomes and must be refused
             // as a whole, leaving those in place too.
             c.db().run(QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) "
                                       "VALUES (?, '2025-03-02', '理财', 5, ?, '爸爸', ?)"),
                        Book, Cash, ReturnEntry::Profit);
         },
         [&] { c.income().removeAll({}); }, true},
        {"log edit of a row gone", {}, [&] { c.log().edit(cashLog + 99, {"2025-03-05", "x", "", "1", "0", Cash, "爸爸"}); }, true},
        {"log edit of no number", {}, [&] { c.log().edit(cashLog, {"2025-03-05", "x", "", "1.2.3", "0", Cash, "爸爸"}); }, true},
        {"log delete of a row gone", {}, [&] { c.log().removeRow(cashLog + 99); }, false},
        {"log listed delete with nothing listed", {}, [&] { c.log().removeAll(onAccount(QStringLiteral("无"))); }, false},
        {"recompute without an account", {}, [&] { c.log().recompute({}, false, {}, ""); }, true},
        {"recompute of an account with no rows", {}, [&] { c.log().recompute({}, false, {}, "无"); }, false},
    };
    for (const auto &k : cases) {
        if (k.prepare)
            k.prepare();
        // Taken after prepare, so the comparison covers just what the call itself did.
        const QString before = c.everything();
        if (k.throws)
            EXPECT_ANY_THROW(k.run()) << k.name;
        else
            EXPECT_NO_THROW(k.run()) << k.name;
        EXPECT_EQ(c.everything(), before) << k.name;
    }
    // Genesis takes sequence number 1 and the transfer 2; an op recorded by any of the cases would
    // push the last number higher.
    EXPECT_EQ(c.ops().back().id.seq, 2u) << "genesis and the one transfer only";
}

// Another computer deleted one of the listed rows meanwhile: the listed delete takes out the rest. It
// changed one: that delete is skipped whole and the change stands. Both computers end with one book.
TEST(SyncEntriesOps, AListedDeletePassesOverARowGoneAndYieldsToARowChanged)
{
    Computer origin('a'), other('b');
    origin.start();
    const QList<qint64> rows = {origin.transfers().save(transfer(Cash, Bank, "1")),
                                origin.transfers().save(transfer(Cash, Bank, "2")),
                                origin.transfers().save(transfer(Cash, Bank, "3"))};
    other.join(origin);
    // These are origin's local ids used on the other computer. That works because its copy was
    // built from the same genesis by the same ops, so the transfers received the same ids.
    other.transfers().remove(rows[0]);
    other.transfers().modify(rows[2], transfer(Cash, Bank, "30"));
    origin.wall += 60000; // the deletes sort after the other computer's changes
    // Two separate calls make two ops, so each gets its own outcome: the first meets a row that is
    // gone, the second a row that was changed.
    origin.transfers().removeRows({rows[0], rows[1]});
    origin.transfers().removeRows({rows[2]});

    // After this merge the other computer holds both sets of ops, so the next line also hands
    // origin ops it already has. Origin must place the other's changes before its own two deletes.
    SyncMerge::merge(other.dm(), origin.ops());
    SyncMerge::merge(origin.dm(), other.ops());
    for (Computer *c : {&origin, &other}) {
        const auto journal = c->ops();
        EXPECT_EQ(c->state(journal[journal.size() - 2]), QStringLiteral("applied"));
        EXPECT_EQ(c->state(journal.back()), QStringLiteral("skipped"));
        // Row 0 was deleted on the other computer and row 1 by origin's first delete. Row 2
        // survives with the changed amount of 30 yuan instead of 3.
        EXPECT_EQ(c->id("SELECT count(*) FROM ChangeT"), 1);
        EXPECT_EQ(c->id("SELECT CMoney FROM ChangeT"), Money::fromYuan(30).units());
        EXPECT_EQ(c->replayed(), "");
    }
    EXPECT_EQ(origin.differenceFrom(other), "");
}
