/*
 * Exercises Books from creating a book to deleting it, then reads the tables with plain SQL, so
 * that both the refusals and the rows left behind are pinned down. GoogleTest builds a new fixture
 * per test, in which Books works on the data services of a TestFolder. The tests expect
 * createFirstBook and open to set CurrentBook and createBook to leave it alone, and deleteBook
 * refuses the book named there. Rejected input arrives as a ValidationError, which is flattened to
 * "field:message" and compared as exact text, so rewording a message means changing it here too.
 */
#include "core/Books.h"
#include "core/LedgerCheck.h"
#include "core/PasswordHash.h"
#include "core/QuickCode.h"
#include "core/Schema.h"
#include "core/UserSecretBox.h"
#include "core/ValidationError.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;

namespace {

// An empty result means that the operation went through. Other exception types are not caught, so
// they fail the test instead of passing for a refusal.
QString refusal(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ValidationError &e) {
        return e.field + QLatin1Char(':') + e.message;
    }
    return QString();
}

// Binds the book to the single placeholder of the query. A query without a value gives -1, which
// cannot be mistaken for a count of 0.
qint64 count(TestFolder &f, const QString &sql, const QString &book)
{
    return f.db().scalarInt(sql, book).value_or(-1);
}

class BooksTest : public ::testing::Test
{
protected:
    // Must stay above books: members are initialised in declaration order and books takes
    // folder.dm(), and in reverse order the folder outlives it.
    TestFolder folder;
    Books books{folder.dm()};
};

} // namespace

TEST_F(BooksTest, FirstBookGetsTheDefaultListsWithQuickCodesAndItsDefaultItemsRow)
{
    // With no book yet the plain name is proposed; once that name is taken, the proposal below
    // gets the suffix 1.
    EXPECT_EQ(books.proposedName(), QStringLiteral("我家账簿"));
    books.createFirstBook({"我家账簿", "secret", "secret", "描述"}, true, true, true);
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("我家账簿"));
    EXPECT_EQ(books.proposedName(), QStringLiteral("我家账簿1"));
    EXPECT_EQ(count(folder, "SELECT count(*) FROM InD WHERE BName = ?", "我家账簿"), 14);
    EXPECT_EQ(count(folder, "SELECT count(*) FROM OutD WHERE BName = ?", "我家账簿"), 50);
    EXPECT_EQ(count(folder, "SELECT count(*) FROM TD WHERE BName = ?", "我家账簿"), 9);
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(IName || '=' || thePY) FROM InD WHERE IName IN ('工资', '网银')"),
              QStringLiteral("工资=GZ,网银=WY"));
    EXPECT_EQ(folder.db().scalarText("SELECT IName FROM InD ORDER BY ID LIMIT 1"), QStringLiteral("工资"));
    // Reads as thePX 5, theJZPX 3, the date and the description run together. The date is a
    // constant, so this holds only while Books takes 2024-02-10 as the current day.
    EXPECT_EQ(folder.db().scalarText("SELECT thePX || theJZPX || BDate || Remark FROM SBook"),
              QStringLiteral("532024-02-10描述"));
    // Nine columns give nine digits, and only TX_M, the eighth, starts as 1. In SQLite || yields
    // NULL if one operand is NULL, so a column left unset would spoil the whole text.
    EXPECT_EQ(folder.db().scalarText("SELECT BPassKG || D_I || D_O || D_C || D_B || D_D || D_T || TX_M || TX_T FROM SMRX"),
              QStringLiteral("000000010"));
    // The prefix is that of an encoded Argon2id hash; the typed password must not show up in what
    // is stored.
    const QString stored = folder.db().scalarText("SELECT BPass FROM SBook");
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
}

TEST_F(BooksTest, NewBookChecksComeInOrderBeforeAnythingIsWritten)
{
    books.createFirstBook({"家", "", "", ""}, false, false, false);
    // Rows with two faults fix the order of the checks: the first has an empty name and differing
    // passwords and must report the password, the last lacks a source book for two lists and must
    // report expense before contacts.
    const struct
    {
        NewBookRequest request;
        CopyOptions options;
        const char *refusal;
    } cases[] = {
        {{"", "a", "b", ""}, {}, "password:新密码与确认密码不一致！"},
        {{"", "", "", ""}, {}, "name:账簿名称 不能为空！"},
        {{"家", "", "", ""}, {}, "name:账簿名称 重复，请重新录入！"},
        {{"新", "", "", ""}, {.family = {CopyGroup::FromBook, {}}}, "family:请选择 账簿名称！"},
        {{"新", "", "", ""},
         {.expense = {CopyGroup::FromBook, {}}, .contacts = {CopyGroup::FromBook, {}}},
         "expense:请选择 账簿名称！"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(refusal([&] { books.createBook(c.request, c.options); }), QString::fromUtf8(c.refusal));
        // Still the one book from the setup, so a refused request has left no book row behind.
        EXPECT_EQ(books.count(), 1);
    }
}

TEST_F(BooksTest, LaterBooksCopyEachListAsItStandsOrTakeDefaultsOrNothing)
{
    books.createFirstBook({"家", "", "", ""}, true, false, true);
    Database &db = folder.db();
    db.run("INSERT INTO SFamily (FName, BName, thePY, theGX, BirDate, Remark) VALUES ('爸爸', '家', 'BB', '父', '1970-01-02', 'r')");
    // The amount is bound as Money and stored as an integer of ten-thousandths of a yuan: -500
    // yuan reads back below as -5000000.
    db.run("INSERT INTO SAccount (AName, BName, thePY, AMoney, Remark, theState, theCount, theType, FName) "
           "VALUES ('信用卡', '家', 'XYK', ?, 'r', '停用', 4, '信用卡', '爸爸')",
           Money::fromYuan(-500));
    db.run("INSERT INTO PD (PName, BName, thePY, theState, theCount) VALUES ('老王', '家', 'LW', '启用', 2)");
    // Copied and default income lists both have 14 rows, so the row count cannot tell them apart.
    // The 7 can: it reaches the new book only if the row itself was copied.
    db.run("UPDATE InD SET theCount = 7 WHERE IName = '工资'");

    // The positions matter: the first three are InD, OutD and TD, here copied, taken from the
    // defaults and left empty. The last three cover SFamily, SAccount and PD.
    CopyOptions all{{CopyGroup::FromBook, "家"}, {CopyGroup::Defaults, {}}, {CopyGroup::Empty, {}},
                    {CopyGroup::FromBook, "家"}, {CopyGroup::FromBook, "家"}, {CopyGroup::FromBook, "家"}};
    books.createBook({"复制", "", "", ""}, all);
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("家")); // unchanged
    EXPECT_EQ(count(folder, "SELECT count(*) FROM InD WHERE BName = ?", "复制"), 14);
    EXPECT_EQ(count(folder, "SELECT theCount FROM InD WHERE BName = ? AND IName = '工资'", "复制"), 7);
    EXPECT_EQ(count(folder, "SELECT count(*) FROM OutD WHERE BName = ?", "复制"), 50);
    EXPECT_EQ(count(folder, "SELECT count(*) FROM TD WHERE BName = ?", "复制"), 0);
    EXPECT_EQ(db.scalarText("SELECT FName || thePY || theGX || BirDate || Remark FROM SFamily WHERE BName = '复制'"),
              QStringLiteral("爸爸BB父1970-01-02r"));
    // The copy keeps the balance, the disabled state, the use count and the member's name, not
    // just the account's name and type.
    EXPECT_EQ(db.scalarText("SELECT AName || thePY || AMoney || Remark || theState || theCount || theType || FName "
                            "FROM SAccount WHERE BName = '复制'"),
              QStringLiteral("信用卡XYK-5000000r停用4信用卡爸爸"));
    EXPECT_EQ(db.scalarText("SELECT PName || theCount FROM PD WHERE BName = '复制'"), QStringLiteral("老王2"));
    // A later book gets its own default items row as well, whichever lists it copies.
    EXPECT_EQ(count(folder, "SELECT count(*) FROM SMRX WHERE BName = ?", "复制"), 1);

    books.createBook({"空的", "", "", ""}, {{CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}},
                                           {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}});
    for (const char *table : {"InD", "OutD", "TD", "SFamily", "SAccount", "PD"})
        EXPECT_EQ(count(folder, QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ?").arg(table), "空的"), 0);
}

TEST_F(BooksTest, OpeningChecksThePasswordAndSetsTheRunTimeValues)
{
    books.createFirstBook({"家", "pw", "pw", ""}, false, false, false);
    // These values differ from the ones a new book starts with (5 and 3, D_I 0, TX_M 1, TX_T 0),
    // so the checks after open can only pass if it read them from the tables.
    folder.db().run("UPDATE SBook SET thePX = 2, theJZPX = 4");
    folder.db().run("UPDATE SMRX SET FName = '妈妈', D_I = 1, TX_M = 0, TX_T = -1");
    // createFirstBook has already set the current book; clearing it lets the later check show that
    // open sets it.
    folder.values().CurrentBook.clear();

    EXPECT_EQ(refusal([&] { books.open("", "pw", false, false); }),
              QStringLiteral("book:请选择 账簿！如果没有账簿，请退出后新建账簿。"));
    // 21 characters are refused for their length, not as a wrong password, so the length check
    // comes before the comparison.
    EXPECT_EQ(refusal([&] { books.open("家", QString(21, 'x'), false, false); }),
              QStringLiteral("password:密码 长度不能大于20！"));
    // Set on purpose, so that the failed open can be seen to clear it: after a wrong password no
    // book stays current.
    folder.values().CurrentBook = QStringLiteral("家");
    EXPECT_EQ(refusal([&] { books.open("家", "wrong", false, false); }), QStringLiteral("password:密码错误，请重新录入！"));
    EXPECT_TRUE(folder.values().CurrentBook.isEmpty());
    // An unknown book gets the same message as a wrong password, so the answer does not tell
    // whether the book exists.
    EXPECT_EQ(refusal([&] { books.open("没有", "", false, false); }), QStringLiteral("password:密码错误，请重新录入！"));

    books.open("家", "pw", false, false);
    const RunTimeValues &v = folder.values();
    EXPECT_EQ(v.CurrentBook, QStringLiteral("家"));
    EXPECT_EQ(v.ListOrder, QStringLiteral("2"));
    EXPECT_EQ(v.EntryOrder, QStringLiteral("4"));
    EXPECT_EQ(v.DefaultItems.FName, QStringLiteral("妈妈"));
    EXPECT_TRUE(v.DefaultItems.D_I);
    EXPECT_FALSE(v.DefaultItems.TX_M);
    // TX_T was stored as -1, so a flag of -1 has to read as true, just like 1.
    EXPECT_TRUE(v.DefaultItems.TX_T);
    EXPECT_FALSE(books.remembered().has_value());
}

TEST_F(BooksTest, RememberedBookAndPasswordAreSealedAndUnreadableElsewhere)
{
    books.createFirstBook({"家", "秘密", "秘密", ""}, false, false, false);
    // The third argument remembers the book and the fourth its password; the calls further down
    // switch them off one after the other.
    books.open("家", "秘密", true, true);
    const QString stored = folder.db().scalarText("SELECT BPass FROM SMRX WHERE BName = '家'");
    EXPECT_TRUE(UserSecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("秘密"))); // sealed text is base64: never these characters
    auto r = books.remembered();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->book, QStringLiteral("家"));
    EXPECT_EQ(r->password, QStringLiteral("秘密"));

    // A sealed value that does not open here (another machine or user) is simply not filled in.
    folder.db().run("UPDATE SMRX SET BPass = 'sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'");
    // The book is still offered although its password cannot be opened, so a caller has to check
    // the password separately before using it.
    r = books.remembered();
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->password.has_value());

    // Remembering the book without the password must also wipe what an earlier open stored: BPass
    // ends up empty and the BPassKG switch 0.
    books.open("家", "秘密", true, false);
    EXPECT_EQ(folder.db().scalarText("SELECT BPass || '|' || BPassKG FROM SMRX"), QStringLiteral("|0"));
    EXPECT_FALSE(books.remembered()->password.has_value());
    books.open("家", "秘密", false, false);
    EXPECT_FALSE(books.remembered().has_value());
}

TEST_F(BooksTest, ALegacyPlainPasswordOpensOnceAndIsHashedAfterwards)
{
    books.createFirstBook({"旧", "", "", ""}, false, false, false);
    // Puts the book into the state of older data, with the password as plain text both in SBook
    // and, switched on by BPassKG, in SMRX.
    folder.db().run("UPDATE SBook SET BPass = 'plain12'");
    folder.db().run("UPDATE SMRX SET BPass = 'plain12', BPassKG = 1");
    folder.db().run("INSERT INTO SMRB (BName) VALUES ('旧')");
    EXPECT_EQ(books.remembered()->password, QStringLiteral("plain12")); // used once
    // A mere prefix of the stored text must not open the book. This runs before the first
    // successful open, while the comparison is still against plain text.
    EXPECT_EQ(refusal([&] { books.open("旧", "plain1", true, true); }), QStringLiteral("password:密码错误，请重新录入！"));
    books.open("旧", "plain12", true, true);
    EXPECT_TRUE(folder.db().scalarText("SELECT BPass FROM SBook").startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(UserSecretBox::isSealed(folder.db().scalarText("SELECT BPass FROM SMRX")));
    // The same password now has to match the hash written by the previous open, and the empty one
    // must still fail.
    books.open("旧", "plain12", false, false);
    EXPECT_EQ(refusal([&] { books.open("旧", "", false, false); }), QStringLiteral("password:密码错误，请重新录入！"));
}

TEST_F(BooksTest, ChangingThePasswordChecksTheOldOneAndTheConfirmation)
{
    books.createFirstBook({"家", "old", "old", ""}, false, false, false);
    books.open("家", "old", true, true);
    // The confirmation matches here and the old password is right in the next call, so each
    // refusal has a single cause.
    EXPECT_EQ(refusal([&] { books.changePassword("bad", "n", "n"); }), QStringLiteral("old:原密码错误！"));
    EXPECT_EQ(refusal([&] { books.changePassword("old", "n", "m"); }), QStringLiteral("confirm:新密码与确认密码不一致！"));
    books.changePassword("old", "new", "new");
    EXPECT_EQ(refusal([&] { books.open("家", "old", false, false); }), QStringLiteral("password:密码错误，请重新录入！"));
    EXPECT_NO_THROW(books.open("家", "new", false, false));
}

TEST_F(BooksTest, DeleteAndRenameReachEveryTableOfThatBookOnly)
{
    books.createFirstBook({"甲", "", "", ""}, true, false, false);
    // The second call makes 乙 the current book, which leaves 甲 free to be renamed and deleted
    // below.
    books.createFirstBook({"乙", "", "", ""}, true, false, false);
    // Creating a book already wrote its SBook and SMRX rows. A row per book in the remaining
    // tables keeps the loops below from passing on tables that were empty anyway.
    for (const QString &table : Schema::bookTables())
        if (table != QLatin1String("SBook") && table != QLatin1String("SMRX"))
            for (const char *book : {"甲", "乙"})
                folder.db().run(QStringLiteral("INSERT INTO %1 (BName) VALUES (?)").arg(table), QString::fromUtf8(book));
    // A book's sync row holds a whole identity: the journal refuses to write for a damaged one.
    folder.db().run(QStringLiteral("UPDATE SyncBook SET theGID = randomblob(16), theDevice = randomblob(8), "
                                   "theLastSeq = 0, theHlc = 0"));

    EXPECT_EQ(refusal([&] { books.deleteBook("乙"); }), QStringLiteral("book:不能删除当前打开账簿！"));
    EXPECT_EQ(refusal([&] { books.rename("甲", ""); }), QStringLiteral("name:账簿名称 不能为空！"));
    EXPECT_EQ(refusal([&] { books.rename("甲", "甲"); }), QStringLiteral("name:账簿名称 不能和以前一样！"));
    EXPECT_EQ(refusal([&] { books.rename("甲", "乙"); }), QStringLiteral("name:账簿名称 已经存在！"));

    books.rename("甲", "丙");
    for (const QString &table : Schema::bookTables()) {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ?").arg(table);
        EXPECT_EQ(count(folder, sql, "甲"), 0) << table.toStdString();
        // At least 1 rather than exactly 1, because InD also holds the default rows.
        EXPECT_GE(count(folder, sql, "丙"), 1) << table.toStdString();
    }
    books.deleteBook("丙");
    for (const QString &table : Schema::bookTables()) {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ?").arg(table);
        EXPECT_EQ(count(folder, sql, "丙"), 0) << table.toStdString();
        EXPECT_GE(count(folder, sql, "乙"), 1) << table.toStdString();
    }
    // The 14 default rows plus the one inserted above: deleting the other book has not cost this
    // one a single row.
    EXPECT_EQ(count(folder, "SELECT count(*) FROM InD WHERE BName = ?", "乙"), 15);
}

TEST_F(BooksTest, APasswordThatCouldNeverBeTypedIntoTheOpenBoxIsRefusedAtCreationAndChange)
{
    // The longest accepted length and one more, so the limit of 20 is tested on both sides.
    const QString password20(20, QLatin1Char('p')), password21(21, QLatin1Char('p'));
    const QString tooLong = QStringLiteral("密码 长度不能大于20！");
    EXPECT_EQ(refusal([&] { books.createFirstBook({"家", password21, password21, ""}, false, false, false); }),
              QStringLiteral("password:") + tooLong);
    EXPECT_EQ(books.count(), 0);
    books.createFirstBook({"家", password20, password20, ""}, false, false, false);
    EXPECT_EQ(refusal([&] { books.createBook({"二", password21, password21, ""}, {}); }),
              QStringLiteral("password:") + tooLong);
    EXPECT_EQ(books.count(), 1);

    books.open("家", password20, false, false);
    // The refusal names the field "new" here, where creation names "password". The open that
    // follows shows that the old password still holds.
    EXPECT_EQ(refusal([&] { books.changePassword(password20, password21, password21); }), QStringLiteral("new:") + tooLong);
    EXPECT_NO_THROW(books.open("家", password20, false, false));
    // Twenty Chinese characters take 60 bytes in UTF-8, so this passes only if the limit counts
    // characters and not bytes.
    books.changePassword(password20, QString(20, QChar(0x5BC6)), QString(20, QChar(0x5BC6)));
    EXPECT_NO_THROW(books.open("家", QString(20, QChar(0x5BC6)), false, false));
}

TEST_F(BooksTest, BookNamesAndDescriptionsAreHeldToTheirLengths)
{
    books.createFirstBook({"家", "", "", ""}, false, false, false);
    const QString name21(21, QChar(0x8D26)), remark26(26, QLatin1Char('r'));
    // A name made of blanks counts as empty, both on creation and on renaming.
    const struct
    {
        std::function<void()> operation;
        const char *refusal;
    } cases[] = {
        {[&] { books.createBook({name21, "", "", ""}, {}); }, "name:账簿名称 长度不能大于20！"},
        {[&] { books.createBook({"  ", "", "", ""}, {}); }, "name:账簿名称 不能为空！"},
        {[&] { books.createBook({"新", "", "", remark26}, {}); }, "remark:描述 长度不能大于25！"},
        {[&] { books.createFirstBook({name21, "", "", ""}, false, false, false); }, "name:账簿名称 长度不能大于20！"},
        {[&] { books.rename("家", name21); }, "name:账簿名称 长度不能大于20！"},
        {[&] { books.rename("家", " "); }, "name:账簿名称 不能为空！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(c.operation), QString::fromUtf8(c.refusal));
    // Checked after all the cases: none of them added a book or renamed the existing one.
    EXPECT_EQ(books.names(), QStringList{"家"});
    books.createBook({QString(20, QChar(0x8D26)), "", "", QString(25, QLatin1Char('r'))}, {});
    EXPECT_EQ(books.count(), 2);
}

TEST_F(BooksTest, CopiedAccountsEnterTheNewBooksLogSoItPassesTheLedgerCheck)
{
    books.createFirstBook({"家", "", "", ""}, false, false, false);
    Database &db = folder.db();
    const char *accounts[][3] = {{"工资卡", "1000.5", "发工资"}, {"信用卡", "-500", ""}, {"空卡", "0", "x"}};
    // Written straight into SAccount, so the source book has balances but no log rows; the log of
    // the copy has to come from createBook.
    for (const auto &a : accounts)
        db.run("INSERT INTO SAccount (AName, BName, AMoney, Remark, theType, FName) VALUES (?, '家', ?, ?, '现金', '妈妈')",
               QString::fromUtf8(a[0]), *Money::parse(QString::fromUtf8(a[1])), QString::fromUtf8(a[2]));

    books.createBook({"新", "", "", ""}, {.accounts = {CopyGroup::FromBook, "家"}});
    EXPECT_TRUE(LedgerCheck::run(db, "新").ok());
    QStringList log;
    // l.theID = a.ID yields 1 when the log row points at the account of the new book, not at the
    // one it was copied from.
    Statement st = db.prepare("SELECT l.theDate, l.theType, l.Remark, l.theIn, l.theOut, l.AName, l.AMoney, l.FName, "
                              "l.theT, l.theID = a.ID, l.theE FROM UList l JOIN SAccount a "
                              "ON a.BName = l.BName AND a.AName = l.AName WHERE l.BName = '新' ORDER BY l.ID");
    while (st.next())
        log << QStringList{st.text(0), st.text(1), st.text(2), st.money(3).toPlain(), st.money(4).toPlain(), st.text(5),
                           st.money(6).toPlain(), st.text(7), st.text(8), st.text(9), st.text(10)}
                   .join('|');
    // Two rows for three accounts: 空卡 has a balance of 0 and gets no opening row. A negative
    // balance is logged as a negative theIn, with theOut left at 0.
    EXPECT_EQ(log, (QStringList{"2024-02-10|开户|发工资|1000.50|0.00|工资卡|1000.50|妈妈|SAccount|1|新增",
                                "2024-02-10|开户||-500.00|0.00|信用卡|-500.00|妈妈|SAccount|1|新增"}));
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM UList WHERE BName = '家'"), 0); // the source book is untouched
}
