/*
 * Tests debts, credits and investments: rows with an open amount that records pay down and changes
 * raise or lower, each moving money on an account. An operation touches several tables at once, so
 * the tests compare the row, the balances and the log rows in UList after it, and often finish
 * with the ledger check. Refused operations must write nothing, and neither may one that fails
 * halfway. A random run mixes these with postings, transfers and plans to look for drift between
 * balances, log and totals. Each test has a book of its own, but the loops inside a test share it.
 */
#include "core/DbError.h"
#include "core/LedgerCheck.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "plans/logic/Plans.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <random>

using namespace orvalo;

namespace {

class OpenAmountsTest : public ::testing::Test
{
protected:
    // The fixed today matters for deletions, whose log rows carry this date instead of the date of
    // the deleted record.
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().CurrentBook = "家";
        folder.values().TodayText = "2024-03-20";
        folder.dm().NewFamily("爸爸");
        folder.dm().NewAccount("A", "爸爸");
        folder.dm().NewAccount("B", "爸爸");
    }

    TfrmDM &dm() { return folder.dm(); }
    QString balance(const QString &account) { return dm().RetAMoney(account).toPlain(); }
    QString text(const QString &sql) { return folder.db().scalarText(sql); }

    // "type event in out account date remark" of each log row of a source table, in order.
    QStringList log(const QString &table)
    {
        // Ordering by ID keeps the rows in the order they were written, so the newest is last.
        // Bind positions start at 1, result columns at 0.
        Statement st = folder.db().prepare(
            "SELECT theType, theE, theIn, theOut, AName, theDate, Remark FROM UList WHERE theT = ? ORDER BY ID");
        st.bind(1, table);
        QStringList rows;
        while (st.next())
            rows << QStringList{st.text(0), st.text(1), st.money(2).toPlain(), st.money(3).toPlain(), st.text(4),
                                st.text(5), st.text(6)}
                        .join(' ');
        return rows;
    }

    // Every table an operation may write, to compare before and after a refusal or a failure.
    QString snapshot()
    {
        // A table left out of this list would not be compared, so one that an operation newly
        // writes to has to be added here.
        return test::tableSnapshot(folder.db(), {"SAccount", "SFamily", "PD", "TD", "Borrow", "BorrowR", "BList", "Debt", "DebtR",
                                             "DList", "TTable", "TTableR", "TList", "InTable", "OutTable", "UList", "UTotals"});
    }

    // Runs an operation that should be refused and returns the message, checking on the way that
    // no table changed. An empty result means the operation went through and its writes remain.
    // Other exceptions, such as a database error, pass on to the test.
    QString refusal(const std::function<void()> &operation)
    {
        const QString before = snapshot();
        try {
            operation();
        } catch (const ValidationError &e) {
            EXPECT_EQ(snapshot(), before) << e.message.toStdString();
            return e.message;
        }
        return {};
    }

    test::TestFolder folder;
};

// What differs between debts and credits, so that one test body can serve both. Borrowing 1000
// raises the account by 1000 and lending 1000 lowers it; a repayment moves money the opposite way,
// which the tests write as the negated sign. The texts are the exact refusal messages and the
// event name used in the log.
struct Side
{
    const OpenAmountKind &kind;
    int sign; // +1: a new row raises the account
    const char *over, *zero, *empty, *noAccount, *blocked, *recordLog;
};

const Side Sides[] = {
    {OpenAmountKind::debt(), +1, "还债金额 不能大于债务金额！", "还债金额 不能小于或等于零！", "还债金额 不能为空！",
     "请选择 帐户名称！", "该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。", "还债"},
    {OpenAmountKind::credit(), -1, "收债金额 不能大于债权金额！", "收债金额 不能小于或等于零！", "收债金额 不能为空！",
     "请选择 账户名称！", "该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。", "收债"},
};

// Expects an amount without a sign of its own. Zero would become "-0.00" for a credit, so zero
// balances are compared with plain "0.00" instead.
QString signedText(int sign, const char *amount)
{
    return (sign > 0 ? QString() : QStringLiteral("-")) + QString::fromUtf8(amount);
}

} // namespace

TEST_F(OpenAmountsTest, DebtsAndCreditsSettleByRecordsRefuseBadOnesAndUndoDeletedOnes)
{
    for (const Side &s : Sides) {
        SCOPED_TRACE(s.kind.word.toStdString());
        // Both rounds use accounts A and B in the same book. Clearing the balances keeps a failed
        // first round from spoiling the numbers of the second.
        folder.db().run("UPDATE SAccount SET AMoney = 0");
        OpenAmounts rows(dm(), s.kind);
        OpenAmountRecords records(dm(), s.kind);
        const qint64 id = rows.save({"2024-03-01", "老王", "1000", "A", "爸爸", "借"});
        EXPECT_EQ(balance("A"), signedText(s.sign, "1000.00"));
        // A new counterparty became a contact.
        EXPECT_EQ(text("SELECT PName FROM PD"), "老王");

        // An empty expected message means that some message must come but its wording is left
        // open. 1000.01 is a single hundredth above the open 1000.
        const struct
        {
            const char *amount;
            QString message;
        } refused[] = {{"", s.empty}, {"1000.01", s.over}, {"0", s.zero}, {"-5", s.zero}, {"abc", ""}};
        for (const auto &r : refused) {
            const QString message = refusal([&] { records.repay(id, {"2024-03-05", r.amount, "B", "爸爸", ""}); });
            if (r.message.isEmpty())
                EXPECT_FALSE(message.isEmpty()) << r.amount;
            else
                EXPECT_EQ(message, r.message) << r.amount;
        }
        EXPECT_EQ(refusal([&] { records.repay(id, {"2024-03-05", "10", "", "爸爸", ""}); }), s.noAccount);
        // An unknown account is refused with the same message as an empty one; a repayment does
        // not open it.
        EXPECT_EQ(refusal([&] { records.repay(id, {"2024-03-05", "10", "不存在", "爸爸", ""}); }), s.noAccount);
        EXPECT_EQ(refusal([&] { records.repay(id, {"2024-03-05", "10", "B", "", ""}); }), "请选择 家庭成员！");

        // 0.30 repaid by 0.10 and 0.20 is exact: the whole amount then settles the row.
        const qint64 first = records.repay(id, {"2024-03-05", "999.9", "B", "爸爸", "一"});
        records.repay(id, {"2024-03-06", "0.1", "B", "爸爸", "二"});
        // The two repayments add up to 999.9 + 0.1 = 1000.00, so the open amount reaches exactly
        // zero while the record total holds everything repaid.
        EXPECT_TRUE(rows.row(id)->amount.isZero());
        EXPECT_EQ(rows.row(id)->recordTotal.toPlain(), "1000.00");
        EXPECT_EQ(balance("B"), signedText(-s.sign, "1000.00"));
        // The first part of the totals is the number of matching rows: the row now counts as
        // settled and no longer as open.
        const EntryTable listing = rows.listing();
        EXPECT_EQ(listing.totals(dm(), EntryFilter::only(EntryFilter::Remaining::Settled)).first, 1);
        EXPECT_EQ(listing.totals(dm(), EntryFilter::only(EntryFilter::Remaining::Open)).first, 0);
        EXPECT_FALSE(refusal([&] { records.repay(id, {"2024-03-07", "1", "B", "爸爸", ""}); }).isEmpty());

        // A row with records cannot be deleted. The records have to go first, and each one removed
        // gives its amount back to the open amount and takes it off the record total.
        EXPECT_EQ(refusal([&] { rows.remove(id); }), s.blocked);
        records.remove(first);
        EXPECT_EQ(rows.row(id)->amount.toPlain(), "999.90");
        EXPECT_EQ(rows.row(id)->recordTotal.toPlain(), "0.10");
        // Undoing a repaid debt puts 999.90 back into B, so it stands in the incoming column;
        // undoing a collected credit takes it out again. The date is the fixture's today and not
        // the 2024-03-05 of the record.
        EXPECT_EQ(log(s.kind.recordTable).last(),
                  QStringList({s.recordLog, "删除", s.sign > 0 ? "999.90" : "0.00", s.sign > 0 ? "0.00" : "999.90", "B",
                               "2024-03-20", QString::fromUtf8(s.recordLog) + " 删除"})
                      .join(' '));
        // Only the record of 0.1 is left, so the first one in the list is the right one. After it
        // is gone the row itself can be deleted, and both accounts return to zero.
        records.remove(records.records(id).first().id);
        rows.remove(id);
        EXPECT_EQ(balance("A"), "0.00");
        EXPECT_EQ(balance("B"), "0.00");
        EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
    }
}

TEST_F(OpenAmountsTest, ModifyReversesTheStoredRowAndChangesMoveTheirOwnMoney)
{
    for (const Side &s : Sides) {
        SCOPED_TRACE(s.kind.word.toStdString());
        // Accounts of their own for each side, named new by the postings.
        const QString a = s.kind.word + "A", b = s.kind.word + "B";
        OpenAmounts rows(dm(), s.kind);
        const qint64 id = rows.save({"2024-03-01", "老王", "1000", a, "爸爸", ""});
        rows.modify(id, {"2024-03-02", "老李", "800", b, "新人", "改"});
        // The edit undoes the stored 1000 on the old account and books 800 on the new one. The log
        // therefore shows three events: the entry, the reversal and the modified booking.
        EXPECT_EQ(balance(a), "0.00");
        EXPECT_EQ(balance(b), signedText(s.sign, "800.00"));
        QStringList events;
        for (const QString &row : log(s.kind.table))
            events << row.section(' ', 1, 1);
        EXPECT_EQ(events, (QStringList{"新增", "恢复", "修改"}));
        EXPECT_EQ(text("SELECT count(*) FROM SFamily WHERE FName = '新人'"), "1");

        // The open amount goes 800 + 50 - 2000 = -1150. The money moves on the account named in
        // each change, here the first one: 50 - 2000 = -1950 for a debt and the opposite for a
        // credit.
        rows.increase(id, {"2024-03-03", "50", a, "爸爸", "加"});
        rows.decrease(id, {"2024-03-04", "2000", a, "爸爸", "减"}); // more than open: accepted
        EXPECT_EQ(rows.row(id)->amount.toPlain(), "-1150.00");
        EXPECT_EQ(balance(a), signedText(-s.sign, "1950.00"));
        const auto changes = rows.changes(id);
        ASSERT_EQ(changes.size(), 2);
        // Changes are listed newest first, and a decrease is stored as a negative amount.
        EXPECT_EQ(changes[0].amount.toPlain(), "-2000.00");
        EXPECT_EQ(changes[1].amount.toPlain(), "50.00");
        // A negative open amount is neither open nor settled.
        EXPECT_EQ(rows.listing().totals(dm(), EntryFilter::only(EntryFilter::Remaining::Open)).first, 0);
        EXPECT_EQ(rows.listing().totals(dm(), EntryFilter::only(EntryFilter::Remaining::Settled)).first, 0);
        EXPECT_EQ(refusal([&] { rows.increase(id, {"2024-03-03", "", "A", "爸爸", ""}); }), "金额 不能为空！请录入 金额！");
        EXPECT_EQ(refusal([&] { rows.increase(id, {"2024-03-03", "5", "", "爸爸", ""}); }),
                  "账户名称 不能为空！请选择 账户名称！");
        EXPECT_EQ(refusal([&] { rows.increase(id, {"2024-03-03", "5", "A", "", ""}); }),
                  "家庭成员 不能为空！请选择 家庭成员！");
        EXPECT_EQ(refusal([&] { rows.save({"2024-03-01", "", "1", "A", "爸爸", ""}); }), s.kind.emptyName);
        EXPECT_EQ(refusal([&] { rows.modify(id, {"2024-03-01", "老王", "", "A", "爸爸", ""}); }), s.kind.emptyAmountModify);
        // Unlike records, changes do not block the deletion of their row. The check after it shows
        // that balances and log still agree.
        rows.remove(id);
        EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
    }
}

TEST_F(OpenAmountsTest, AWrittenOffCreditIsSettledWithoutMovingMoney)
{
    OpenAmounts credits(dm(), OpenAmountKind::credit());
    OpenAmountRecords collections(dm(), OpenAmountKind::credit());
    const qint64 id = credits.save({"2024-03-01", "老王", "500", "A", "爸爸", ""});
    collections.repay(id, {"2024-03-02", "200", "B", "爸爸", ""});
    // Counted just before the write-off, so that the comparison below covers this one step.
    const qint64 logRows = *folder.db().scalarInt("SELECT count(*) FROM UList");
    collections.writeOff(id);
    // 300 was still open. The write-off clears it, but the record total stays at the 200 that was
    // really collected, and neither account moves.
    EXPECT_TRUE(credits.row(id)->amount.isZero());
    EXPECT_EQ(credits.row(id)->recordTotal.toPlain(), "200.00");
    EXPECT_EQ(balance("A"), "-500.00");
    EXPECT_EQ(balance("B"), "200.00");
    EXPECT_EQ(*folder.db().scalarInt("SELECT count(*) FROM UList"), logRows);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(OpenAmountsTest, InvestmentReturnsBookProfitsAndLossesAndTheirDeletesAreLogged)
{
    OpenAmounts investments(dm(), OpenAmountKind::investment());
    OpenAmountRecords returns(dm(), OpenAmountKind::investment());
    const qint64 id = investments.save({"2024-03-01", "基金", "1000", "A", "爸爸", "买"});
    EXPECT_EQ(log("TTable"), QStringList{"基金 新增 0.00 1000.00 A 2024-03-01 买"});
    EXPECT_EQ(text("SELECT theCount FROM TD WHERE TName = '基金'"), "1");

    // The cases build on each other, so their order matters. Account A starts at -1000: a profit
    // of 120 makes it -880, then 500 of principal with a loss of 50 makes it -430. The profit
    // total goes from 120 to 70. A return of zero principal and zero profit changes no amount and
    // writes neither a log row nor an entry.
    const struct
    {
        const char *principal, *profit;
        const char *open, *profitTotal, *balance;
        // A loss is logged as a negative incoming amount, not as an outgoing one, and a principal
        // of zero gets no log row.
        QStringList logged;
        const char *entry; // the income or expense row written
    } cases[] = {
        {"0", "120", "1000.00", "120.00", "-880.00", {"收益 新增 120.00 0.00 A 2024-03-05 r"}, "InTable 120.00 投资收益"},
        {"500", "-50", "500.00", "70.00", "-430.00",
         {"收回本金 新增 500.00 0.00 A 2024-03-05 r", "收益 新增 -50.00 0.00 A 2024-03-05 r"}, "OutTable 50.00 投资亏损"},
        {"0", "0", "500.00", "70.00", "-430.00", {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.principal + std::string("/") + c.profit);
        const qint64 logged = *folder.db().scalarInt("SELECT count(*) FROM UList");
        const qint64 entries = *folder.db().scalarInt("SELECT (SELECT count(*) FROM InTable) + (SELECT count(*) FROM OutTable)");
        returns.giveReturn(id, {"2024-03-05", c.principal, c.profit, "A", "爸爸", "r"});
        EXPECT_EQ(investments.row(id)->amount.toPlain(), c.open);
        EXPECT_EQ(investments.row(id)->recordTotal.toPlain(), c.profitTotal);
        EXPECT_EQ(balance("A"), c.balance);
        QStringList newLog = log("TTableR");
        // Keeps as many of the last rows as the whole log has grown by. When nothing was logged
        // the slice starts at the end and is empty.
        newLog = newLog.mid(newLog.size() - int(*folder.db().scalarInt("SELECT count(*) FROM UList") - logged));
        EXPECT_EQ(newLog, c.logged);
        const qint64 entriesAfter =
            *folder.db().scalarInt("SELECT (SELECT count(*) FROM InTable) + (SELECT count(*) FROM OutTable)");
        // A profit writes one income row and a loss one expense row, so the sum over both tables
        // grows by one in either case.
        EXPECT_EQ(entriesAfter - entries, c.entry ? 1 : 0);
        if (c.entry) {
            const QString table = QString::fromUtf8(c.entry).section(' ', 0, 0);
            // The two tables name their amount column differently, so the column is chosen
            // together with the table. The highest ID is the row just written.
            Statement st = folder.db().prepare(QStringLiteral("SELECT %1, Remark FROM %2 ORDER BY ID DESC LIMIT 1")
                                                   .arg(table == "InTable" ? "IMoney" : "OMoney", table));
            ASSERT_TRUE(st.next());
            EXPECT_EQ(table + ' ' + st.money(0).toPlain() + ' ' + st.text(1), QString::fromUtf8(c.entry));
        }
    }
    EXPECT_EQ(text("SELECT IName || IDate FROM InTable"), "基金2024-03-05");
    EXPECT_EQ(refusal([&] { investments.remove(id); }), "该 投资 已有收益记录，不能删除！");
    EXPECT_EQ(refusal([&] { returns.giveReturn(id, {"2024-03-05", "", "0", "A", "爸爸", ""}); }), "收回本金 不能为空！");
    EXPECT_EQ(refusal([&] { returns.giveReturn(id, {"2024-03-05", "-1", "0", "A", "爸爸", ""}); }), "收回本金 不能小于零！");

    // Deleting a return with a profit of 80: an expense row of 80 today, both moves logged.
    const qint64 returnId = returns.giveReturn(id, {"2024-03-06", "100", "80", "B", "爸爸", ""});
    // The return had put 100 + 80 = 180 into B, and deleting it takes all of that out again. The
    // open amount goes from 400 back to 500 and the profit total from 150 back to 70.
    returns.remove(returnId);
    EXPECT_EQ(balance("B"), "0.00");
    EXPECT_EQ(investments.row(id)->amount.toPlain(), "500.00");
    EXPECT_EQ(investments.row(id)->recordTotal.toPlain(), "70.00");
    // The amount is read as raw units here: 80 is stored as 800000 and is followed directly by the
    // date.
    EXPECT_EQ(text("SELECT OMoney || ODate || Remark FROM OutTable ORDER BY ID DESC LIMIT 1"), "8000002024-03-20删除投资记录");
    EXPECT_EQ(log("TTableR").mid(log("TTableR").size() - 2),
              (QStringList{"收回本金 删除 0.00 100.00 B 2024-03-20 删除投资记录", "收益 删除 0.00 80.00 B 2024-03-20 删除投资记录"}));
    // The blanks around the remark must be gone when it is stored.
    investments.decrease(id, {"2024-03-07", "10", "A", "爸爸", "  减  "});
    EXPECT_EQ(text("SELECT Remark FROM TList"), "减");
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(OpenAmountsTest, AFailureInTheMiddleOfAnyOperationLeavesEveryTableAsBefore)
{
    OpenAmounts debts(dm(), OpenAmountKind::debt());
    OpenAmounts credits(dm(), OpenAmountKind::credit());
    OpenAmounts investments(dm(), OpenAmountKind::investment());
    OpenAmountRecords repayments(dm(), OpenAmountKind::debt());
    OpenAmountRecords collections(dm(), OpenAmountKind::credit());
    OpenAmountRecords returns(dm(), OpenAmountKind::investment());
    const qint64 debt = debts.save({"2024-03-01", "老王", "100", "A", "爸爸", ""});
    const qint64 credit = credits.save({"2024-03-01", "老李", "100", "A", "爸爸", ""});
    const qint64 investment = investments.save({"2024-03-01", "基金", "100", "A", "爸爸", ""});
    const qint64 repayment = repayments.repay(debt, {"2024-03-02", "10", "A", "爸爸", ""});
    const qint64 collection = collections.repay(credit, {"2024-03-02", "10", "A", "爸爸", ""});
    const qint64 ret = returns.giveReturn(investment, {"2024-03-02", "10", "5", "A", "爸爸", ""});
    // This debt has no records. A debt with a repayment would be refused before any write and
    // would never reach the failing log insert.
    const qint64 other = debts.save({"2024-03-01", "老张", "100", "A", "爸爸", ""});
    const QString before = snapshot();
    // The log insert fails after the rows and balances of the operation have been written.
    folder.db().exec("CREATE TEMP TRIGGER fail BEFORE INSERT ON UList BEGIN SELECT RAISE(ABORT, 'injected'); END");
    // Each operation gets as far as writing a log row and so sets off the trigger. The first one
    // also brings a new contact, account and member, which must vanish along with the debt.
    const std::function<void()> operations[] = {
        [&] { debts.save({"2024-03-03", "新人", "5", "新账户", "新成员", ""}); },
        [&] { credits.modify(credit, {"2024-03-03", "老李", "50", "B", "爸爸", ""}); },
        [&] { debts.remove(other); },
        [&] { investments.increase(investment, {"2024-03-03", "5", "A", "爸爸", ""}); },
        [&] { credits.decrease(credit, {"2024-03-03", "5", "A", "爸爸", ""}); },
        [&] { repayments.repay(debt, {"2024-03-03", "5", "B", "爸爸", ""}); },
        [&] { collections.remove(collection); },
        [&] { repayments.remove(repayment); },
        [&] { returns.giveReturn(investment, {"2024-03-03", "5", "-2", "B", "爸爸", ""}); },
        [&] { returns.remove(ret); },
    };
    for (const auto &operation : operations) {
        // The error must be the database's own and not a refusal. Since the tables are compared
        // after every operation, the next one starts from the same state.
        EXPECT_THROW(operation(), DbError);
        EXPECT_EQ(snapshot(), before);
    }
    folder.db().exec("DROP TRIGGER fail");
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(OpenAmountsTest, RandomSequencesOverEveryKindKeepBalancesToTheLogAndTotalsToTheRecords)
{
    const QStringList accounts = {"A", "B", "C"};
    Postings income(dm(), PostingKind::income());
    Postings expense(dm(), PostingKind::expense());
    Transfers transfers(dm());
    // Fixed seeds let a failing run be repeated. The book is not emptied between seeds, so later
    // ones work on the rows and balances left by the earlier ones.
    for (unsigned seed : {11u, 12u, 13u}) {
        std::mt19937 random(seed);
        const auto pick = [&](const QStringList &list) { return list[int(random() % list.size())]; };
        // Amounts run from 0 to 199.9999 with all four decimals in use, so some of them round when
        // displayed.
        const auto amount = [&] { return Money::fromUnits(qint64(random() % 2000000)).toPlain(); };
        const auto anyOf = [&](const auto &list) { return list[int(random() % list.size())]; };
        for (int step = 0; step < 200; ++step) {
            // The cast needs the kinds to be numbered 0 to 2.
            const OpenAmountKind &kind = OpenAmountKind::get(OpenAmountKind::Id(random() % 3));
            OpenAmounts rows(dm(), kind);
            OpenAmountRecords records(dm(), kind);
            // Read afresh in each step, because earlier steps may have changed or deleted rows.
            // The list can be empty, so the cases that need a row test for that first.
            const QList<OpenAmounts::Row> existing = rows.rows();
            const QString a = pick(accounts);
            const QString name = kind.id == OpenAmountKind::Investment ? QStringLiteral("基金") : QStringLiteral("老王");
            try {
                // The modulus must match the number of cases, or the last ones are never drawn.
                // Saving a row and adding a record have two numbers each and so come up twice as
                // often.
                switch (random() % 13) {
                case 0:
                    (random() % 2 ? income : expense).save({"2024-03-01", "类别", amount(), a, "爸爸", ""});
                    break;
                case 1:
                    // The suffix makes the target differ from the source, so the transfer is not
                    // refused for using one account twice.
                    transfers.save({"2024-03-01", a, a + "x", amount(), "爸爸", ""});
                    break;
                case 2:
                case 3:
                    rows.save({"2024-03-01", name, amount(), a, "爸爸", ""});
                    break;
                case 4:
                    if (!existing.isEmpty())
                        rows.modify(anyOf(existing).id, {"2024-03-02", name, amount(), a, "爸爸", ""});
                    break;
                case 5:
                    if (!existing.isEmpty())
                        rows.remove(anyOf(existing).id);
                    break;
                case 6:
                case 7:
                    if (!existing.isEmpty()) {
                        const OpenAmounts::Row r = anyOf(existing);
                        // Investments are returned with a principal and a profit between -20.0000
                        // and 19.9999; the cast comes before the subtraction because the
                        // generator's numbers are unsigned. The other kinds repay half the open
                        // amount plus one unit, which never exceeds a positive open amount: 3
                        // units give 3 / 2 + 1 = 2. A settled row gives 1 unit and is refused.
                        if (kind.id == OpenAmountKind::Investment)
                            records.giveReturn(r.id, {"2024-03-03", amount(), Money::fromUnits(qint64(random() % 400000) - 200000).toPlain(), a, "爸爸", ""});
                        else
                            records.repay(r.id, {"2024-03-03", Money::fromUnits(r.amount.units() / 2 + 1).toPlain(), a, "爸爸", ""});
                    }
                    break;
                case 8:
                    if (!existing.isEmpty()) {
                        const auto list = records.records(anyOf(existing).id);
                        if (!list.isEmpty())
                            records.remove(anyOf(list).id);
                    }
                    break;
                case 9:
                    if (!existing.isEmpty())
                        (random() % 2 ? rows.increase(anyOf(existing).id, {"2024-03-04", amount(), a, "爸爸", ""})
                                      : rows.decrease(anyOf(existing).id, {"2024-03-04", amount(), a, "爸爸", ""}));
                    break;
                case 10:
                    // Writing off is tried on credits only; a draw of another kind does nothing in
                    // this step.
                    if (!existing.isEmpty() && kind.id == OpenAmountKind::Credit)
                        records.writeOff(anyOf(existing).id);
                    break;
                case 11:
                    // An account deleted under its postings comes back when they are undone.
                    if (random() % 4 == 0)
                        folder.db().run("DELETE FROM SAccount WHERE BName = '家' AND AName = ? AND AMoney = 0", a);
                    break;
                case 12: {
                    // Plans around today, the due ones executed (none when an account is gone).
                    Plans plans(dm());
                    // The plan kind is drawn separately from the kind of this step, so the name is
                    // chosen again to suit it.
                    const PlanKind &planKind = PlanKind::all()[int(random() % PlanKind::all().size())];
                    plans.save(planKind, {planKind.word == "投资" ? "基金" : "老王", amount(), a, "爸爸", "",
                                          PlanRule::daily(), "2024-03-19", "2024-03-21"});
                    plans.execute(plans.dueIds());
                    break;
                }
                }
            } catch (const ValidationError &) {
                // Refusals (a settled row, a delete with records) write nothing.
            }
        }
        // Runs once after the 200 steps of a seed. A reported drift may come from any of them, or
        // from an earlier seed, whose drift stays in the book.
        const LedgerCheck check = LedgerCheck::run(folder.db(), "家");
        EXPECT_EQ(check.quickCheck, "ok");
        for (const auto &drift : check.drifts)
            ADD_FAILURE() << "seed " << seed << ": " << drift.account.toStdString() << " " << drift.balance.toPlain().toStdString()
                          << " vs " << drift.logged.toPlain().toStdString();
        // These are rows whose stored record total no longer equals the sum of their records.
        for (const auto &drift : check.recordDrifts)
            ADD_FAILURE() << "seed " << seed << ": " << drift.table.toStdString() << " " << drift.id;
    }
}

TEST_F(OpenAmountsTest, TheLedgerCheckCatchesATamperedRecordTotal)
{
    OpenAmounts debts(dm(), OpenAmountKind::debt());
    const qint64 id = debts.save({"2024-03-01", "老王", "100", "A", "爸爸", ""});
    OpenAmountRecords(dm(), OpenAmountKind::debt()).repay(id, {"2024-03-02", "40", "A", "爸爸", ""});
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
    // Adds a single unit, 0.0001, directly in the table, so that the stored total is 40.0001 while
    // the one repayment still says 40.
    folder.db().run("UPDATE Borrow SET RMoney = RMoney + 1");
    const LedgerCheck check = LedgerCheck::run(folder.db(), "家");
    // The assertion ends the test when no drift is found, before the first element is read. The
    // recorded value is the sum taken from the records, 40.00, and not the altered total.
    ASSERT_EQ(check.recordDrifts.size(), 1);
    EXPECT_EQ(check.recordDrifts[0].table, "Borrow");
    EXPECT_EQ(check.recordDrifts[0].recorded.toPlain(), "40.00");
    EXPECT_FALSE(check.ok());
}
