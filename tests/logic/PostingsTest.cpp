/*
 * Tests income and expense postings, transfers between accounts and their listings against a
 * database, by the effect each operation has on things that must agree: the entry row, the account
 * balance, the UList log and the use counts. A save applies an entry, a removal reverses it, and a
 * modification reverses the old entry and then applies the new one, with log rows for each step.
 * Refusals and injected failures must leave the snapshot as it was, and several tests end with
 * LedgerCheck comparing balances with the log.
 */
#include "core/DbError.h"
#include "core/LedgerCheck.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "masterdata/logic/Accounts.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace orvalo;
using test::TestFolder;

namespace {

class PostingsTest : public ::testing::Test
{
protected:
    // Runs after the member initialisers, so the engines already exist when the book is set and
    // have to read CurrentBook at each operation rather than when they are built.
    PostingsTest()
    {
        folder.values().CurrentBook = QStringLiteral("家");
        folder.addBook(QStringLiteral("家"));
    }

    Money balance(const QString &account) { return folder.dm().RetAMoney(account); }
    // An absent value becomes -1, so a lookup that finds nothing cannot be taken for an ID or a
    // count.
    qint64 scalar(const QString &sql) { return folder.db().scalarInt(sql).value_or(-1); }
    QString text(const QString &sql) { return folder.db().scalarText(sql); }

    // Log rows as "account event in out", in ID order.
    QStringList logRows()
    {
        // The line goes on with the balance after the entry and the table it came from, as in "工资卡
        // 新增 1000.50 0.00 =1000.50 InTable".
        QStringList rows;
        Statement st = folder.db().prepare(QStringLiteral("SELECT AName, theE, theIn, theOut, AMoney, theT FROM UList ORDER BY ID"));
        while (st.next())
            rows << QStringLiteral("%1 %2 %3 %4 =%5 %6")
                        .arg(st.text(0), st.text(1), st.money(2).toPlain(), st.money(3).toPlain(), st.money(4).toPlain(),
                             st.text(5));
        return rows;
    }

    // Everything a failed operation must leave as it was.
    QString snapshot()
    {
        // Each query folds a table into one string, and only the columns named here are compared,
        // so an operation that changes another column needs it added.
        QStringList parts;
        for (const char *sql : {"SELECT group_concat(AName || ':' || AMoney || ':' || theCount, ',') FROM SAccount",
                                "SELECT group_concat(ID || IName || IMoney, ',') FROM InTable",
                                "SELECT group_concat(ID || OName || OMoney, ',') FROM OutTable",
                                "SELECT group_concat(ID || CMoney || Remark, ',') FROM ChangeT",
                                "SELECT group_concat(ID || theE || theIn || theOut, ',') FROM UList",
                                "SELECT group_concat(IName || theCount, ',') FROM InD",
                                "SELECT group_concat(FName, ',') FROM SFamily"})
            parts << text(QString::fromUtf8(sql));
        return parts.join('|');
    }

    // Gives field:message for a refusal and an empty string for an accepted operation. Other
    // exceptions, such as DbError, pass through and fail the test.
    QString refusal(const std::function<void()> &operation)
    {
        const QString before = snapshot();
        try {
            operation();
        } catch (const ValidationError &e) {
            EXPECT_EQ(snapshot(), before);
            return e.field + QLatin1Char(':') + e.message;
        }
        return QString();
    }

    // Must be declared before the engines, because members are initialised in declaration order
    // and each engine is built from folder.dm().
    TestFolder folder;
    Postings income{folder.dm(), PostingKind::income()};
    Postings expense{folder.dm(), PostingKind::expense()};
    Transfers transfers{folder.dm()};
};

} // namespace

TEST_F(PostingsTest, ASaveCreatesTypedNamesCountsUseAndMovesTheBalance)
{
    const qint64 id = income.save({"2024-02-10", "工资", "1000.5", "工资卡", "爸爸", "二月"});
    expense.save({"2024-02-11", "食品", "30", "钱包", "妈妈", ""});
    EXPECT_EQ(balance("工资卡"), *Money::parse("1000.5"));
    EXPECT_EQ(balance("钱包"), Money::fromYuan(-30));
    // The account did not exist: the save creates it as type 现金, under the entry's member, in
    // state 启用 and with a use count that starts at 1.
    EXPECT_EQ(text("SELECT theType || FName || thePY || theState || theCount FROM SAccount WHERE AName = '工资卡'"),
              QStringLiteral("现金爸爸GZK启用1"));
    EXPECT_EQ(text("SELECT IName || thePY || theCount FROM InD"), QStringLiteral("工资GZ1"));
    EXPECT_EQ(text("SELECT group_concat(FName) FROM (SELECT FName FROM SFamily ORDER BY ID)"), QStringLiteral("爸爸,妈妈"));
    EXPECT_EQ(logRows(), (QStringList{"工资卡 新增 1000.50 0.00 =1000.50 InTable", "钱包 新增 0.00 30.00 =-30.00 OutTable"}));
    EXPECT_EQ(text("SELECT theDate || theType || Remark || FName || theID FROM UList WHERE ID = 1"),
              QStringLiteral("2024-02-10工资二月爸爸") + QString::number(id));
    income.save({"2024-02-12", "工资", "1", "工资卡", "爸爸", ""});
    EXPECT_EQ(scalar("SELECT theCount FROM InD"), 2);
    EXPECT_EQ(scalar("SELECT theCount FROM SAccount WHERE AName = '工资卡'"), 2);
}

TEST_F(PostingsTest, ModifyReversesTheOldPostingAndAppliesTheNew)
{
    const qint64 id = income.save({"2024-02-10", "工资", "100", "A", "爸爸", ""});
    income.save({"2024-02-10", "工资", "5", "B", "爸爸", ""});
    // Changes the account as well as the amount: A gives back 100 and ends at 0, while B gets 120
    // on top of its 5.
    income.modify(id, {"2024-02-09", "奖金", "120", "B", "爸爸", "改"});
    EXPECT_EQ(balance("A"), Money());
    EXPECT_EQ(balance("B"), Money::fromYuan(125));
    const QStringList log = logRows();
    EXPECT_EQ(log.mid(2), (QStringList{"A 恢复 0.00 100.00 =0.00 InTable", "B 修改 120.00 0.00 =125.00 InTable"}));
    EXPECT_EQ(scalar("SELECT theCount FROM InD WHERE IName = '奖金'"), 0); // use counts only rise on a new save
    EXPECT_EQ(text("SELECT IDate || IName || IMoney || AName || Remark FROM InTable WHERE ID = 1"),
              QStringLiteral("2024-02-09奖金1200000B改"));

    const qint64 out = expense.save({"2024-02-10", "食品", "40", "A", "爸爸", ""});
    // An unchanged entry is still reversed and applied again, so the log grows by two rows while
    // the balance ends where it was.
    expense.modify(out, {"2024-02-10", "食品", "40", "A", "爸爸", ""}); // nothing changed
    EXPECT_EQ(balance("A"), Money::fromYuan(-40));
    EXPECT_EQ(logRows().mid(4), (QStringList{"A 新增 0.00 40.00 =-40.00 OutTable", "A 恢复 40.00 0.00 =0.00 OutTable",
                                             "A 修改 0.00 40.00 =-40.00 OutTable"}));
}

TEST_F(PostingsTest, DeleteRestoresTheBalanceAndDeleteAllKeepsWhatIsNotListed)
{
    const qint64 id = expense.save({"2024-02-10", "食品", "40", "A", "爸爸", ""});
    expense.save({"2024-01-31", "食品", "7", "A", "爸爸", "上月"});
    expense.save({"2024-02-01", "水费", "3", "A", "爸爸", ""});
    expense.remove(id);
    // -40 - 7 - 3 = -50, and taking back the 40 leaves -10.
    EXPECT_EQ(balance("A"), Money::fromYuan(-10));
    EXPECT_EQ(logRows().last(), QStringLiteral("A 删除 40.00 0.00 =-10.00 OutTable"));
    // Counts on today lying in February 2024, which TestFolder supplies as this test sets no date:
    // 2024-02-01 goes, 2024-01-31 stays.
    EXPECT_EQ(expense.removeAll(EntryFilter::thisMonth()), 1);
    EXPECT_EQ(balance("A"), Money::fromYuan(-7));
    EXPECT_EQ(text("SELECT group_concat(Remark) FROM OutTable"), QStringLiteral("上月"));
    EXPECT_EQ(expense.removeAll(EntryFilter::thisMonth()), 0);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(PostingsTest, TheProfitAndLossRowsOfReturnsChangeOnlyThroughTheInvestmentsRecords)
{
    OpenAmounts investments(folder.dm(), OpenAmountKind::investment());
    OpenAmountRecords returns(folder.dm(), OpenAmountKind::investment());
    folder.values().TodayText = QStringLiteral("2024-03-09");
    const qint64 fund = investments.save({"2024-03-01", "基金", "1000", "A", "爸爸", ""});
    // Books 500 returned and 80 of profit; the profit becomes an income row with the remark 投资收益.
    const qint64 gain = returns.giveReturn(fund, {"2024-03-02", "500", "80", "A", "爸爸", ""});
    returns.giveReturn(fund, {"2024-03-03", "0", "-30", "A", "爸爸", ""});
    returns.remove(gain); // books an expense "删除投资记录" of 80
    // Typed by hand with the same remark: an ordinary posting.
    const qint64 typed = income.save({"2024-03-04", "工资", "5", "A", "爸爸", "投资收益"});
    EXPECT_EQ(balance("A"), Money::fromYuan(-1000 + 500 + 80 - 30 - 500 - 80 + 5));

    const QString refused = QStringLiteral("row:该记录属于 投资 收益记录，请在 投资 的 收益记录 中修改或删除！");
    // Two income rows carry the remark 投资收益 by now; scalar takes the first one found, which has to
    // be the row booked by the return and not the typed one.
    const auto idOf = [&](const char *table, const char *remark) {
        return scalar(QStringLiteral("SELECT ID FROM %1 WHERE Remark = '%2'").arg(table, QString::fromUtf8(remark)));
    };
    const struct
    {
        Postings *postings;
        qint64 id;
    } rows[] = {{&income, idOf("InTable", "投资收益")}, {&expense, idOf("OutTable", "投资亏损")},
                {&expense, idOf("OutTable", "删除投资记录")}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        // idOf gives -1 when no row has the remark, and operations on a row that is not there
        // would prove nothing.
        ASSERT_GT(r.id, 0);
        EXPECT_EQ(refusal([&] { r.postings->remove(r.id); }), refused);
        EXPECT_EQ(refusal([&] { r.postings->modify(r.id, {"2024-03-05", "基金", "1", "A", "爸爸", "改"}); }), refused);
        // One protected row in the listing refuses the whole removal, so the rows that could have
        // gone stay too.
        EXPECT_EQ(refusal([&] { r.postings->removeAll({}); }), refused);
    }
    EXPECT_EQ(balance("A"), Money::fromYuan(-1025));

    // The typed row has the same remark and can be removed, so the protection does not go by the
    // remark.
    income.remove(typed);
    EXPECT_EQ(balance("A"), Money::fromYuan(-1030));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(PostingsTest, RefusalsComeInOrderAndWriteNothing)
{
    const struct
    {
        PostingInput input;
        // Chooses modify or save, because the two word the missing amount differently: modify has
        // a blank after 金额.
        bool modifying;
        const char *refusal;
    } cases[] = {
        {{"2024-02-10", "", "", "", "", ""}, false, "category:请选择 支出类别！"},
        {{"2024-02-10", "食品", "", "", "", ""}, false, "amount:金额不能为空！请重新录入！"},
        {{"2024-02-10", "食品", " ", "A", "M", ""}, true, "amount:金额 不能为空！请重新录入！"},
        {{"2024-02-10", "食品", "12元", "", "", ""}, false, "amount:金额 必须是数字！请重新录入！"},
        {{"2024-02-10", "食品", "12", "", "", ""}, false, "account:请选择 账户名称！"},
        {{"2024-02-10", "食品", "12", "A", "", ""}, false, "member:请选择 家庭成员！"},
    };
    const qint64 id = expense.save({"2024-02-10", "食品", "1", "A", "M", ""});
    // save returns an ID and modify nothing, so the cast to void gives both branches of the
    // conditional the same type.
    for (const auto &c : cases)
        EXPECT_EQ(refusal([&] { c.modifying ? expense.modify(id, c.input) : (void)expense.save(c.input); }),
                  QString::fromUtf8(c.refusal));
    EXPECT_EQ(refusal([&] { income.save({"2024-02-10", "", "1", "A", "M", ""}); }),
              QStringLiteral("category:请选择 收入类别！"));
}

TEST_F(PostingsTest, AFailureInTheMiddleOfAnOperationLeavesEverythingAsBefore)
{
    // Both entries are saved before the trigger exists, so that the modify and remove operations
    // have something to reverse.
    const qint64 in = income.save({"2024-02-10", "工资", "100", "A", "爸爸", ""});
    const qint64 move = transfers.save({"2024-02-10", "A", "B", "30", "爸爸", ""});
    const QString before = snapshot();
    // The log insert fails after names, counts, balance and row have been written.
    folder.db().exec("CREATE TEMP TRIGGER fail BEFORE INSERT ON UList BEGIN SELECT RAISE(ABORT, 'injected'); END");
    // The first operation uses three new names, so its rollback has to take back the created names
    // as well as the entry.
    const std::function<void()> operations[] = {
        [&] { income.save({"2024-02-11", "新类别", "5", "新账户", "新人", ""}); },
        [&] { income.modify(in, {"2024-02-11", "工资", "50", "B", "爸爸", ""}); },
        [&] { income.remove(in); },
        [&] { income.removeAll(EntryFilter()); },
        [&] { transfers.save({"2024-02-11", "B", "C", "5", "爸爸", ""}); },
        [&] { transfers.modify(move, {"2024-02-11", "A", "C", "5", "爸爸", ""}); },
        [&] { transfers.remove(move); },
    };
    // All operations run in turn against the same snapshot, so something left behind by one would
    // also show in the next.
    for (const auto &operation : operations) {
        EXPECT_THROW(operation(), DbError);
        EXPECT_EQ(snapshot(), before);
    }
    folder.db().exec("DROP TRIGGER fail");
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(PostingsTest, TransfersMoveBothAccountsAndLogSourceFirst)
{
    // The same account on both sides is refused before the amount and member are looked at.
    EXPECT_EQ(refusal([&] { transfers.save({"2024-02-10", "A", "A", "", "", ""}); }),
              QStringLiteral("destination:到账账户 不能与 原账户 一样！请重新选择！"));
    const struct
    {
        TransferInput input;
        const char *refusal;
    } cases[] = {
        {{"2024-02-10", "", "B", "1", "M", ""}, "source:请选择 原账户！"},
        {{"2024-02-10", "A", "", "1", "M", ""}, "destination:请选择 到账账户！"},
        {{"2024-02-10", "A", "B", "", "M", ""}, "amount:金额 不能为空！请重新录入！"},
        {{"2024-02-10", "A", "B", "x", "M", ""}, "amount:金额 必须是数字！请重新录入！"},
        {{"2024-02-10", "A", "B", "1", "", ""}, "member:请选择 家庭成员！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal([&] { transfers.save(c.input); }), QString::fromUtf8(c.refusal));

    const qint64 id = transfers.save({"2024-02-10", "A", "B", "100", "爸爸", "存钱"});
    transfers.save({"2024-02-10", "B", "A", "1", "爸爸", ""});
    EXPECT_EQ(text("SELECT group_concat(Remark, '|') FROM ChangeT"), QStringLiteral("存钱 A->B| B->A"));
    EXPECT_EQ(balance("A"), Money::fromYuan(-99));
    EXPECT_EQ(balance("B"), Money::fromYuan(99));
    EXPECT_EQ(logRows().mid(0, 2), (QStringList{"A 新增 0.00 100.00 =-100.00 ChangeT", "B 新增 100.00 0.00 =100.00 ChangeT"}));
    EXPECT_EQ(text("SELECT theType || '/' || Remark FROM UList WHERE ID = 1"), QStringLiteral("转账/存钱 A->B"));

    // The input already ends in the new route A->C, so it is stored as given; on the save above
    // the route was added, turning 存钱 into 存钱 A->B.
    transfers.modify(id, {"2024-02-10", "A", "C", "100", "爸爸", "存钱 A->C"});
    EXPECT_EQ(text("SELECT Remark FROM ChangeT WHERE ID = 1"), QStringLiteral("存钱 A->C")); // no second suffix
    EXPECT_EQ(balance("B"), Money::fromYuan(-1));
    EXPECT_EQ(balance("C"), Money::fromYuan(100));
    // Both sides of the old transfer are reversed before the new one is applied, source first each
    // time: A goes -99, 1, -99 and B ends at 99 - 100 = -1.
    EXPECT_EQ(logRows().mid(4), (QStringList{"A 恢复 100.00 0.00 =1.00 ChangeT", "B 恢复 0.00 100.00 =-1.00 ChangeT",
                                             "A 修改 0.00 100.00 =-99.00 ChangeT", "C 修改 100.00 0.00 =100.00 ChangeT"}));
    transfers.remove(id);
    EXPECT_EQ(balance("A"), Money::fromYuan(1));
    EXPECT_EQ(balance("C"), Money());
    EXPECT_EQ(logRows().mid(8), (QStringList{"A 删除 100.00 0.00 =1.00 ChangeT", "C 删除 0.00 100.00 =0.00 ChangeT"}));
}

TEST_F(PostingsTest, EveryBalanceEqualsItsLogAfterAnyRandomSequence)
{
    const QStringList accounts = {"A", "B", "C", "D"};
    // Fixed seeds make a failure repeatable. The book is not emptied between seeds, so each
    // sequence continues from what the earlier ones left.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 random(seed);
        const auto pick = [&](const QStringList &list) { return list[int(random() % list.size())]; };
        // Units are 1/10000 yuan, so the range runs from -20 to just under 180 yuan; negative
        // amounts must be accepted as well.
        const auto amount = [&] { return Money::fromUnits(qint64(random() % 2000000) - 200000).toPlain(); };
        // Months 01 and 02 only, so that this month and the history can both find rows for the
        // mass removals.
        const auto date = [&] { return QStringLiteral("2024-%1-15").arg(1 + int(random() % 2), 2, 10, QLatin1Char('0')); };
        for (int step = 0; step < 150; ++step) {
            Postings &postings = random() % 2 ? income : expense;
            // Read afresh at each step, because the step before may have removed rows, and an ID
            // picked from an old list might no longer exist.
            const QList<Postings::Row> existing = postings.rows();
            const QList<Transfers::Row> moves = transfers.rows();
            const QString a = pick(accounts);
            // A transfer to its own source would be refused, so an equal pick becomes another
            // account such as A2, which widens the set beyond the four.
            QString b = pick(accounts);
            if (b == a)
                b = a + QStringLiteral("2");
            switch (random() % 7) {
            case 0:
            case 1:
                postings.save({date(), "类别", amount(), a, "M", ""});
                break;
            case 2:
                if (!existing.isEmpty())
                    postings.modify(existing[int(random() % existing.size())].id, {date(), "类别", amount(), a, "M", ""});
                break;
            case 3:
                if (!existing.isEmpty())
                    postings.remove(existing[int(random() % existing.size())].id);
                break;
            case 4:
                transfers.save({date(), a, b, amount(), "M", ""});
                break;
            case 5:
                if (!moves.isEmpty())
                    transfers.modify(moves[int(random() % moves.size())].id, {date(), a, b, amount(), "M", ""});
                break;
            case 6:
                // Mass removal is kept to about one in ten of these steps; at higher odds it would
                // keep emptying the tables and leave little to modify.
                if (random() % 10 == 0)
                    (random() % 2 ? postings.removeAll(EntryFilter::thisMonth()) : transfers.removeAll(EntryFilter::history()));
                else if (!moves.isEmpty())
                    transfers.remove(moves[int(random() % moves.size())].id);
                break;
            }
        }
        const LedgerCheck check = LedgerCheck::run(folder.db(), "家");
        EXPECT_EQ(check.quickCheck, QStringLiteral("ok"));
        for (const auto &drift : check.drifts)
            ADD_FAILURE() << "seed " << seed << ": " << drift.account.toStdString() << " "
                          << drift.balance.toPlain().toStdString() << " vs " << drift.logged.toPlain().toStdString();
        // The balance also equals what the remaining postings add up to.
        for (const QString &account : folder.db().scalarText("SELECT group_concat(AName) FROM SAccount").split(',')) {
            // Rebuilt from the entries alone, without the log: a mistake that put the same wrong
            // figure into balance and log would pass the check above but not this one.
            Money expected;
            for (const auto &r : income.rows())
                expected += r.account == account ? r.amount : Money();
            for (const auto &r : expense.rows())
                expected -= r.account == account ? r.amount : Money();
            for (const auto &r : transfers.rows())
                expected += (r.destination == account ? r.amount : Money()) - (r.source == account ? r.amount : Money());
            EXPECT_EQ(balance(account), expected) << "seed " << seed << " " << account.toStdString();
        }
    }
}

TEST_F(PostingsTest, ListsFollowTheFilterAndTheEntryOrder)
{
    income.save({"2024-02-03", "工资", "10", "A", "爸爸", "Bonus%"});
    income.save({"2024-01-20", "奖金", "20", "B", "妈妈", ""});
    income.save({"2024-02-01", "工资", "30", "A", "妈妈", "bonus"});
    const EntryTable table = income.listing();
    EXPECT_EQ(table.totals(folder.dm(), EntryFilter()), std::make_pair(qint64(3), Money::fromYuan(60)));
    EXPECT_EQ(table.totals(folder.dm(), EntryFilter::thisMonth()), std::make_pair(qint64(2), Money::fromYuan(40)));
    EXPECT_EQ(table.totals(folder.dm(), EntryFilter::history()), std::make_pair(qint64(1), Money::fromYuan(20)));
    EntryFilter query;
    query.period = EntryFilter::Period::Between;
    query.from = "2024-01-20";
    query.to = "2024-02-01";
    EXPECT_EQ(table.listedIds(folder.dm(), query), (QList<qint64>{3, 2})); // EntryOrder 3: ID descending
    // from and to keep their old values but no longer apply: row 1, dated 2024-02-03, counts
    // again.
    query.period = EntryFilter::Period::All;
    query.remark = "BONUS";
    query.account = "A";
    // Matches Bonus% and bonus: part of the remark is enough and case is ignored.
    EXPECT_EQ(table.totals(folder.dm(), query).first, 2);
    // Taken literally: as a LIKE wildcard it would match both rows on A, not just Bonus%.
    query.remark = "%";
    EXPECT_EQ(table.totals(folder.dm(), query).first, 1);
    // The codes sort by ID ascending, date ascending, ID descending and date descending; row 2 has
    // the earliest date and row 1 the latest.
    const std::pair<const char *, QList<qint64>> orders[] = {
        {"1", {1, 2, 3}}, {"2", {2, 3, 1}}, {"3", {3, 2, 1}}, {"4", {1, 3, 2}}};
    for (const auto &[code, ids] : orders) {
        folder.values().EntryOrder = QString::fromUtf8(code);
        EXPECT_EQ(table.listedIds(folder.dm(), EntryFilter()), ids) << code;
    }
    EXPECT_EQ(Postings(folder.dm(), PostingKind::expense()).listing().totals(folder.dm(), EntryFilter()).second, Money());
}

TEST_F(PostingsTest, AResultOutsideTheExactRangeIsRefusedWithNothingWritten)
{
    const qint64 in = income.save({"2024-02-10", "工资", "1", "满", "爸爸", ""});
    const qint64 low = income.save({"2024-02-10", "工资", "1", "空", "爸爸", ""});
    const qint64 move = transfers.save({"2024-02-10", "满", "空", "1", "爸爸", ""});
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // Leaves room for 5 units, while one yuan is 10000. Modifying the entry from 1 to 2 first
    // takes back 10000 and then adds 20000, which would end at max + 9995.
    folder.db().run("UPDATE SAccount SET AMoney = ? WHERE AName = '满'", max - 5);
    folder.db().run("UPDATE SAccount SET AMoney = ? WHERE AName = '空'", std::numeric_limits<qint64>::min() + 5);
    const QString range = QStringLiteral("amount:") + Money::outOfRangeMessage();
    // The last case is refused for the amount itself: 10000000000 yuan is 10^14 units and would
    // fit into 64 bits, but the input is larger than an amount may be.
    const struct
    {
        const char *what;
        std::function<void()> operation;
        QString refusal;
    } cases[] = {
        {"income onto a full account", [&] { income.save({"2024-02-10", "工资", "1", "满", "爸爸", ""}); }, range},
        {"expense from an empty one", [&] { expense.save({"2024-02-10", "食品", "1", "空", "爸爸", ""}); }, range},
        {"modify raising the amount", [&] { income.modify(in, {"2024-02-10", "工资", "2", "满", "爸爸", ""}); }, range},
        {"deleting an income from the low one", [&] { income.remove(low); }, range},
        {"transfer into the full one", [&] { transfers.save({"2024-02-10", "空", "满", "9", "爸爸", ""}); }, range},
        {"reversing a transfer", [&] { transfers.remove(move); }, range},
        {"eleven digits", [&] { income.save({"2024-02-10", "工资", "10000000000", "A", "爸爸", ""}); },
         QStringLiteral("amount:") + Money::tooLargeMessage()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(c.operation), c.refusal) << c.what;

    // The running totals are held to the same range, through the CHECK on their column.
    folder.db().run("UPDATE UTotals SET theSum = ? WHERE theTable = 'InTable'", max);
    // B has plenty of room, so only the total can fail; the refusal must read like the balance one
    // and not surface as a DbError.
    EXPECT_EQ(refusal([&] { income.save({"2024-02-10", "工资", "1", "B", "爸爸", ""}); }), range);
}

TEST_F(PostingsTest, AReversalOnADeletedAccountBringsItBackSoTheBalanceKeepsToTheLog)
{
    // Each case has its own folder, since the operations change what the next would start from.
    // folder comes first because the engines are built from it.
    struct Book
    {
        TestFolder folder;
        Postings in{folder.dm(), PostingKind::income()};
        Postings out{folder.dm(), PostingKind::expense()};
        Transfers moves{folder.dm()};
        qint64 inId = 0, outId = 0, moveId = 0;
    };
    const struct
    {
        const char *what;
        std::function<void(Book &)> operation;
        const char *balance; // of the deleted account afterwards
    } cases[] = {
        {"delete income", [](Book &b) { b.in.remove(b.inId); }, "-100"},
        {"delete expense", [](Book &b) { b.out.remove(b.outId); }, "40"},
        {"modify income to another account",
         [](Book &b) { b.in.modify(b.inId, {"2024-02-10", "工资", "100", "另", "爸爸", ""}); }, "-100"},
        {"delete transfer", [](Book &b) { b.moves.remove(b.moveId); }, "60"},
        {"modify transfer", [](Book &b) { b.moves.modify(b.moveId, {"2024-02-10", "另", "钱包", "60", "爸爸", ""}); },
         "60"},
    };
    for (const auto &c : cases) {
        Book b;
        b.folder.values().CurrentBook = QStringLiteral("家");
        // 卡 stands at 100 - 40 - 60 = 0 when it is deleted, so the expected balance is just the
        // reversal: -100 for the income, 40 for the expense, 60 for the transfer.
        b.inId = b.in.save({"2024-02-10", "工资", "100", "卡", "妈妈", ""});
        b.outId = b.out.save({"2024-02-10", "食品", "40", "卡", "妈妈", ""});
        b.moveId = b.moves.save({"2024-02-10", "卡", "钱包", "60", "妈妈", ""});
        Accounts(b.folder.dm()).remove(*b.folder.db().scalarInt("SELECT ID FROM SAccount WHERE AName = '卡'"));
        c.operation(b);

        EXPECT_TRUE(LedgerCheck::run(b.folder.db(), "家").ok()) << c.what;
        // The account comes back under 妈妈, the member of the original entries, even where the
        // modification names 爸爸.
        EXPECT_EQ(b.folder.db().scalarText("SELECT theType || '/' || FName || '/' || AMoney FROM SAccount WHERE AName = '卡'"),
                  QStringLiteral("现金/妈妈/") + QString::number(Money::parse(c.balance)->units()))
            << c.what;
    }
}

TEST_F(PostingsTest, NamesAndRemarksAreHeldToTheirLengthsAndBlankNamesAreEmpty)
{
    // The character takes three bytes in UTF-8, so accepting 20 of them shows that the limit
    // counts characters, not bytes.
    const QString name20(20, QChar(0x540D)), name21(21, QChar(0x540D));
    const QString remark255(255, QLatin1Char('r')), remark256(256, QLatin1Char('r'));
    const struct
    {
        std::function<void()> operation;
        QString refusal; // empty: accepted
    } cases[] = {
        {[&] { expense.save({"2024-02-10", name21, "1", "A", "M", ""}); }, "category:支出类别 长度不能大于20！"},
        {[&] { expense.save({"2024-02-10", "食品", "1", name21, "M", ""}); }, "account:账户名称 长度不能大于20！"},
        {[&] { expense.save({"2024-02-10", "食品", "1", "A", name21, ""}); }, "member:家庭成员 长度不能大于20！"},
        {[&] { expense.save({"2024-02-10", "食品", "1", "A", "M", remark256}); }, "remark:备注 长度不能大于255！"},
        {[&] { expense.save({"2024-02-10", "   ", "1", "A", "M", ""}); }, "category:请选择 支出类别！"},
        {[&] { expense.save({"2024-02-10", "食品", "1", "A", " ", ""}); }, "member:请选择 家庭成员！"},
        {[&] { transfers.save({"2024-02-10", name21, "B", "1", "M", ""}); }, "source:原账户 长度不能大于20！"},
        {[&] { transfers.save({"2024-02-10", "A", name21, "1", "M", ""}); }, "destination:到账账户 长度不能大于20！"},
        {[&] { transfers.save({"2024-02-10", "A", "B", "1", "M", remark256}); }, "remark:备注 长度不能大于255！"},
        {[&] { expense.save({"2024-02-10", name20, "1", name20, name20, remark255}); }, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(c.operation), c.refusal) << c.refusal.toStdString();
    // Only the last case, with each text at its limit, is accepted and leaves a row.
    EXPECT_EQ(scalar("SELECT count(*) FROM OutTable"), 1);
}
