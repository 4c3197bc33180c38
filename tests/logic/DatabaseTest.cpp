/*
 * Checks the storage layer from the outside: encryption, the schema, transactions, running totals,
 * exact money columns, and upgrades of older books. Tests work on a database file provided by
 * TestFolder, or build an older one by hand and let folder.db() upgrade it on opening. Results are
 * read back by SQL and compared with Schema::bookTotals, with a freshly created database, or with
 * what a second connection or the sqlcipher shell sees. Connections to the same file are opened
 * and closed in a deliberate order, since locks and upgrades depend on it.
 */
#include "core/Database.h"
#include "core/DbError.h"
#include "core/Schema.h"
#include "core/ValidationError.h"
#include "tests/support/OwnerOnly.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;

namespace {

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList names;
    Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (st.next())
        names << st.text(1);
    return names;
}

} // namespace

TEST(Database, OpensOnlyWithTheDatabasePassword)
{
    TestFolder folder;
    const QString path = folder.folder().databasePath();
    Database wrong;
    // SQLCipher does not object to a wrong key when it is set; the failure shows at the first
    // read. For this to throw, open must read from the file before it returns, and it must also
    // leave the object closed.
    EXPECT_THROW(wrong.open(path, QStringLiteral("not-the-password")), DbError);
    EXPECT_FALSE(wrong.isOpen());
    Database right;
    ASSERT_NO_THROW(right.open(path, test::dbPassword()));
    EXPECT_EQ(right.userVersion(), Schema::Version);

    // The file is encrypted: no plain SQLite header, and no readable text.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    // SQLite stores the text of each CREATE statement inside the file, so an unencrypted database
    // would contain these words.
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
}

TEST(Database, HoldsEveryTableAndColumnAndTheAccountKinds)
{
    TestFolder folder;
    Database &db = folder.db();
    // Only the presence of these columns is checked. A column added to the schema passes
    // unnoticed, while a renamed or dropped one fails with its table and name.
    const QMap<QString, QStringList> expected = {
        {"SBook", {"ID", "BName", "BPass", "BDate", "Remark", "thePX", "theJZPX"}},
        {"SFamily", {"ID", "FName", "BName", "thePY", "theGX", "BirDate", "Remark"}},
        {"SAccount", {"ID", "AName", "BName", "thePY", "theState", "theCount", "Remark", "AMoney", "theType", "FName"}},
        {"SAType", {"theName"}},
        {"InD", {"ID", "IName", "BName", "thePY", "Remark", "theState", "theCount"}},
        {"OutD", {"ID", "OName", "BName", "thePY", "Remark", "theState", "theCount"}},
        {"TD", {"ID", "TName", "BName", "thePY", "Remark", "theState", "theCount"}},
        {"PD", {"ID", "PName", "BName", "thePY", "Remark", "theState", "theCount"}},
        {"InTable", {"ID", "BName", "IDate", "IName", "IMoney", "AName", "FName", "Remark"}},
        {"OutTable", {"ID", "BName", "ODate", "OName", "OMoney", "AName", "FName", "Remark"}},
        {"ChangeT", {"ID", "BName", "CDate", "CMoney", "OldN", "NewN", "FName", "Remark"}},
        {"Borrow", {"ID", "BName", "BDate", "BPro", "BMoney", "RMoney", "AName", "FName", "Remark"}},
        {"Debt", {"ID", "BName", "DDate", "DPro", "DMoney", "RMoney", "AName", "FName", "Remark"}},
        {"BorrowR", {"ID", "BID", "RDate", "RMoney", "AName", "FName", "Remark", "BName"}},
        {"DebtR", {"ID", "DID", "RDate", "RMoney", "AName", "FName", "Remark", "BName"}},
        {"TTable", {"ID", "BName", "TDate", "TName", "TMoney", "RMoney", "AName", "FName", "Remark"}},
        {"TTableR", {"ID", "TID", "RDate", "RMoney", "SMoney", "AName", "FName", "Remark", "BName"}},
        {"BList", {"ID", "BID", "theDate", "theMoney", "AName", "FName", "Remark", "BName"}},
        {"DList", {"ID", "DID", "theDate", "theMoney", "AName", "FName", "Remark", "BName"}},
        {"TList", {"ID", "TID", "theDate", "theMoney", "AName", "FName", "Remark", "BName"}},
        {"UList", {"ID", "theDate", "theType", "Remark", "theIn", "theOut", "AName", "AMoney", "FName", "BName",
                   "theT", "theID", "theE"}},
        {"UPlan", {"ID", "BName", "PType", "PDate", "PName", "PMoney", "AName", "FName", "PState", "Remark"}},
        {"UWarn", {"ID", "BName", "theType", "FName", "WMoney", "Remark", "theState"}},
        {"SMRX", {"BName", "BPass", "BPassKG", "FName", "AName", "IName", "OName", "TName", "PName", "D_I", "D_O",
                  "D_C", "D_B", "D_D", "D_T", "TX_M", "TX_T"}},
        {"SMRB", {"BName"}},
        {"SZTable", {"ID", "theDate", "theSM", "theSC", "theZM", "theZC", "theJY", "theBC"}},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList actual = columnsOf(db, it.key());
        for (const QString &column : it.value())
            EXPECT_TRUE(actual.contains(column)) << it.key().toStdString() << "." << column.toStdString();
    }
    QStringList kinds;
    Statement st = db.prepare(QStringLiteral("SELECT theName FROM SAType"));
    while (st.next())
        kinds << st.text(0);
    // Unlike the columns, the kinds must match exactly, in number, spelling and order.
    EXPECT_EQ(kinds, (QStringList{"现金", "银行卡", "电子账户", "信用卡", "其它"}));
}

TEST(Database, TransactionRollsBackWhenLeftWithoutCommitAndIdsNeverComeBack)
{
    TestFolder folder;
    Database &db = folder.db();
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('a', 'b')"));
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('c', 'b')"));
    // The newest row is deleted on purpose. A plain SQLite rowid would be handed out again, giving
    // 2 to the next row; IDs that are never reused give it 3.
    db.run(QStringLiteral("DELETE FROM InD WHERE IName = 'c'"));
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('d', 'b')"));
    EXPECT_EQ(db.lastInsertId(), 3);

    try {
        // Left by the exception without a commit, so its destructor runs before the handler and
        // must undo both the insert and the inner update.
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('e', 'b')"));
        {
            // A nested transaction's commit must not make anything permanent by itself. If it did,
            // theCount would stay 9 after the outer rollback and the sum below would be 18 or more
            // instead of 0.
            Transaction inner(db);
            db.run(QStringLiteral("UPDATE InD SET theCount = 9"));
            inner.commit();
        }
        throw DbError("injected");
    } catch (const DbError &) {
    }
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT count(*) FROM InD")), 2);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT sum(theCount) FROM InD")), 0);
    EXPECT_THROW(db.run(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)")), DbError);
}

TEST(Database, BookNamesWithQuotesAndPercentAreStoredAndFoundUnchanged)
{
    TestFolder folder;
    // A quote would end an SQL literal, and % and _ are wildcards in LIKE. Each name must come
    // back exactly as given, which holds when it is bound as a value and compared with =.
    for (const QString &name : {QStringLiteral("O'Brien家"), QStringLiteral("100%账簿"), QStringLiteral("a_b")}) {
        folder.addBook(name);
        EXPECT_EQ(folder.db().scalarText(QStringLiteral("SELECT BName FROM SBook WHERE BName = ?"), name), name);
    }
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM SBook")), 3);
}

TEST(Database, CreateRefusesAnExistingFile)
{
    TestFolder folder;
    Database db;
    // TestFolder has already made this file. Creating over it would destroy a book, so create has
    // to throw instead.
    EXPECT_THROW(db.create(folder.folder().databasePath(), test::dbPassword()), DbError);
}

TEST(Database, RunningTotalsFollowEveryWriteIncludingBookRenames)
{
    // UList has two money columns and so keeps two totals: the key UList follows theIn, and
    // UList.theOut follows theOut. Both count all the rows of the book, including those whose
    // amount is 0.
    const struct
    {
        const char *table, *money, *key;
    } cases[] = {{"InTable", "IMoney", "InTable"}, {"UList", "theIn", "UList"}, {"UList", "theOut", "UList.theOut"}};
    TestFolder folder;
    Database &db = folder.db();
    for (int i = 1; i <= 20; ++i) {
        // Multiples of 3 go to 乙, which gives it the six rows 3, 6, 9, 12, 15 and 18. Both tables
        // start empty, so each ID equals i, and the conditions on ID below rely on that.
        const QString book = i % 3 ? QStringLiteral("甲") : QStringLiteral("乙");
        db.run("INSERT INTO InTable (BName, IMoney) VALUES (?, ?)", book, Money::fromYuan(i));
        db.run("INSERT INTO UList (BName, theIn, theOut) VALUES (?, ?, ?)", book, Money::fromYuan(i), Money::fromYuan(i % 4));
    }
    for (const char *table : {"InTable", "UList"}) {
        const QString t = QLatin1String(table);
        // The space in "% 2 = 0" matters: without it QString::arg would read %2 as a placeholder
        // and put the column name there.
        db.run(QString("UPDATE %1 SET %2 = %2 * 2 WHERE ID % 2 = 0").arg(t, t == "InTable" ? "IMoney" : "theIn"));
        if (t == "UList")
            db.run("UPDATE UList SET theOut = theOut + 70000 WHERE ID % 3 = 0");
        db.run(QString("DELETE FROM %1 WHERE ID % 5 = 0").arg(t));
        // Renaming must take the count and sum from 乙 and give them to 丙. For InTable, rows 3, 6,
        // 9, 12 and 18 move with 3 + 12 + 9 + 24 + 36 = 84 yuan, the even ones having been doubled
        // above.
        db.run(QString("UPDATE %1 SET BName = '丙' WHERE BName = '乙'").arg(t));
        db.run(QString("UPDATE %1 SET Remark = 'x'").arg(t)); // other columns leave the totals alone
    }
    for (const auto &c : cases) {
        for (const QString &book : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}) {
            // The reference is a full scan of the table, independent of the stored totals. After
            // the rename 乙 has no rows left, and bookTotals must then report zero for both count
            // and sum.
            const std::pair scanned{
                db.scalarInt(QString("SELECT count(*) FROM %1 WHERE BName = ?").arg(c.table), book).value_or(0),
                db.scalarInt(QString("SELECT coalesce(sum(%1), 0) FROM %2 WHERE BName = ?").arg(c.money, c.table), book)
                    .value_or(0)};
            EXPECT_EQ(Schema::bookTotals(db, book, c.key), scanned) << c.key << ' ' << book.toStdString();
        }
        // A fixed number guards against both sides being wrong alike: of the six rows of 乙, ID 15
        // was deleted, which leaves five.
        EXPECT_EQ(Schema::bookTotals(db, "丙", c.key).first, 5) << c.key;
    }
}

namespace {

// Sets an environment variable for the life of the object.
struct ScopedEnv
{
    ScopedEnv(const char *name, const QByteArray &value) : name(name) { qputenv(name, value); }
    // The variable is removed rather than set back to an earlier value, so use this only for
    // variables that are otherwise unset.
    ~ScopedEnv() { qunsetenv(name); }
    // Holds the caller's pointer, not a copy, so the name must outlive the object; a string
    // literal does.
    const char *name;
};

// Every money column of the schema, as table and column.
QList<std::pair<QString, QString>> moneyColumns()
{
    QList<std::pair<QString, QString>> result;
    // Money columns are recognised by exact_ in their declared type, the start of the name of
    // their check. A new money column is covered by the tests once it is declared that way, and is
    // skipped without notice if it is not.
    for (const Schema::Table &table : Schema::tables())
        for (const Schema::Column &column : table.columns)
            if (QLatin1String(column.type).contains(QLatin1String("exact_")))
                result.append({QLatin1String(table.name), QLatin1String(column.name)});
    return result;
}

// The schema as sqlite_master holds it: every table, index and trigger with its SQL.
QStringList schemaText(Database &db)
{
    QStringList rows;
    // Indexes that SQLite makes by itself have a NULL sql, which would turn the whole joined line
    // into NULL without coalesce. Sorting by type and name makes the result independent of the
    // order in which objects were created.
    Statement st = db.prepare(QStringLiteral(
        "SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY type, name"));
    while (st.next())
        rows << st.text(0);
    return rows;
}

} // namespace

TEST(Database, ABookHeldByAnotherConnectionIsWaitedForAndReportedInTheSystemsWords)
{
    TestFolder folder;
    Database holder;
    holder.open(folder.folder().databasePath(), test::dbPassword());
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE")); // not even readers get in
    {
        // Shortens the wait for the lock, so the expected failure comes quickly. It has to be set
        // before the other connection opens.
        const ScopedEnv wait("ORVALO_BUSY_WAIT_MS", "50");
        Database other;
        // Written as try and catch because the wording matters as well as the type: the user
        // should read BusyMessage.
        try {
            other.open(folder.folder().databasePath(), test::dbPassword());
            ADD_FAILURE() << "opened a book another connection holds exclusively";
        } catch (const DbError &e) {
            EXPECT_STREQ(e.what(), BusyMessage);
        }
    }
    // Ending the transaction releases the lock, and the same file must then open normally, which
    // shows that the failed attempt left nothing behind that blocks it.
    holder.exec(QStringLiteral("COMMIT"));
    Database other;
    EXPECT_NO_THROW(other.open(folder.folder().databasePath(), test::dbPassword()));
}

TEST(Database, EveryMoneyColumnRefusesValuesThatAreNotExactIntegers)
{
    TestFolder folder;
    Database &db = folder.db();
    const auto columns = moneyColumns();
    // Guards against an empty loop: if the marker in the column types changed, moneyColumns would
    // find nothing and the test would pass without checking a column.
    ASSERT_GE(columns.size(), 25);
    for (const auto &[table, column] : columns) {
        const std::string where = (table + QLatin1Char('.') + column).toStdString();
        // The refusal must arrive as ValidationError, not as a general DbError.
        EXPECT_THROW(db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (0.5)").arg(table, column)), ValidationError)
            << where;
        // A sum past the 64-bit range becomes a floating-point value and is refused as out of range.
        db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (9223372036854775807)").arg(table, column));
        // The aggregates have no rowid; the row written here is the one with no entry table.
        const bool keyed = std::any_of(Schema::tables().begin(), Schema::tables().end(),
                                       [&](const Schema::Table &t) { return t.key && table == QLatin1String(t.name); });
        // For tables with a rowid, lastInsertId names the row just written, so no other insert may
        // come between. Tables with a key of their own are found by theTable instead.
        const QString row = keyed ? QStringLiteral("theTable = ''") : QStringLiteral("rowid = %1").arg(db.lastInsertId());
        try {
            db.run(QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3").arg(table, column, row));
            ADD_FAILURE() << where << " left the exact range";
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.message, Money::outOfRangeMessage()) << where;
        }
        // The refused update must leave the row as it was. Including typeof in the text catches a
        // value that looks right but is stored as a floating-point number.
        EXPECT_EQ(db.scalarText(QStringLiteral("SELECT typeof(%2) || %2 FROM %1 WHERE %3").arg(table, column, row)),
                  QStringLiteral("integer9223372036854775807"))
            << where;
    }
}

TEST(Database, AVersion1BookIsKeptThenUpgradedToTheSchemaOfANewBook)
{
    // With false the folder comes without a database, so the test can put an old one in its place
    // before folder.db() is first called.
    TestFolder folder(false);
    QDir().mkpath(folder.path("Data"));
    const QString path = folder.folder().databasePath();
    test::createVersion1Database(path);
    {
        // Lives in its own block so that this connection is closed before the upgrade opens the
        // file.
        Database v1;
        v1.open(path, test::dbPassword());
        for (int i = 1; i <= 3; ++i)
            v1.run("INSERT INTO InTable (BName, IDate, IMoney, Remark) VALUES ('家', '2024-02-10', ?, 'r')",
                   Money::fromYuan(i));
        v1.run("DELETE FROM InTable WHERE ID = 3"); // its ID must not come back
        // Two entries for 家, one in and one out, and one for 别家, so totals mixed up between books
        // or between the two amounts would give different numbers.
        v1.run("INSERT INTO UList (BName, theIn, theOut) VALUES ('家', ?, 0), ('家', 0, ?), ('别家', ?, 0)",
               Money::fromYuan(5), Money::fromYuan(2), Money::fromYuan(9));
        v1.run("INSERT INTO SAccount (AName, BName, AMoney) VALUES ('卡', '家', ?)", Money::fromYuan(3));
        // The totals row is written by hand to match the two remaining entries, 1 + 2 = 3 yuan.
        // The upgrade must carry it over and not count those entries a second time.
        v1.run("INSERT INTO UTotals (theBook, theTable, theCount, theSum) VALUES ('家', 'InTable', 2, ?)",
               Money::fromYuan(3));
        v1.run("INSERT INTO SAccount (AName, BName, AMoney) VALUES ('旧', '家', 0.5)"); // slips past in version 1
        // Removed again so that the upgrade meets only exact amounts; the point was that version 1
        // accepted the value.
        v1.run("DELETE FROM SAccount WHERE AName = '旧'");
    }

    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    EXPECT_EQ(Schema::shapeProblem(db), QString());
    // The entries keep their IDs, amounts and remarks. The figures also show the stored unit: one
    // yuan is 10000.
    EXPECT_EQ(db.scalarText("SELECT group_concat(ID || ':' || IMoney || Remark) FROM InTable"),
              QStringLiteral("1:10000r,2:20000r"));
    db.run("INSERT INTO InTable (BName, IMoney) VALUES ('家', ?)", Money::fromYuan(4));
    EXPECT_EQ(db.lastInsertId(), 4);
    // Two entries with 3 yuan were carried over, and the new one adds 4, giving three entries and
    // 7 yuan. This shows that the totals go on being kept after the upgrade.
    EXPECT_EQ(Schema::bookTotals(db, "家", "InTable"), std::pair(qint64(3), Money::fromYuan(7).units()));
    // The log's totals count the rows that were there before the upgrade.
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList"), std::pair(qint64(2), Money::fromYuan(5).units()));
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList.theOut"), std::pair(qint64(2), Money::fromYuan(2).units()));
    EXPECT_EQ(Schema::bookTotals(db, "别家", "UList"), std::pair(qint64(1), Money::fromYuan(9).units()));
    // Needs the account 卡 inserted earlier: an UPDATE that touches no rows would not trip the
    // check, and nothing would be thrown.
    EXPECT_THROW(db.run("UPDATE SAccount SET AMoney = 0.5"), ValidationError);

    TestFolder fresh;
    // Compares the SQL text itself, so the upgrade has to create each object with the same wording
    // as a new book, spacing included.
    EXPECT_EQ(schemaText(db).join('\n').toStdString(), schemaText(fresh.db()).join('\n').toStdString());

    // The file as it was before the upgrade is kept.
    const QStringList kept = QDir(folder.folder().backupFolder()).entryList({"*-db.hbq"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    Database copy;
    // The kept file is an ordinary database under the same password. It still says version 1 and
    // holds two entries, because it was taken before the fourth was added.
    copy.open(QDir(folder.folder().backupFolder()).filePath(kept.first()), test::dbPassword());
    EXPECT_EQ(copy.userVersion(), 1);
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InTable"), 2);
}

TEST(Database, AVersion2BookGainsTheLogsRunningTotals)
{
    TestFolder folder(false);
    QDir().mkpath(folder.path("Data"));
    const QString path = folder.folder().databasePath();
    {
        Database v2;
        // A version 2 book is made by creating a current one and taking away what came later. When
        // the schema gains another object, drop it here as well, or the file will no longer
        // resemble version 2.
        v2.create(path, test::dbPassword());
        // As the previous release left it: no log totals, no triggers keeping them.
        for (const char *name : {"UList_Add", "UList_Remove", "UList_Change", "UList_theOut_Add", "UList_theOut_Remove",
                                 "UList_theOut_Change"})
            v2.exec(QString("DROP TRIGGER %1").arg(name));
        v2.exec("DROP INDEX UList_Book");
        for (const char *table : {"SBillAccount", "SBillRule", "UBill"})
            v2.exec(QString("DROP TABLE %1").arg(table));
        v2.run("INSERT INTO UList (BName, theIn, theOut) VALUES ('家', ?, 0), ('家', 0, ?)", Money::fromYuan(5),
               Money::fromYuan(2));
        // Confirms that the triggers are really gone. If one were left, the totals would already
        // exist and the upgrade would not have to build them.
        EXPECT_EQ(v2.scalarInt("SELECT count(*) FROM UTotals"), 0);
        v2.exec("PRAGMA user_version = 2");
    }
    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList"), std::pair(qint64(2), Money::fromYuan(5).units()));
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList.theOut"), std::pair(qint64(2), Money::fromYuan(2).units()));
    // Removes the one entry with money going out. The other stays with theOut at 0, so the total
    // becomes one entry with sum 0, which proves that the new triggers also follow deletions.
    db.run("DELETE FROM UList WHERE theOut > 0");
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList.theOut"), std::pair(qint64(1), qint64(0)));
    TestFolder fresh;
    EXPECT_EQ(schemaText(db).join('\n').toStdString(), schemaText(fresh.db()).join('\n').toStdString());
    EXPECT_EQ(QDir(folder.folder().backupFolder()).entryList({"*-db.hbq"}, QDir::Files).size(), 1);
}

TEST(Database, ABookOfANewerVersionIsNotOpened)
{
    TestFolder folder;
    // Only the version number is raised and the tables stay valid, so a refusal can come from
    // nothing but the version check.
    folder.db().exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::Version + 1));
    RunTimeValues values;
    // A separate TfrmDM is used because the one in folder already has the book open. After the
    // refusal its database must be closed, not left half open.
    TfrmDM dm(values);
    EXPECT_THROW(dm.openDatabase(folder.folder().databasePath()), DbError);
    EXPECT_FALSE(dm.db().isOpen());
}

TEST(Database, TheBookFileIsPrivateAndPlainSqlForTheStandardShell)
{
    TestFolder folder;
    const QString path = folder.folder().databasePath();
    EXPECT_EQ(test::othersWithAccess(path), QString());

    // Closed first so that the shell is the only one using the file.
    folder.db().close();
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {path});
    ASSERT_TRUE(shell.waitForStarted()) << "the sqlcipher shell is missing (tools/deps.sh installs it)";
    // The shell knows none of the program's own functions, so checks and triggers must be plain
    // SQL to work here. After the refused 0.5 it carries on with the next statement, so the SELECT
    // still runs.
    shell.write(QStringLiteral("PRAGMA key = '%1';\n"
                               "INSERT INTO SAccount (AName, BName, AMoney) VALUES ('卡', '家', 5);\n"
                               "INSERT INTO InTable (BName, IMoney) VALUES ('家', 7);\n"
                               "INSERT INTO InTable (BName, IMoney) VALUES ('家', 0.5);\n"
                               "SELECT count(*) || '/' || sum(theSum) FROM UTotals;\n")
                    .arg(test::dbPassword())
                    .toUtf8());
    // Signals the end of input; without it the shell would go on waiting for statements and the
    // wait below would run out.
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    // One totals row with sum 7: the account adds none, and the refused entry leaves no trace in
    // the sum.
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(), QStringLiteral("1/7"));
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError()).contains(QStringLiteral("exact_IMoney")));
}
