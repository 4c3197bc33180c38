/*
 * Exercises the data services of TfrmDM, and the helpers matchingNames and namesCodedAs built on
 * them, against a real database. Rows go in through raw SQL or the services themselves; a service
 * is then called, and its result or the table behind it is read back. Two settings in
 * folder.values() steer the outcome: CurrentBook decides whose rows a service sees, and ListOrder
 * how its lists are sorted. Tests change both between calls, and rows placed in the book 别家 show
 * up as wrong results if a service forgets to filter by book.
 */
#include "core/DbError.h"
#include "core/NameMatches.h"
#include "core/QuickCode.h"
#include "tests/support/TestFolder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;

namespace {

// GoogleTest builds a new fixture object for each test, so rows, IDs and settings from one test do
// not reach the next. That is why tests can count on the first category having ID 1.
class DataServices : public ::testing::Test
{
protected:
    // Both books are registered here, so a test can move to the other one just by assigning
    // CurrentBook. 家 is added first, and the shared list of books is later expected in that same
    // order.
    void SetUp() override
    {
        folder.values().CurrentBook = QStringLiteral("家");
        for (const char *book : {"家", "别家"})
            folder.addBook(QString::fromUtf8(book));
    }

    // Writes the row directly, so a balance can be set up without relying on the services under
    // test. The parameters run book then name, while the statement wants AName first; keep the
    // swap in the bound values.
    void addAccount(const QString &book, const QString &name, qint64 yuan)
    {
        folder.db().run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) "
                                       "VALUES (?, ?, '启用', ?, '现金')"),
                        name, book, Money::fromYuan(yuan));
    }

    // The quick code is taken as given and not derived from the name, which lets a test pair a
    // name with a code of its choosing. State and use count are free too, so disabled or much used
    // rows need no service calls.
    void addCategory(const QString &book, const QString &name, const QString &py, int count,
                     const QString &state = QStringLiteral("启用"))
    {
        folder.db().run(QStringLiteral("INSERT INTO InD (IName, BName, thePY, theState, theCount) VALUES (?, ?, ?, ?, ?)"),
                        name, book, py, state, count);
    }

    // Must stay declared before dm: members are initialised in declaration order, and dm is bound
    // to an object obtained from folder.
    TestFolder folder;
    TfrmDM &dm = folder.dm();
};

} // namespace

TEST_F(DataServices, BalanceMovesAndTheLogCarriesTheBalanceAfterTheMove)
{
    // Two accounts share the name 现金, one in each book, so a balance update that matched on the
    // name alone would also change the 7 yuan of 别家.
    addAccount(QStringLiteral("家"), QStringLiteral("现金"), 50);
    addAccount(QStringLiteral("别家"), QStringLiteral("现金"), 7);
    // The balance has to move before the log entry is written. List_Add is not handed a balance or
    // a book; it fills in both, so the entry shows 50 + 100 = 150 only in this order.
    dm.AccountUp(Money::fromYuan(100), QStringLiteral("现金"));
    const qint64 logId = dm.List_Add({"2024-02-10", "工资", "备注", Money::fromYuan(100), Money(), "现金", "爸爸",
                                      "InTable", 12, "新增"});
    Statement st = folder.db().prepare(QStringLiteral(
        "SELECT theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE "
        "FROM UList WHERE ID = ?"));
    // Bound parameters count from 1, whereas the result columns read below count from 0.
    st.bind(1, logId);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("2024-02-10"));
    EXPECT_EQ(st.text(1), QStringLiteral("工资"));
    EXPECT_EQ(st.money(3), Money::fromYuan(100));
    EXPECT_EQ(st.money(4), Money());
    EXPECT_EQ(st.money(6), Money::fromYuan(150));
    EXPECT_EQ(st.text(8), QStringLiteral("家"));
    EXPECT_EQ(st.text(9), QStringLiteral("InTable"));
    EXPECT_EQ(st.integer(10), 12);
    EXPECT_EQ(st.text(11), QStringLiteral("新增"));

    // Spending more than the account holds is allowed: 150 - 400 leaves -250, with no error and no
    // stop at zero.
    dm.AccountDown(Money::fromYuan(400), QStringLiteral("现金"));
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("现金")), Money::fromYuan(-250));
    // An account name that does not exist reads as a zero amount, so callers cannot tell it from
    // an account with nothing in it.
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("没有")), Money());
    // The other book's account of the same name did not move.
    folder.values().CurrentBook = QStringLiteral("别家");
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("现金")), Money::fromYuan(7));
}

TEST_F(DataServices, MyRetIdIsEmptyOnAnEmptyTableAndRefusesUnknownTables)
{
    // With no rows the result is an empty string rather than "0". IDs come back as text, as the
    // "1" below shows.
    EXPECT_EQ(dm.myRetID(QStringLiteral("InTable")), QString());
    addCategory(QStringLiteral("家"), QStringLiteral("工资"), QStringLiteral("GZ"), 0);
    EXPECT_EQ(dm.myRetID(QStringLiteral("InD")), QStringLiteral("1"));
    // SQLite cannot bind a table name as a parameter, so the name has to become part of the
    // statement. Text that is not a known table must therefore end in DbError before it is run.
    EXPECT_THROW(dm.myRetID(QStringLiteral("InD; DROP TABLE InD")), DbError);
}

TEST_F(DataServices, NamesTypedNewAreAddedOnceToTheOpenBookOnly)
{
    // The same name already exists in the other book. It must not count as a duplicate, or the
    // open book would never get its own row.
    addCategory(QStringLiteral("别家"), QStringLiteral("工资"), QStringLiteral("GZ"), 0);
    dm.mySaveNew(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("工资"));
    dm.mySaveNew(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("工资"));
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM InD WHERE BName = '家'")), 1);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this single comparison
    // proves that code, state and count were all filled in: GZ, 启用 and 0.
    EXPECT_EQ(folder.db().scalarText(QStringLiteral("SELECT thePY || theState || theCount FROM InD WHERE BName = '家'")),
              QStringLiteral("GZ启用0"));

    dm.NewFamily(QStringLiteral("妈妈"));
    dm.NewFamily(QStringLiteral("妈妈"));
    dm.NewAccount(QStringLiteral("银行卡"), QStringLiteral("妈妈"));
    // Only the account name decides whether it is new. The second call names another member, yet
    // adds no row and leaves 妈妈 as the owner, as the checks below confirm.
    dm.NewAccount(QStringLiteral("银行卡"), QStringLiteral("爸爸"));
    EXPECT_EQ(folder.db().scalarText(QStringLiteral("SELECT FName || thePY FROM SFamily")), QStringLiteral("妈妈MM"));
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM SAccount")), 1);
    EXPECT_EQ(folder.db().scalarText(QStringLiteral("SELECT theType || FName || thePY || theState FROM SAccount")),
              QStringLiteral("现金妈妈YHK启用"));
}

TEST_F(DataServices, UseCountersRiseOnlyInTheOpenBook)
{
    addCategory(QStringLiteral("家"), QStringLiteral("工资"), QStringLiteral("GZ"), 0);
    addCategory(QStringLiteral("别家"), QStringLiteral("工资"), QStringLiteral("GZ"), 0);
    // The name exists in both books with a count of 0. Two calls must give 2 here and leave the
    // other at 0, so the update needs the book as well as the name in its condition.
    dm.myCountUp(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("工资"));
    dm.myCountUp(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("工资"));
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT theCount FROM InD WHERE BName = '家'")), 2);
    EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT theCount FROM InD WHERE BName = '别家'")), 0);
}

TEST_F(DataServices, ListOrderCodesOrderTheLookupLists)
{
    // Insertion order b, c, a and use counts 5, 1, 3 are chosen so that each of the five list
    // orders gives a different sequence.
    addCategory(QStringLiteral("家"), QStringLiteral("b"), QStringLiteral("B"), 5);
    addCategory(QStringLiteral("家"), QStringLiteral("c"), QStringLiteral("C"), 1);
    addCategory(QStringLiteral("家"), QStringLiteral("a"), QStringLiteral("A"), 3);
    // These two rows would stand out if a filter were lost: the disabled one has the highest count
    // and would lead under code 3, and the one from the other book has the lowest and would lead
    // under code 1.
    addCategory(QStringLiteral("家"), QStringLiteral("off"), QStringLiteral("OFF"), 9, QStringLiteral("停用"));
    addCategory(QStringLiteral("别家"), QStringLiteral("elsewhere"), QStringLiteral("E"), 0);
    for (const char *member : {"乙", "丙", "甲"})
        dm.NewFamily(QString::fromUtf8(member));
    // For categories the codes mean: 1 least used first, 2 by name, 3 most used first, 4 by name
    // backwards, 5 as added. Members have no use count to sort by, so 1 and 3 give them the order
    // they were added in, like 5.
    const struct
    {
        const char *code;
        QStringList categories;
        QStringList members;
    } cases[] = {
        {"1", {"c", "a", "b"}, {"乙", "丙", "甲"}},
        {"2", {"a", "b", "c"}, {"丙", "甲", "乙"}}, // by pinyin: bing, jia, yi
        {"3", {"b", "a", "c"}, {"乙", "丙", "甲"}},
        {"4", {"c", "b", "a"}, {"乙", "甲", "丙"}},
        {"5", {"b", "c", "a"}, {"乙", "丙", "甲"}},
    };
    for (const auto &c : cases) {
        folder.values().ListOrder = QString::fromUtf8(c.code);
        EXPECT_EQ(dm.ComInType(), c.categories) << c.code;
        EXPECT_EQ(dm.ComFamily(), c.members) << c.code;
    }
}

TEST_F(DataServices, NameCompletionByNameOrQuickCodeIgnoringCase)
{
    addCategory(QStringLiteral("家"), QStringLiteral("工资"), QStringLiteral("GZ"), 0);
    addCategory(QStringLiteral("家"), QStringLiteral("股票"), QStringLiteral("GP"), 0);
    addCategory(QStringLiteral("家"), QStringLiteral("停用的"), QStringLiteral("TYD"), 0, QStringLiteral("停用"));
    addCategory(QStringLiteral("别家"), QStringLiteral("利息"), QStringLiteral("LX"), 0);
    // A completion is offered only when exactly one enabled name of the open book matches by name
    // or code. 票 shows that a match may lie in the middle of a name; an empty optional means there
    // is nothing to complete.
    const struct
    {
        const char *typed;
        std::optional<QString> completed;
    } cases[] = {
        {"GZ", QStringLiteral("工资")},
        {"gz", QStringLiteral("工资")},
        {"票", QStringLiteral("股票")},
        {"G", std::nullopt},     // two matches
        {"TYD", std::nullopt},   // disabled
        {"LX", std::nullopt},    // another book
        {"%", std::nullopt},     // no wildcard
    };
    for (const auto &c : cases)
        EXPECT_EQ(dm.mySelectCom(QString::fromUtf8(c.typed), QStringLiteral("IName"), QStringLiteral("InD")),
                  c.completed)
            << c.typed;
    // NewFamily derives the code MM itself, so this also ties the code stored on adding to the one
    // searched for, and shows that completion works on tables other than InD.
    dm.NewFamily(QStringLiteral("妈妈"));
    EXPECT_EQ(dm.mySelectCom(QStringLiteral("mm"), QStringLiteral("FName"), QStringLiteral("SFamily")),
              QStringLiteral("妈妈"));
}

TEST_F(DataServices, MatchingNamesComeBestMatchFirstEachGroupInListOrderUpToALimit)
{
    // The names are added in a different order from the expected one, so the results depend on
    // this setting.
    folder.values().ListOrder = "2"; // by name
    for (const char *name : {"购买数码产品", "购买家具", "电费", "购买家电"})
        addCategory(QStringLiteral("家"), QString::fromUtf8(name), quickCode(QString::fromUtf8(name)), 0);
    // Both codes start with GM, so either row would appear in the first case if the state or the
    // book were not checked.
    addCategory(QStringLiteral("家"), QStringLiteral("购买股票"), QStringLiteral("GMGP"), 0, QStringLiteral("停用"));
    addCategory(QStringLiteral("别家"), QStringLiteral("购买房产"), QStringLiteral("GMFC"), 0);
    // The limit is applied after sorting: with 2, the first two of the three sorted GM matches
    // remain. The underscore finds nothing because it is taken literally, although LIKE would let
    // it stand for one character.
    const struct
    {
        const char *typed;
        int limit;
        QStringList names;
    } cases[] = {
        {"GM", 10, {"购买家电", "购买家具", "购买数码产品"}}, // dian, ju, shu; not disabled, not another book's
        {"gm", 2, {"购买家电", "购买家具"}},
        {"d", 10, {"电费", "购买家电"}},                     // by name or quick code
        {"家", 10, {"购买家电", "购买家具"}},
        {"_", 10, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchingNames(dm, QString::fromUtf8(c.typed), QStringLiteral("IName"), QStringLiteral("InD"), c.limit),
                  c.names)
            << c.typed;
}

TEST_F(DataServices, TheWholeQuickCodeOrNameComesFirstThenThoseItBeginsInTheBooksListOrder)
{
    // Added in this order; used counts make 赡养费 the most used.
    const struct
    {
        const char *name;
        int count;
    } rows[] = {{"抚养费", 3}, {"汽油费", 1}, {"赡养费", 9}, {"衣服", 2}, {"购日常品", 0}, {"日常用品", 5}, {"日常", 4}};
    for (const auto &r : rows)
        addCategory(QStringLiteral("家"), QString::fromUtf8(r.name), quickCode(QString::fromUtf8(r.name)), r.count);
    // ListOrder sorts inside a group and never across groups. With code 1 and rc, 购日常品 has the
    // lowest count, 0, and would come first by use alone, yet it stays last because it only
    // contains the code.
    const struct
    {
        const char *order, *typed;
        QStringList names;
    } cases[] = {
        {"5", "yf", {"衣服", "抚养费", "汽油费", "赡养费"}},  // equal, then the rest as added
        {"3", "yf", {"衣服", "赡养费", "抚养费", "汽油费"}},  // the rest by use, most first
        {"2", "YF", {"衣服", "抚养费", "汽油费", "赡养费"}},  // fu, qi, shan
        {"5", "rc", {"日常", "日常用品", "购日常品"}},      // equal, begins, holds
        {"1", "rc", {"日常", "日常用品", "购日常品"}},      // groups first, whatever the use
        {"5", "日常", {"日常", "日常用品", "购日常品"}},    // by name alike
    };
    for (const auto &c : cases) {
        folder.values().ListOrder = QString::fromUtf8(c.order);
        EXPECT_EQ(matchingNames(dm, QString::fromUtf8(c.typed), QStringLiteral("IName"), QStringLiteral("InD"), 10),
                  c.names)
            << c.order << " " << c.typed;
    }
}

TEST_F(DataServices, ANewNameThatIsTheQuickCodeOfNamesNamesThem)
{
    // Their codes are JJ, ZJJJ, JBJJ and LX. One equals jj and two contain it, which separates an
    // exact code from a partial one.
    for (const char *name : {"奖金", "中奖奖金", "加班奖金", "利息"})
        addCategory(QStringLiteral("家"), QString::fromUtf8(name), quickCode(QString::fromUtf8(name)), 0);
    addCategory(QStringLiteral("家"), QStringLiteral("旧奖金"), QStringLiteral("JJJ"), 0, QStringLiteral("停用"));
    addCategory(QStringLiteral("家"), QStringLiteral("jb"), QStringLiteral("JB"), 0);
    addCategory(QStringLiteral("别家"), QStringLiteral("家教"), QStringLiteral("JJ"), 0);
    // Names are returned only if the typed text equals or begins the code of an enabled name in
    // this book; names merely containing it are then listed as well. So JJJ gives nothing although
    // it sits inside ZJJJ, and JB gives nothing because the name jb already exists.
    const struct
    {
        const char *typed;
        QStringList names;
    } cases[] = {
        {"jj", {"奖金", "中奖奖金", "加班奖金"}}, // the code itself first, then those holding it; enabled, this book's
        {"ZJ", {"中奖奖金"}},                     // the beginning of a code
        {"JJJ", {}},                              // inside codes only (the one it begins is disabled)
        {"JB", {}},                            // a name already, in another letter case: nothing is created
        {"奖", {}},                            // not a code: the name is meant
        {"jjx", {}},                           // no name is coded so
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesCodedAs(dm, QString::fromUtf8(c.typed), QStringLiteral("IName"), QStringLiteral("InD")), c.names)
            << c.typed;
}

TEST_F(DataServices, OneSharedModelPerKindFollowsCommittedChanges)
{
    // The pointer is fetched once and read throughout, so changes must be made inside this same
    // model. Handing out a new model after a change would leave its holders with an old list.
    QStringListModel *model = dm.DBComInType();
    EXPECT_EQ(model, dm.lookup(LookupKind::IncomeCategories));
    EXPECT_EQ(model->rowCount(), 0);
    {
        Transaction tx(folder.db());
        dm.mySaveNew(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("奖金"));
        EXPECT_EQ(model->rowCount(), 0); // not before the commit
        tx.commit();
    }
    EXPECT_EQ(model->stringList(), QStringList{QStringLiteral("奖金")});
    {
        Transaction tx(folder.db());
        dm.mySaveNew(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("分红"));
    } // rolled back
    EXPECT_EQ(model->stringList(), QStringList{QStringLiteral("奖金")});

    // A change made without an explicit Transaction must reach the model too. The 1 is the ID of
    // 奖金, the first row added, and disabling it empties the list.
    dm.myState(QStringLiteral("InD"), QStringLiteral("停用"), 1);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(DataServices, SharedListsOfBooksAccountKindsAndMovementKinds)
{
    EXPECT_EQ(dm.DBComSBook()->stringList(), (QStringList{"家", "别家"}));
    EXPECT_EQ(dm.DBComSAType()->rowCount(), 5);
    // Three entries in one book and one in the other give four log rows but three kinds, since 转账
    // occurs twice.
    for (const char *type : {"转账", "工资", "转账"})
        dm.List_Add({"2024-02-10", type, "", Money(), Money(), "现金", "", "ChangeT", 1, "新增"});
    folder.values().CurrentBook = QStringLiteral("别家");
    dm.List_Add({"2024-02-10", "开户", "", Money(), Money(), "现金", "", "SAccount", 1, "新增"});
    // Distinct over all books, ordered.
    EXPECT_EQ(dm.DBComSZType()->stringList(), (QStringList{"工资", "开户", "转账"}));
}

TEST_F(DataServices, MonthTotalOfAMemberCountsOnlyTheCurrentMonthOfTheOpenBook)
{
    // February 2024 is taken as the current month, and nothing in this test sets that. The rows
    // include its first day and its last, the 29th of a leap year, while the days just outside
    // carry 1000, so an error at either end shows clearly: 100 + 20.5 = 120.5.
    const char *rows[][3] = {
        {"家", "2024-02-01", "100"}, {"家", "2024-02-29", "20.5"}, {"家", "2024-01-31", "1000"},
        {"家", "2024-03-01", "1000"}, {"别家", "2024-02-05", "1000"},
    };
    for (const auto &row : rows)
        folder.db().run(QStringLiteral("INSERT INTO OutTable (BName, ODate, OMoney, FName) VALUES (?, ?, ?, '爸爸')"),
                        QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), *Money::parse(QString::fromUtf8(row[2])));
    EXPECT_EQ(dm.myRetMMoney(QStringLiteral("OutTable"), QStringLiteral("爸爸"), QStringLiteral("OMoney"),
                             QStringLiteral("ODate")),
              *Money::parse(QStringLiteral("120.5")));
    // A member with no rows gets a zero amount, though SQL's sum over no rows is NULL.
    EXPECT_EQ(dm.myRetMMoney(QStringLiteral("OutTable"), QStringLiteral("妈妈"), QStringLiteral("OMoney"),
                             QStringLiteral("ODate")),
              Money());
}
