/*
 * Checks filtering, totals, balance recomputing, edits and deletions of the fund-flow log against
 * the database of a test folder. The fixture posts four rows to the open book 家 and one to 别家, so
 * code that ignores the book shows up as a wrong count or balance. Results are read back through
 * the log's own paged query or straight from UList, where amounts are integers in ten-thousandths:
 * 100 is stored as 1000000. The recompute tests first spoil AMoney by SQL, so a right figure has
 * to come from the recompute itself.
 */
#include "core/PagedQuery.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "reports/logic/FundFlowLog.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class FundFlowLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().CurrentBook = "家";
        Postings income(folder.dm(), PostingKind::income());
        Postings expense(folder.dm(), PostingKind::expense());
        // The fields are date, type, amount, account, member and remark. In ID order A's balance
        // runs 100, 150, 130, and B stands at −30 after its one expense.
        income.save({"2024-03-01", "工资", "100", "A", "爸爸", "一"});
        expense.save({"2024-03-02", "餐饮", "30", "B", "妈妈", "二"});
        income.save({"2024-03-02", "奖金", "50", "A", "妈妈", "三 100%"});
        expense.save({"2024-03-05", "餐饮", "20", "A", "爸爸", "四"});
        // save() posts to the book that is current at the call, so the income object made under 家
        // now writes to 别家. The switch back below matters too: log() works on the open book.
        folder.values().CurrentBook = "别家";
        income.save({"2024-03-01", "工资", "7", "A", "爸爸", ""});
        folder.values().CurrentBook = "家";
    }

    // "date type in out account balance" of the listed rows.
    QStringList listed(const LogFilter &filter, bool sorted = false, const QString &item = {})
    {
        PagedQuery q(folder.db(), log().listQuery(filter, sorted, item));
        QStringList rows;
        for (const QVariantList &r : q.page(0, 100))
            rows << QStringList{r[0].toString(), r[1].toString(), Money::fromUnits(r[3].toLongLong()).toPlain(),
                                Money::fromUnits(r[4].toLongLong()).toPlain(), r[5].toString(),
                                Money::fromUnits(r[6].toLongLong()).toPlain()}
                        .join(' ');
        return rows;
    }
    FundFlowLog log() { return FundFlowLog(folder.dm()); }
    QString balances(const QString &book)
    {
        // The inner query sorts by ID before the values are joined, so B's row comes second in the
        // string for 家.
        return folder.db().scalarText("SELECT group_concat(AMoney, ',') FROM (SELECT AMoney FROM UList WHERE BName = ? ORDER BY ID)", book);
    }

    test::TestFolder folder;
};

} // namespace

TEST_F(FundFlowLogTest, FiltersSortsAndTotalsTheOpenBooksLog)
{
    EXPECT_EQ(listed({}).size(), 4);
    LogFilter oneDay;
    // Both ends of the range are included: from and to on the same day still list that day's two
    // rows, in ID order.
    oneDay.dates = {{"2024-03-02", "2024-03-02"}};
    EXPECT_EQ(listed(oneDay), (QStringList{"2024-03-02 餐饮 0.00 30.00 B -30.00", "2024-03-02 奖金 50.00 0.00 A 150.00"}));
    LogFilter remark;
    remark.remark = "100%"; // % is text here, not a wildcard
    EXPECT_EQ(listed(remark).size(), 1);
    LogFilter typeAndAccount;
    typeAndAccount.type = "餐饮";
    typeAndAccount.account = "A";
    EXPECT_EQ(listed(typeAndAccount), QStringList{"2024-03-05 餐饮 0.00 20.00 A 130.00"});
    // Ascending by balance, so B's −30 comes ahead of A's 100.
    EXPECT_EQ(listed({}, true, "本次余额").first(), "2024-03-02 餐饮 0.00 30.00 B -30.00");
    EXPECT_EQ(listed({}, true, "不是排序项"), listed({})); // an unknown item orders by the log itself

    const FundFlowLog::Totals all = log().totals({});
    EXPECT_EQ(all.count, 4);
    EXPECT_EQ(all.in->toPlain(), "150.00");
    EXPECT_EQ(all.out->toPlain(), "50.00");
    LogFilter none;
    none.remark = "没有";
    const FundFlowLog::Totals empty = log().totals(none);
    EXPECT_EQ(empty.count, 0);
    // With no row matched the sums are unset rather than zero, so a caller has to test them before
    // reading.
    EXPECT_FALSE(empty.in || empty.out);
}

TEST_F(FundFlowLogTest, RecomputeRewritesOnlyTheChosenAccountsListedRows)
{
    // A's rows carry 100, 150, 130; spoil them, and B's too.
    folder.db().run("UPDATE UList SET AMoney = 999 WHERE BName = '家'");
    const int rewritten = log().recompute({}, false, {}, "A");
    EXPECT_EQ(rewritten, 3);
    EXPECT_EQ(balances("家"), "1000000,999,1500000,1300000"); // B's row untouched
    EXPECT_EQ(balances("别家"), "70000");

    // A row carrying both amounts ends with running − expense.
    const qint64 first = *folder.db().scalarInt("SELECT min(ID) FROM UList WHERE BName = '家'");
    // Worked for A: 0 − 40 = −40, then −40 + 50 = 10, then 10 − 20 = −10. The 100 of income in the
    // first row does not enter its balance.
    log().edit(first, {"2024-03-01", "工资", "一", "100", "40", "A", "爸爸"});
    log().recompute({}, false, {}, "A");
    EXPECT_EQ(balances("家"), "-400000,999,100000,-100000");

    try {
        log().recompute({}, false, {}, "");
        ADD_FAILURE() << "recompute without an account";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message, "请选择 账户名称！");
        EXPECT_EQ(e.field, "account");
    }
}

TEST_F(FundFlowLogTest, RecomputeCarriesTheBalanceThroughRowsMovingNothingInTheListedOrder)
{
    // A's rows by ID: 工资 +100 (03-01), 奖金 +50 (03-02), 餐饮 −20 (03-05). The salary is moved
    // to 03-09, so date order differs from ID order, and the bonus now moves nothing.
    const auto idOf = [&](const char *type) {
        // Finds a row by type, which is unique for 工资 and 奖金. 餐饮 occurs twice in 家, so balanceOf
        // below also asks for account A.
        return *folder.db().scalarInt("SELECT ID FROM UList WHERE BName = '家' AND theType = ?", QString::fromUtf8(type));
    };
    log().edit(idOf("工资"), {"2024-03-09", "工资", "一", "100", "0", "A", "爸爸"});
    log().edit(idOf("奖金"), {"2024-03-02", "奖金", "三", "0", "0", "A", "妈妈"});
    // The bonus row moves nothing, so a recompute that kept its stored balance, or carried on from
    // it, would let 999 through.
    folder.db().run("UPDATE UList SET AMoney = 9990000 WHERE BName = '家'");
    const auto balanceOf = [&](const char *type) {
        return folder.db().scalarText("SELECT AMoney FROM UList WHERE BName = '家' AND theType = ? AND AName = 'A'",
                                      QString::fromUtf8(type));
    };
    // The cases share one database, and each starts from the balances the one before it wrote. By
    // date the rows run bonus 0, food 0 − 20 = −20, salary −20 + 100 = 80.
    const struct
    {
        bool sorted;
        const char *item;
        const char *salary, *bonus, *food;
    } cases[] = {
        {false, "", "1000000", "1000000", "800000"},      // by ID: 100, carried 100, 80
        {true, "日期", "800000", "0", "-200000"},         // by date: carried 0, −20, 80
        {true, "不是排序项", "1000000", "1000000", "800000"}, // the log's own order
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // The bonus row counts among the three although it moves no money.
        EXPECT_EQ(log().recompute({}, c.sorted, QString::fromUtf8(c.item), "A"), 3);
        EXPECT_EQ(balanceOf("工资"), c.salary);
        EXPECT_EQ(balanceOf("奖金"), c.bonus);
        EXPECT_EQ(balanceOf("餐饮"), c.food);
    }
}

TEST_F(FundFlowLogTest, AnEditKeepsTextsLongerThanTheTypingLimit)
{
    const qint64 first = *folder.db().scalarInt("SELECT min(ID) FROM UList WHERE BName = '家'");
    const QString type = QString(25, QChar(0x5de5)), remark = QString(40, 'r');
    log().edit(first, {"2024-03-01", type, remark, "100", "0", "A", "爸爸"});
    EXPECT_EQ(folder.db().scalarText("SELECT theType || '|' || Remark FROM UList WHERE ID = ?", first), type + '|' + remark);
}

TEST_F(FundFlowLogTest, DeletesAndEditsTouchOnlyTheLogOfTheOpenBook)
{
    const QString accountsBefore = folder.db().scalarText("SELECT group_concat(AMoney) FROM SAccount");
    LogFilter b;
    b.account = "B";
    EXPECT_EQ(log().removeAll(b), 1);
    const qint64 first = *folder.db().scalarInt("SELECT min(ID) FROM UList WHERE BName = '家'");
    log().removeRow(first);
    EXPECT_EQ(listed({}).size(), 2);
    // The row was removed above, so its ID no longer names anything to edit.
    EXPECT_THROW(log().edit(first, {"2024-03-01", "x", "", "1", "0", "A", "爸爸"}), ValidationError);
    const qint64 next = *folder.db().scalarInt("SELECT min(ID) FROM UList WHERE BName = '家'");
    EXPECT_THROW(log().edit(next, {"2024-03-01", "x", "", "1.2.3", "0", "A", "爸爸"}), ValidationError);
    EXPECT_THROW(log().edit(next, {"2024-03-01", "x", "", "", "0", "A", "爸爸"}), ValidationError);
    // An empty filter takes every remaining row of the open book, yet the row of 别家 survives.
    EXPECT_EQ(log().removeAll({}), 2);
    EXPECT_EQ(*folder.db().scalarInt("SELECT count(*) FROM UList WHERE BName = '别家'"), 1);
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(AMoney) FROM SAccount"), accountsBefore);
}
