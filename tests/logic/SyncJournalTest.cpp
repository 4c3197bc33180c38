#include "core/Schema.h"
#include "core/SchemaParts.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"
#include "tests/support/TestFolder.h"

#include <QCborArray>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

using namespace orvalo;
using namespace orvalo::sync;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");
const QString Other = QStringLiteral("公司");

DeviceId device()
{
    return *DeviceId::fromBytes(QByteArray("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
}

class SyncJournalTest : public ::testing::Test
{
protected:
    SyncJournalTest()
    {
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        folder.values().wallClock = [this] { return wall; };
        folder.addBook(Book);
        folder.addBook(Other);
    }

    Postings income() { return Postings(folder.dm(), PostingKind::income()); }
    Postings expense() { return Postings(folder.dm(), PostingKind::expense()); }
    qint64 scalar(const QString &sql) { return folder.db().scalarInt(sql).value_or(-1); }

    SyncJournal::BookState enable()
    {
        return SyncJournal::enable(folder.db(), Book, device(), folder.values().wallClock, folder.values().TodayText);
    }

    std::vector<OpRecord> ops() { return SyncJournal::ops(folder.db(), SyncJournal::state(folder.db(), Book)->gid); }

    // The GID of the first row of a table an op created.
    static Gid first(const OpId &op, const char *table)
    {
        return Gid(op, SyncJournal::ordinal(int(replicatedTables().indexOf(QLatin1String(table))), 0));
    }
    // The GID of a name an op created: its place comes from its text.
    static Gid named(const OpId &op, const char *table, const QString &name)
    {
        return Gid(op, SyncJournal::ordinal(int(replicatedTables().indexOf(QLatin1String(table))), SyncJournal::nameSlot(name)));
    }

    Gid gid(const QString &table, qint64 id) { return *SyncJournal::gidOf(folder.db(), table, id); }
    OpId version(const QString &table, qint64 id) { return *SyncJournal::versionOf(folder.db(), table, id); }

    // Every GID of the book's replicated rows, with the table and local ID the map gives it.
    std::map<Gid, std::pair<QString, qint64>> numbered(const QString &book)
    {
        std::map<Gid, std::pair<QString, qint64>> all;
        for (const QString &table : replicatedTables()) {
            Statement st = folder.db().prepare(
                QStringLiteral("SELECT t.GID, t.ID, m.theTable, m.ID FROM %1 t LEFT JOIN SyncIdMap m ON m.theGID = t.GID "
                               "WHERE t.BName = ? AND t.GID IS NOT NULL").arg(table));
            st.bind(1, book);
            while (st.next()) {
                EXPECT_EQ(st.text(2), table);
                EXPECT_EQ(st.integer(3), st.integer(1));
                all[*Gid::fromBytes(st.bytes(0))] = {table, st.integer(1)};
            }
        }
        return all;
    }

    PostingInput posting(const QString &amount, const QString &category = QStringLiteral("工资"))
    {
        return {QStringLiteral("2025-03-01"), category, amount, QStringLiteral("现金"), QStringLiteral("爸爸"),
                QStringLiteral("三月")};
    }

    TestFolder folder;
    qint64 wall = 1741392000000;
};

} // namespace

TEST_F(SyncJournalTest, ABookThatDoesNotSyncRecordsNothing)
{
    const qint64 id = income().save(posting("100"));
    income().modify(id, posting("120"));
    income().remove(id);
    EXPECT_EQ(scalar("SELECT count(*) FROM SyncOp"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM SyncIdMap"), 0);
    for (const QString &table : replicatedTables())
        EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE GID IS NOT NULL OR theVer IS NOT NULL").arg(table)), 0)
            << table.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM UList WHERE theSeq IS NOT NULL"), 0);
}

TEST_F(SyncJournalTest, GenesisNumbersTheBooksRowsInTableAndIdOrder)
{
    // Rows of both books, interleaved, so the other book's rows lie between this one's.
    income().save(posting("100"));
    folder.values().CurrentBook = Other;
    income().save(posting("7"));
    folder.values().CurrentBook = Book;
    expense().save(posting("30", QStringLiteral("菜")));
    income().save(posting("50"));

    const SyncJournal::BookState state = enable();
    EXPECT_EQ(state.lastSeq, 1u);
    EXPECT_EQ(gid("SBook", scalar("SELECT ID FROM SBook WHERE BName = '家'")), state.gid);
    EXPECT_EQ(state.gid, Gid({.device = device(), .seq = 1}, 0));

    const auto rows = numbered(Book);
    qint64 expected = 0;
    for (const QString &table : replicatedTables())
        expected += folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ?").arg(table), Book).value();
    EXPECT_EQ(qint64(rows.size()), expected);
    EXPECT_EQ(scalar("SELECT count(*) FROM SyncIdMap"), expected);
    // Ordinals are the table's place, then the row's place in its table by ID; every row's version
    // is the genesis op.
    std::map<QString, qint64> perTable;
    for (const auto &[g, where] : rows) {
        EXPECT_EQ(g.ordinal(), SyncJournal::ordinal(int(replicatedTables().indexOf(where.first)), perTable[where.first]++));
        EXPECT_EQ(version(where.first, where.second), (OpId{.device = device(), .seq = 1}));
    }
    std::vector<std::pair<int, qint64>> order;
    for (const auto &[g, where] : rows)
        order.emplace_back(replicatedTables().indexOf(where.first), where.second);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The other book stays unnumbered.
    EXPECT_TRUE(numbered(Other).empty());

    // The log's order key sorts as its IDs do.
    Statement st = folder.db().prepare(QStringLiteral("SELECT theSeq FROM UList WHERE BName = ? ORDER BY ID"));
    st.bind(1, Book);
    QByteArray previous;
    int logRows = 0;
    while (st.next()) {
        EXPECT_EQ(st.bytes(0).size(), 24);
        EXPECT_LT(previous, st.bytes(0));
        previous = st.bytes(0);
        ++logRows;
    }
    EXPECT_EQ(logRows, 3);

    const auto journal = ops();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, QStringLiteral("genesis"));
    EXPECT_EQ(journal[0].args.value(QStringLiteral("rows")).toArray().first().toArray(),
              (QCborArray{QStringLiteral("SBook"), 1}));
    EXPECT_THROW(enable(), std::logic_error); // one book of a database syncs
}

TEST_F(SyncJournalTest, PostingsRecordTheirOpsWithGidsVersionsAndBase)
{
    enable();
    wall += 1000;
    const qint64 id = expense().save(posting("25.5", QStringLiteral("菜")));
    const qint64 account = scalar("SELECT ID FROM SAccount WHERE AName = '现金'");
    const OpId saved{.device = device(), .seq = 2};

    // New names, the posting and its log row were minted by the op that made them: names by their
    // text, the others as the first of their table.
    EXPECT_EQ(gid("SFamily", scalar("SELECT ID FROM SFamily WHERE FName = '爸爸'")), named(saved, "SFamily", QStringLiteral("爸爸")));
    EXPECT_EQ(gid("SAccount", account), named(saved, "SAccount", QStringLiteral("现金")));
    EXPECT_EQ(gid("OutD", scalar("SELECT ID FROM OutD WHERE OName = '菜'")), named(saved, "OutD", QStringLiteral("菜")));
    EXPECT_EQ(gid("OutTable", id), first(saved, "OutTable"));
    EXPECT_EQ(gid("UList", scalar("SELECT max(ID) FROM UList")), first(saved, "UList"));
    EXPECT_EQ(version("OutTable", id), saved);

    auto journal = ops();
    ASSERT_EQ(journal.size(), 2u);
    const OpRecord &save = journal[1];
    EXPECT_EQ(save.id, saved);
    EXPECT_EQ(save.kind, QStringLiteral("posting.save"));
    EXPECT_EQ(save.today, QStringLiteral("2025-03-08"));
    EXPECT_EQ(save.deps, (std::map<DeviceId, quint64>{{device(), 1}}));
    EXPECT_EQ(save.args.value(QStringLiteral("amount")).toInteger(), 255000);
    EXPECT_EQ(save.args.value(QStringLiteral("account")).toArray(),
              (QCborArray{QCborValue(named(saved, "SAccount", QStringLiteral("现金")).toBytes()), QStringLiteral("现金")}));
    EXPECT_EQ(save.args.value(QStringLiteral("table")).toString(), QStringLiteral("OutTable"));
    EXPECT_TRUE(save.base.empty());

    // The wall clock goes back a day: the modify still sorts after the save.
    wall -= 86400000;
    expense().modify(id, posting("30", QStringLiteral("菜")));
    const OpId modified{.device = device(), .seq = 3};
    EXPECT_EQ(version("OutTable", id), modified);
    EXPECT_EQ(gid("OutTable", id), first(saved, "OutTable")); // a row keeps its identity
    // A balance move is not an edit of the account.
    EXPECT_EQ(version("SAccount", account), saved);

    expense().remove(id);
    journal = ops();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[2].kind, QStringLiteral("posting.modify"));
    EXPECT_EQ(journal[2].base, (std::map<Gid, OpId>{{first(saved, "OutTable"), saved}}));
    EXPECT_EQ(journal[2].args.value(QStringLiteral("row")).toByteArray(), first(saved, "OutTable").toBytes());
    EXPECT_EQ(journal[3].kind, QStringLiteral("posting.delete"));
    EXPECT_EQ(journal[3].base, (std::map<Gid, OpId>{{first(saved, "OutTable"), modified}}));
    EXPECT_LT(journal[1].hlc, journal[2].hlc);
    EXPECT_LT(journal[2].hlc, journal[3].hlc);

    // The reversal and new rows of the modify and delete sort after the save's in the log.
    Statement st = folder.db().prepare(QStringLiteral("SELECT theSeq, GID FROM UList WHERE BName = ? ORDER BY ID"));
    st.bind(1, Book);
    QByteArray previous;
    std::set<QByteArray> gids;
    while (st.next()) {
        EXPECT_LT(previous, st.bytes(0));
        previous = st.bytes(0);
        gids.insert(st.bytes(1));
    }
    EXPECT_EQ(gids.size(), 4u); // 新增, 恢复 and 修改, 删除: each its own GID
    EXPECT_EQ(SyncJournal::state(folder.db(), Book)->lastSeq, 4u);
}

TEST_F(SyncJournalTest, AnOpIsRecordedOnlyWithTheUseCaseThatCommits)
{
    enable();
    // Refused before anything is written, and refused inside the transaction by the balance's range.
    EXPECT_THROW(income().save(posting("")), ValidationError);
    income().save(posting("0.0001")); // names exist now
    folder.db().run(QStringLiteral("UPDATE SAccount SET AMoney = ? WHERE AName = '现金'"),
                    std::numeric_limits<qint64>::max() - 10);
    EXPECT_ANY_THROW(income().save(posting("100")));
    const auto journal = ops();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal.back().id.seq, 2u);
    EXPECT_EQ(SyncJournal::state(folder.db(), Book)->lastSeq, 2u);
    EXPECT_EQ(scalar("SELECT count(*) FROM SyncIdMap WHERE theTable = 'InTable'"), 1);
    // The next op takes the next seq: none was lost to the failure.
    folder.db().run(QStringLiteral("UPDATE SAccount SET AMoney = 0 WHERE AName = '现金'"));
    income().save(posting("1"));
    EXPECT_EQ(ops().back().id.seq, 3u);
}

TEST(SyncTables, EveryBookTableTravelsOrIsNamedAsStayingHome)
{
    const QStringList replicated = replicatedTables();
    EXPECT_EQ(replicated.first(), QStringLiteral("SBook")); // the book's row opens genesis: its GID is the book's
    for (const QString &table : Schema::bookTables())
        EXPECT_NE(replicated.contains(table), localBookTables().contains(table)) << table.toStdString();
    for (const QString &table : replicated)
        EXPECT_TRUE(Schema::hasColumn(table, QStringLiteral("theVer"))) << table.toStdString();
}

TEST(SyncSchema, ABookFromBeforeSyncGainsUniqueGidsThatRefuseADoubleOrAMalformedId)
{
    TestFolder folder(false);
    const QString path = folder.folder().databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::createVersion1Database(path);
    {
        Database v5;
        v5.open(path, test::dbPassword());
        Schema::upgrade(v5, Schema::parts::SyncVersion - 1);
        v5.exec("INSERT INTO SBook (BName) VALUES ('家')");
        v5.exec("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-01-01', 10), ('家', '2024-01-02', 20)");
        v5.exec("INSERT INTO UList (BName, theIn, theT, theID) VALUES ('家', 10, 'InTable', 1)");
    }
    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM InTable WHERE GID IS NULL"), 2);
    const QByteArray gid = Gid({.device = device(), .seq = 9}, 1).toBytes();
    db.run("UPDATE InTable SET GID = ? WHERE ID = 1", gid);
    EXPECT_ANY_THROW(db.run("UPDATE InTable SET GID = ? WHERE ID = 2", gid)); // one row per GID
    EXPECT_ANY_THROW(db.run("UPDATE InTable SET GID = ? WHERE ID = 2", gid.left(15)));
    EXPECT_ANY_THROW(db.run("UPDATE InTable SET theVer = ? WHERE ID = 2", gid));
    EXPECT_ANY_THROW(db.run("UPDATE UList SET theSeq = 'text'"));
    for (const QString &table : Schema::replicatedTables())
        EXPECT_TRUE(db.scalarInt("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", table + "_GID"))
            << table.toStdString();
}
