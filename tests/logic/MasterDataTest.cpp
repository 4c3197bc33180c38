/*
 * Exercises the rules for accounts, family members, categories, contacts and book settings
 * directly against a test database. The MasterData fixture sets up two books, so a change in the
 * open one can be shown to leave the same names in the other alone. Rename tests plant a name in
 * lists of table columns, rename the master row, and then count old and new names per column.
 * Refused input is compared by its exact message, usually followed by a check that the tables did
 * not change. Statements in a test build on the rows before them, and the current book decides
 * where a write lands.
 */
#include "core/ValidationError.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/BookSettings.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/MasterListQueries.h"
#include "masterdata/logic/MasterRows.h"
#include "masterdata/logic/NameListEditor.h"
#include "core/Schema.h"
#include "plans/logic/Reminders.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvalo;

namespace {

// Names a place where a master name is stored. If planKind is set, only rows with that PType
// count, because UPlan.PName holds names from several lists.
struct Column
{
    const char *table;
    const char *column;
    const char *planKind = nullptr;
};

class MasterData : public ::testing::Test
{
protected:
    // Both books must exist before a test switches between them; tests begin in 家.
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        open("家");
    }

    // Sets only the current book's name. It does not load the stored settings of that book, so
    // ListOrder and DefaultItems keep their run-time values.
    void open(const QString &book) { folder.values().CurrentBook = book; }
    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }

    // Returns the first column of the first row as an integer, so it also serves to read balances
    // in raw units, and -1 when there is no row. Null arguments are not bound, whereas an empty
    // non-null text would be; the remaining ones fill the placeholders in order.
    qint64 count(const QString &sql, const QString &a = {}, const QString &b = {})
    {
        Statement st = db().prepare(sql);
        int i = 1;
        for (const QString &v : {a, b})
            if (!v.isNull())
                st.bind(i++, v);
        return st.next() ? st.integer(0) : -1;
    }

    // One row per column naming `name`, in the given book.
    void seed(const QList<Column> &columns, const QString &book, const QString &name)
    {
        for (const Column &c : columns) {
            // Only the book, the name and, for plans, the kind are filled in; other columns keep
            // their defaults.
            if (c.planKind)
                db().run(QStringLiteral("INSERT INTO %1 (BName, %2, PType) VALUES (?, ?, ?)").arg(c.table, c.column),
                         book, name, QString::fromUtf8(c.planKind));
            else
                db().run(QStringLiteral("INSERT INTO %1 (BName, %2) VALUES (?, ?)").arg(c.table, c.column), book, name);
        }
    }

    // The kind is pasted in as a literal because it comes from the constant tables of this file,
    // while book and name are bound.
    qint64 rowsNaming(const Column &c, const QString &book, const QString &name)
    {
        const QString kind = c.planKind ? QStringLiteral(" AND PType = '%1'").arg(QString::fromUtf8(c.planKind)) : QString();
        return count(QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ? AND %2 = ?%3").arg(c.table, c.column, kind),
                     book, name);
    }

    // Every column holds the new name in the open book and the old one in the other book.
    void expectRenamed(const QList<Column> &columns, const QString &oldName, const QString &newName)
    {
        for (const Column &c : columns) {
            SCOPED_TRACE(QStringLiteral("%1.%2").arg(c.table, c.column).toStdString());
            EXPECT_EQ(rowsNaming(c, "家", oldName), 0);
            // At least one, not exactly one: ChangeT is seeded once for each of its two account
            // columns, and UList also holds the opening entry of a created account.
            EXPECT_GE(rowsNaming(c, "家", newName), 1);
            EXPECT_GE(rowsNaming(c, "别家", oldName), 1);
            EXPECT_EQ(rowsNaming(c, "别家", newName), 0);
        }
    }

    // Turns both outcomes into text, so a test can compare either the message or "(accepted)".
    // Only ValidationError is caught; another exception escapes and fails the test.
    template <typename F>
    QString refusal(F &&operation)
    {
        try {
            operation();
        } catch (const ValidationError &e) {
            return e.message;
        }
        return QStringLiteral("(accepted)");
    }

    // AccountInput takes type, owner, name, remark and amount in that order, unlike the parameters
    // here. The owner need not exist as a family member for the create to succeed.
    qint64 addAccount(const QString &name, const QString &amount, const QString &owner = "爸爸")
    {
        return Accounts(dm()).create({"银行卡", owner, name, "工资卡", amount});
    }

    test::TestFolder folder;
};

// ChangeT appears twice because it names accounts in two columns. SAccount is not in the list; the
// rename test checks it separately.
const QList<Column> AccountColumns = {
    {"BList", "AName"},  {"Borrow", "AName"},  {"BorrowR", "AName"},  {"Debt", "AName"},   {"DebtR", "AName"},
    {"DList", "AName"},  {"InTable", "AName"}, {"OutTable", "AName"}, {"SMRX", "AName"},   {"TList", "AName"},
    {"TTable", "AName"}, {"TTableR", "AName"}, {"UList", "AName"},    {"UPlan", "AName"},  {"ChangeT", "OldN"},
    {"ChangeT", "NewN"}};

// Unlike the account list, this one includes SAccount and UWarn, since both name a member, and
// ChangeT has just one member column.
const QList<Column> MemberColumns = {
    {"BList", "FName"},  {"Borrow", "FName"},  {"BorrowR", "FName"},  {"Debt", "FName"},    {"DebtR", "FName"},
    {"DList", "FName"},  {"InTable", "FName"}, {"OutTable", "FName"}, {"SMRX", "FName"},    {"TList", "FName"},
    {"TTable", "FName"}, {"TTableR", "FName"}, {"UList", "FName"},    {"UPlan", "FName"},   {"ChangeT", "FName"},
    {"SAccount", "FName"}, {"UWarn", "FName"}};

} // namespace

TEST_F(MasterData, CreatingAnAccountLogsItsOpeningBalanceEvenWhenNegative)
{
    const qint64 id = addAccount("信用卡一", "-500");
    Statement st = db().prepare("SELECT theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, "
                                "theID, theE FROM UList");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), "2024-02-10");
    EXPECT_EQ(st.text(1), "开户");
    EXPECT_EQ(st.text(2), "工资卡");
    // A negative opening balance is logged as a negative amount in, not as a positive amount out.
    EXPECT_EQ(st.money(3), Money::fromYuan(-500));
    EXPECT_EQ(st.money(4), Money());
    EXPECT_EQ(st.text(5), "信用卡一");
    EXPECT_EQ(st.money(6), Money::fromYuan(-500));
    EXPECT_EQ(st.text(7), "爸爸");
    EXPECT_EQ(st.text(8), "家");
    // Together with theID, this table name leads from the log entry back to the account row.
    EXPECT_EQ(st.text(9), "SAccount");
    EXPECT_EQ(st.integer(10), id);
    EXPECT_EQ(st.text(11), "新增");
    EXPECT_FALSE(st.next());
    EXPECT_EQ(count("SELECT AMoney FROM SAccount WHERE AName = '信用卡一'"), Money::fromYuan(-500).units());
    // The quick code takes the pinyin initials of the name: 信用卡一 gives X, Y, K, Y. A new account
    // starts out enabled.
    EXPECT_EQ(db().scalarText("SELECT thePY || '/' || theState || '/' || theType FROM SAccount"), "XYKY/启用/银行卡");
}

TEST_F(MasterData, AccountInputIsRefusedInOrderAndNothingIsWritten)
{
    addAccount("现金", "0");
    // Up to the non-numeric amount, each case fills in or changes one field more than the one
    // before, so its message shows which check comes next. The last case is valid in form and
    // fails only on the name, which shows that duplicates are looked for after the amount has been
    // checked.
    const struct
    {
        AccountInput input;
        const char *message;
    } cases[] = {
        {{"", "", "", "", ""}, "请选择 账户分类！"},
        {{"现金", "", "", "", ""}, "请选择 家庭成员！"},
        {{"现金", "妈妈", "", "", ""}, "账户名称不能为空！请重新录入！"},
        {{"现金", "妈妈", "钱包", "", ""}, "账户余额不能为空！请重新录入！"},
        {{"现金", "妈妈", "钱包", "", "12元"}, "账户余额必须是数字！请重新录入！"},
        {{"现金", "妈妈", "现金", "", "1"}, "账户名称添加重复！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal([&] { Accounts(dm()).create(c.input); }), QString::fromUtf8(c.message));
    // The optional second argument replaces the field name 账户余额 in the amount messages.
    EXPECT_EQ(refusal([&] { Accounts(dm()).create({"现金", "妈妈", "钱包", "", ""}, "初始金额"); }),
              "初始金额不能为空！请重新录入！");
    // The one account and its one log entry are those of the 现金 created at the start.
    EXPECT_EQ(count("SELECT count(*) FROM SAccount"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM UList"), 1);
    // The same name in another book is no duplicate.
    open("别家");
    addAccount("现金", "0");
    EXPECT_EQ(count("SELECT count(*) FROM SAccount"), 2);
}

TEST_F(MasterData, AdjustingABalanceMovesTheDifferenceAndLogsIt)
{
    // The in and out columns hold whole yuan, and a balance of 0 marks the case they cannot
    // express. Going from 100 to 80 logs 20 out, and going to 130 logs 30 in. Going to -0.5 logs
    // 100.5 out, which the checks below spell out themselves.
    const struct
    {
        const char *real;
        qint64 balance, in, out;
    } cases[] = {{"80", 80, 0, 20}, {"130", 130, 30, 0}, {"-0.5", 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.real);
        // Clearing both tables lets each case start from a balance of 100 with a log that holds
        // only its own entries.
        db().exec("DELETE FROM SAccount");
        db().exec("DELETE FROM UList");
        const qint64 id = addAccount("钱包", "100");
        Accounts(dm()).adjust(id, QString::fromUtf8(c.real));
        const Money expected = *Money::parse(QString::fromUtf8(c.real));
        EXPECT_EQ(count("SELECT AMoney FROM SAccount"), expected.units());
        // The newest entry is the adjustment; the one before it is the account's opening.
        Statement st = db().prepare("SELECT theType, Remark, theIn, theOut, AMoney, theT, theID, FName FROM UList "
                                    "ORDER BY ID DESC LIMIT 1");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), "调账");
        EXPECT_EQ(st.text(1), "调整账户余额");
        EXPECT_EQ(st.money(2), c.balance ? Money::fromYuan(c.in) : Money());
        EXPECT_EQ(st.money(3), c.balance ? Money::fromYuan(c.out) : *Money::parse("100.5"));
        // The entry stores the balance after the adjustment, while the amounts above hold only the
        // difference.
        EXPECT_EQ(st.money(4), expected);
        EXPECT_EQ(st.text(5), "SAccount");
        EXPECT_EQ(st.integer(6), id);
        EXPECT_EQ(st.text(7), "爸爸");
    }
}

TEST_F(MasterData, AdjustingIsRefusedForEmptyEqualOrNonNumericAmounts)
{
    const qint64 id = addAccount("钱包", "100");
    EXPECT_EQ(refusal([&] { Accounts(dm()).adjust(id, ""); }), "实际余额 不能为空！请重新录入！");
    EXPECT_EQ(refusal([&] { Accounts(dm()).adjust(id, "100"); }), "实际余额 不能等于 账户余额！请重新录入！");
    // Equality is judged by value, not by text: 100.00 is the same amount as 100.
    EXPECT_EQ(refusal([&] { Accounts(dm()).adjust(id, "100.00"); }), "实际余额 不能等于 账户余额！请重新录入！");
    // The characters of 1-2 can all occur in a number, but the text as a whole is not one.
    EXPECT_EQ(refusal([&] { Accounts(dm()).adjust(id, "1-2"); }), "实际余额 必须是数字！请重新录入！");
    EXPECT_EQ(count("SELECT count(*) FROM UList"), 1);
    EXPECT_EQ(count("SELECT AMoney FROM SAccount"), Money::fromYuan(100).units());
}

TEST_F(MasterData, AnAccountIsDeletedOnlyWithAZeroBalance)
{
    // A hundredth of a yuan is already enough to keep the account from being deleted.
    const qint64 full = addAccount("钱包", "0.01");
    const qint64 empty = addAccount("旧卡", "0");
    EXPECT_EQ(refusal([&] { Accounts(dm()).remove(full); }), Accounts::nonZeroBalanceMessage());
    EXPECT_EQ(refusal([&] { Accounts(dm()).remove(empty); }), "(accepted)");
    EXPECT_EQ(db().scalarText("SELECT group_concat(AName) FROM SAccount"), "钱包");
    EXPECT_EQ(count("SELECT count(*) FROM UList"), 2); // deleting logs nothing
}

TEST_F(MasterData, AnAccountRenameReachesEveryTableOfTheOpenBookOnly)
{
    const qint64 id = addAccount("农行卡", "0");
    seed(AccountColumns, "家", "农行卡");
    seed(AccountColumns, "别家", "农行卡");
    open("别家");
    // The other book gets a real account of the same name as well, so the final count can show
    // that its master row was not renamed.
    addAccount("农行卡", "0");
    open("家");
    // The amount is left empty, which create would refuse; modify accepts it.
    Accounts(dm()).modify(id, {"信用卡", "妈妈", "建行卡", "新备注", ""});
    expectRenamed(AccountColumns, "农行卡", "建行卡");
    // The quick code follows the new name: 建行卡 gives JHK.
    EXPECT_EQ(db().scalarText("SELECT theType || FName || AName || Remark || thePY FROM SAccount WHERE ID = ?", id),
              "信用卡妈妈建行卡新备注JHK");
    EXPECT_EQ(count("SELECT count(*) FROM SAccount WHERE BName = '别家' AND AName = '农行卡'"), 1);
}

TEST_F(MasterData, ARenameToANameTheListHasIsRefusedWithNothingChanged)
{
    // The type 银行卡 set here is what the refused edit below tries to replace with 现金.
    const qint64 a = addAccount("农行卡", "0");
    addAccount("建行卡", "0");
    seed(AccountColumns, "家", "农行卡");
    const qint64 m = FamilyMembers(dm()).create({"爸爸", "", "", ""});
    FamilyMembers(dm()).create({"妈妈", "", "", ""});
    NameListEditor income(dm(), NameList::get(NameList::Income));
    const qint64 c = income.create("工资", "");
    income.create("奖金", "");
    db().run("INSERT INTO InTable (BName, IName) VALUES ('家', '工资')");

    EXPECT_EQ(refusal([&] { Accounts(dm()).modify(a, {"现金", "爸爸", "建行卡", "", ""}); }),
              "账户名称已存在，不能重名！请重新录入！");
    EXPECT_EQ(refusal([&] { FamilyMembers(dm()).modify(m, {"妈妈", "", "", ""}); }), "姓名已存在，不能重名！请重新录入！");
    EXPECT_EQ(refusal([&] { income.modify(c, "奖金", ""); }), "收入类别已存在，不能重名！请重新录入！");
    for (const Column &col : AccountColumns) // the log also holds the opening row
        EXPECT_EQ(rowsNaming(col, "家", "农行卡"), col.table == QLatin1String("UList") ? 2 : 1) << col.table;
    // The type is unchanged too, so a refused rename discards the whole edit and not just the new
    // name.
    EXPECT_EQ(count("SELECT count(*) FROM SAccount WHERE AName = '农行卡' AND theType = '银行卡'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM SFamily WHERE FName = '爸爸'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM InTable WHERE IName = '工资'"), 1);
    // Keeping one's own name is no clash.
    EXPECT_EQ(refusal([&] { income.modify(c, "工资", "改备注"); }), "(accepted)");
}

TEST_F(MasterData, AMemberRenameReachesEveryTableNamingMembersInTheOpenBookOnly)
{
    const qint64 id = FamilyMembers(dm()).create({"小明", "儿子", "2010-03-04", "学生"});
    // The columns include the owner of an account, so this also inserts SAccount rows without an
    // account name.
    seed(MemberColumns, "家", "小明");
    seed(MemberColumns, "别家", "小明");
    FamilyMembers(dm()).modify(id, {"大明", "儿子", "2010-03-04", "学生"});
    expectRenamed(MemberColumns, "小明", "大明");
    // The code DM comes from the new name 大明, while relation and birthday stay as they were.
    EXPECT_EQ(db().scalarText("SELECT FName || thePY || theGX || BirDate FROM SFamily WHERE ID = ?", id),
              "大明DM儿子2010-03-04");
    EXPECT_EQ(refusal([&] { FamilyMembers(dm()).create({"", "", "", ""}); }), "姓名不能为空！请重新录入！");
    EXPECT_EQ(refusal([&] { FamilyMembers(dm()).create({"大明", "", "", ""}); }), "姓名添加重复！");
}

TEST_F(MasterData, CategoryAndContactRenamesFollowTheirOwnTargetsOnly)
{
    // Reached columns must follow the rename and untouched ones must keep the old name. Income and
    // expense both use UPlan.PName, so only PType tells their rows apart; contacts reach two
    // kinds, 债务 and 债权.
    const struct
    {
        NameList::Id list;
        QList<Column> reached;
        QList<Column> untouched;
    } cases[] = {
        {NameList::Income, {{"InTable", "IName"}, {"UPlan", "PName", "收入"}, {"SMRX", "IName"}},
         {{"UPlan", "PName", "支出"}, {"OutTable", "OName"}}},
        {NameList::Expense, {{"OutTable", "OName"}, {"UPlan", "PName", "支出"}, {"SMRX", "OName"}},
         {{"UPlan", "PName", "收入"}, {"InTable", "IName"}}},
        {NameList::Investment, {{"TTable", "TName"}, {"UPlan", "PName", "投资"}, {"SMRX", "TName"}},
         {{"UPlan", "PName", "债务"}}},
        {NameList::Contacts,
         {{"Debt", "DPro"}, {"Borrow", "BPro"}, {"UPlan", "PName", "债务"}, {"UPlan", "PName", "债权"},
          {"SMRX", "PName"}},
         {{"UPlan", "PName", "收入"}}},
    };
    for (const auto &c : cases) {
        const NameList &list = NameList::get(c.list);
        SCOPED_TRACE(list.table);
        // The cases reuse the names 甲 and 乙, so leftovers of one would disturb the counts of the
        // next. SBook is spared because SetUp adds the two books only once per test.
        for (const QString &t : Schema::bookTables())
            if (t != "SBook")
                db().exec(QStringLiteral("DELETE FROM %1").arg(t));
        NameListEditor editor(dm(), list);
        const qint64 id = editor.create("甲", "");
        seed(c.reached, "家", "甲");
        seed(c.reached, "别家", "甲");
        seed(c.untouched, "家", "甲");
        editor.modify(id, "乙", "备注");
        expectRenamed(c.reached, "甲", "乙");
        // These rows carry the same name in the same book, so a cascade that ignored the table or
        // the plan kind would change them.
        for (const Column &u : c.untouched)
            EXPECT_EQ(rowsNaming(u, "家", "甲"), 1) << u.table << " " << (u.planKind ? u.planKind : "");
        EXPECT_EQ(refusal([&] { editor.create("乙", ""); }), QString::fromUtf8(list.duplicateMessage));
        EXPECT_EQ(refusal([&] { editor.create("", ""); }), QString::fromUtf8(list.emptyMessage));
        // The rename recalculates the code to Y for 乙 and leaves the state enabled and the use
        // count at 0.
        EXPECT_EQ(db().scalarText(QStringLiteral("SELECT thePY || theState || theCount || Remark FROM %1").arg(list.table)),
                  "Y启用0备注");
        // Rows seeded above still name 乙 at this point, and they do not prevent the removal.
        editor.remove(id);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(list.table)), 0);
    }
}

TEST_F(MasterData, QuickCodeUseCountAndStateCorrections)
{
    const qint64 id = NameListEditor(dm(), NameList::get(NameList::Income)).create("工资", "");
    EXPECT_EQ(refusal([&] { MasterRows::setQuickCode(dm(), "InD", id, ""); }), "拼音码 不能为空！");
    EXPECT_EQ(refusal([&] { MasterRows::setUseCount(dm(), "InD", id, ""); }), "记账次数 不能为空！");
    EXPECT_EQ(refusal([&] { MasterRows::setUseCount(dm(), "InD", id, "1a"); }), "记账次数 只能是数字！");
    MasterRows::setQuickCode(dm(), "InD", id, "XX");
    MasterRows::setUseCount(dm(), "InD", id, "42");
    MasterRows::setState(dm(), "InD", id, false);
    EXPECT_EQ(db().scalarText("SELECT thePY || theCount || theState FROM InD"), "XX42停用");
    // A disabled category disappears from the lookup list but keeps its row, so enabling it again
    // brings it back.
    EXPECT_TRUE(dm().ComInType().isEmpty());
    MasterRows::setState(dm(), "InD", id, true);
    EXPECT_EQ(dm().ComInType(), QStringList{"工资"});
    // A rename replaces the hand-made code.
    NameListEditor(dm(), NameList::get(NameList::Income)).modify(id, "薪水", "");
    EXPECT_EQ(db().scalarText("SELECT thePY FROM InD"), "XS");
}

TEST_F(MasterData, EveryListOrderCodeOrdersLookupsAndMasterLists)
{
    // Added in this order; use counts 2, 3, 1.
    for (const auto &[name, uses] : {std::pair{"乙", 2}, {"甲", 3}, {"丙", 1}}) {
        // The counts are set by hand on accounts and contacts. Members are created without one, as
        // the family list has no use count to sort by.
        const qint64 a = addAccount(name, "0");
        MasterRows::setUseCount(dm(), "SAccount", a, QString::number(uses));
        const qint64 c = NameListEditor(dm(), NameList::get(NameList::Contacts)).create(name, "");
        MasterRows::setUseCount(dm(), "PD", c, QString::number(uses));
        FamilyMembers(dm()).create({name, "", "", ""});
    }
    // Code 1 sorts by rising use count (丙 1, 乙 2, 甲 3), code 3 by falling count, and code 2 by
    // pinyin. Codes 4 and 5 both give the order of creation here. Members have no count, so for
    // them codes 1 and 3 also give the order of creation.
    const struct
    {
        const char *code;
        QStringList counted, members;
    } cases[] = {
        {"1", {"丙", "乙", "甲"}, {"乙", "甲", "丙"}},
        {"2", {"丙", "甲", "乙"}, {"丙", "甲", "乙"}}, // pinyin order: bing, jia, yi
        {"3", {"甲", "乙", "丙"}, {"乙", "甲", "丙"}},
        {"4", {"乙", "甲", "丙"}, {"乙", "甲", "丙"}},
        {"5", {"乙", "甲", "丙"}, {"乙", "甲", "丙"}},
    };
    // Reads the names of a list query in the order it delivers them. The name is taken from the
    // first column, except where that is the account type; then AName is used. A page of 100
    // easily holds the three rows.
    auto listed = [&](const ListQuery &q) {
        PagedQuery pq(db(), q);
        QStringList names;
        for (const auto &row : pq.page(0, 100))
            names << row[q.columnIndex(q.columns[0].sql == "theType" ? "AName" : q.columns[0].sql)].toString();
        return names;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The run-time value is set directly, since storing a sort order does not change it in the
        // open book.
        folder.values().ListOrder = c.code;
        EXPECT_EQ(dm().ComAccount(), c.counted);
        EXPECT_EQ(dm().ComPType(), c.counted);
        EXPECT_EQ(dm().ComFamily(), c.members);
        EXPECT_EQ(listed(MasterListQueries::accounts(dm())), c.counted);
        EXPECT_EQ(listed(MasterListQueries::nameList(dm(), NameList::get(NameList::Contacts))), c.counted);
        // The family window itself is never sorted.
        EXPECT_EQ(listed(MasterListQueries::members(dm())), (QStringList{"乙", "甲", "丙"}));
    }
}

TEST_F(MasterData, SortOrdersAreStoredAndDefaultItemsReplacedAtOnce)
{
    // A book without stored orders reports 5 for lists and 3 for entries.
    EXPECT_EQ(BookSettings::sortOrders(dm()).listOrder, 5);
    EXPECT_EQ(BookSettings::sortOrders(dm()).entryOrder, 3);
    BookSettings::saveSortOrders(dm(), {2, 4});
    EXPECT_EQ(BookSettings::sortOrders(dm()).listOrder, 2);
    EXPECT_EQ(BookSettings::sortOrders(dm()).entryOrder, 4);
    EXPECT_EQ(folder.values().ListOrder, "5"); // only after the book is opened again
    open("别家");
    // The orders belong to a book: the other one still reports its initial value.
    EXPECT_EQ(BookSettings::sortOrders(dm()).listOrder, 5);
    open("家");

    // Nothing has been saved yet, and this is told apart from saved items that happen to be empty.
    EXPECT_FALSE(BookSettings::defaultItems(dm()).has_value());
    DefaultItems items;
    items.FName = "爸爸";
    items.AName = "钱包";
    items.D_O = true;
    items.TX_M = false;
    BookSettings::saveDefaultItems(dm(), items);
    // Unlike the sort orders, default items take effect in the running program as soon as they are
    // saved.
    EXPECT_EQ(folder.values().DefaultItems.AName, "钱包");
    EXPECT_TRUE(folder.values().DefaultItems.D_O);
    const auto stored = BookSettings::defaultItems(dm());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->FName, "爸爸");
    EXPECT_TRUE(stored->D_O);
    EXPECT_FALSE(stored->D_I);
    EXPECT_FALSE(stored->TX_M);
    // Saving again replaces the single stored row, and a cleared field overwrites the old value
    // with an empty text instead of leaving 钱包 in place.
    items.AName.clear();
    BookSettings::saveDefaultItems(dm(), items);
    EXPECT_EQ(count("SELECT count(*) FROM SMRX"), 1);
    EXPECT_EQ(db().scalarText("SELECT AName FROM SMRX"), "");
    EXPECT_EQ(folder.values().DefaultItems.AName, "");
}

TEST_F(MasterData, NamesAndRemarksAreHeldToTheirLengthsAndBlankNamesAreEmpty)
{
    // The name uses a character that takes three bytes in UTF-8. A limit counted in bytes would
    // reject even the 20-character name, which is 60 bytes long, so the limit must count
    // characters.
    const QString name20(20, QChar(0x540D)), name21(21, QChar(0x540D));
    const QString remark50(50, QLatin1Char('r')), remark51(51, QLatin1Char('r'));
    addAccount("现金", "0");
    const qint64 account = *db().scalarInt("SELECT ID FROM SAccount");
    // Pairs an operation with the message it must produce. Names may have 20 characters and
    // remarks 50, blanks count as empty, and an amount with eleven digits before the point is too
    // large.
    QList<std::pair<std::function<void()>, QString>> cases = {
        {[&] { FamilyMembers(dm()).create({name21, "", "", ""}); }, "姓名 长度不能大于20！"},
        {[&] { FamilyMembers(dm()).create({"  ", "", "", ""}); }, "姓名不能为空！请重新录入！"},
        {[&] { Accounts(dm()).create({"现金", "妈妈", name21, "", "1"}); }, "账户名称 长度不能大于20！"},
        {[&] { Accounts(dm()).create({"现金", "妈妈", " ", "", "1"}); }, "账户名称不能为空！请重新录入！"},
        {[&] { Accounts(dm()).create({"现金", "妈妈", "卡", remark51, "1"}); }, "备注 长度不能大于50！"},
        {[&] { Accounts(dm()).modify(account, {"现金", "妈妈", name21, "", ""}); }, "账户名称 长度不能大于20！"},
        {[&] { Accounts(dm()).modify(account, {"现金", "妈妈", "现金", remark51, ""}); }, "备注 长度不能大于50！"},
        {[&] { Accounts(dm()).create({"现金", "妈妈", "卡", "", "12345678901"}); }, Money::tooLargeMessage()},
        {[&] { Reminders(dm()).create({"收入", "妈妈", "1", remark51}); }, "提醒提示 长度不能大于50！"},
    };
    for (const NameList &list : NameList::all()) {
        // The operations run after this loop has ended, so they capture the pointer by value. The
        // list entries themselves must outlive the loop.
        const NameList *l = &list;
        cases.append({[this, l, name21] { NameListEditor(dm(), *l).create(name21, ""); },
                      QString::fromUtf8(list.caption) + QStringLiteral(" 长度不能大于20！")});
        cases.append({[this, l] { NameListEditor(dm(), *l).create(" \t", ""); }, QString::fromUtf8(list.emptyMessage)});
    }
    // Condenses row counts, account names and remarks into one text, so a single comparison
    // afterwards shows whether a refused write left something behind.
    const QString before = db().scalarText("SELECT (SELECT count(*) FROM SFamily) || (SELECT group_concat(AName || Remark) "
                                           "FROM SAccount) || (SELECT count(*) FROM InD) || (SELECT count(*) FROM PD)");
    for (const auto &[operation, message] : cases)
        EXPECT_EQ(refusal(operation), message);
    EXPECT_EQ(db().scalarText("SELECT (SELECT count(*) FROM SFamily) || (SELECT group_concat(AName || Remark) "
                              "FROM SAccount) || (SELECT count(*) FROM InD) || (SELECT count(*) FROM PD)"),
              before);

    // Values exactly at the limits must pass: 20 characters, 50 characters and an amount with ten
    // digits before the point.
    FamilyMembers(dm()).create({name20, "", "", ""});
    Accounts(dm()).create({"现金", "妈妈", name20, remark50, "9999999999.9999"});
    for (const NameList &list : NameList::all())
        NameListEditor(dm(), list).create(name20, "");
    EXPECT_EQ(count("SELECT count(*) FROM SAccount"), 2);
}

TEST_F(MasterData, AnAdjustmentWhoseDifferenceLeavesTheExactRangeIsRefused)
{
    // Input limits keep such a balance from being entered, so it is written straight into the
    // table.
    const qint64 id = addAccount("信用卡", "0");
    db().run("UPDATE SAccount SET AMoney = ? WHERE ID = ?", std::numeric_limits<qint64>::min() + 1, id);
    // The opening log entry is changed along with the account, so that log and balance still
    // agree.
    db().run("UPDATE UList SET theIn = ? WHERE AName = '信用卡'", std::numeric_limits<qint64>::min() + 1);
    // The difference is the new balance minus the old one. Subtracting the minimum plus 1 equals
    // adding the qint64 maximum, so a positive target already overflows; 9999999999 must be
    // refused although it is a valid amount by itself.
    EXPECT_EQ(refusal([&] { Accounts(dm()).adjust(id, "9999999999"); }), Money::outOfRangeMessage());
    // Only the opening entry is present and the balance is as it was set, so the refusal comes
    // before anything is stored.
    EXPECT_EQ(count("SELECT count(*) FROM UList"), 1);
    EXPECT_EQ(count("SELECT AMoney FROM SAccount"), std::numeric_limits<qint64>::min() + 1);
}
