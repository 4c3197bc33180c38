#include "core/Database.h"
#include "core/DbError.h"
#include "core/Schema.h"
#include "tests/support/TestFolder.h"

#include <QFile>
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
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
}

TEST(Database, HoldsEveryTableAndColumnAndTheAccountKinds)
{
    TestFolder folder;
    Database &db = folder.db();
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
    EXPECT_EQ(kinds, (QStringList{"现金", "银行卡", "电子账户", "信用卡", "其它"}));
}

TEST(Database, TransactionRollsBackWhenLeftWithoutCommitAndIdsNeverComeBack)
{
    TestFolder folder;
    Database &db = folder.db();
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('a', 'b')"));
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('c', 'b')"));
    db.run(QStringLiteral("DELETE FROM InD WHERE IName = 'c'"));
    db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('d', 'b')"));
    EXPECT_EQ(db.lastInsertId(), 3);

    try {
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO InD (IName, BName) VALUES ('e', 'b')"));
        {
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
    for (const QString name : {QStringLiteral("O'Brien家"), QStringLiteral("100%账簿"), QStringLiteral("a_b")}) {
        folder.addBook(name);
        EXPECT_EQ(folder.db().scalarText(QStringLiteral("SELECT BName FROM SBook WHERE BName = ?"), name), name);
    }
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM SBook")), 3);
}

TEST(Database, CreateRefusesAnExistingFile)
{
    TestFolder folder;
    Database db;
    EXPECT_THROW(db.create(folder.folder().databasePath(), test::dbPassword()), DbError);
}

TEST(Database, RunningTotalsFollowEveryWriteIncludingBookRenames)
{
    TestFolder folder;
    Database &db = folder.db();
    const auto scanned = [&](const QString &book) {
        return std::pair(db.scalarInt("SELECT count(*) FROM InTable WHERE BName = ?", book).value_or(0),
                         db.scalarInt("SELECT coalesce(sum(IMoney), 0) FROM InTable WHERE BName = ?", book).value_or(0));
    };
    for (int i = 1; i <= 20; ++i)
        db.run("INSERT INTO InTable (BName, IMoney) VALUES (?, ?)", i % 3 ? QStringLiteral("甲") : QStringLiteral("乙"),
               Money::fromYuan(i));
    db.run("UPDATE InTable SET IMoney = IMoney * 2 WHERE ID % 2 = 0");
    db.run("DELETE FROM InTable WHERE ID % 5 = 0");
    db.run("UPDATE InTable SET BName = '丙' WHERE BName = '乙'");
    db.run("UPDATE InTable SET Remark = 'x'"); // other columns leave the totals alone
    for (const QString book : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")})
        EXPECT_EQ(Schema::bookTotals(db, book, "InTable"), scanned(book)) << book.toStdString();
    EXPECT_EQ(Schema::bookTotals(db, "丙", "InTable").first, 5);
}
