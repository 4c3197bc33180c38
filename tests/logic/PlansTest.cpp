/*
 * Tests how plan rules turn into dates and how the saved rows are listed, executed and deleted,
 * against a database that each fixture object owns. Saving expands a rule into one UPlan row per
 * date with PState 否; executing a due row makes the posting of its kind and sets PState to 是. The
 * fixture fills the books 手 and 家 with the same names, fixes today at 2024-03-20 and leaves 家
 * current, so 手 serves as the control. Refused and failing operations are judged by comparing a
 * text of the written tables before and after.
 */
#include "core/DbError.h"
#include "core/LedgerCheck.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "plans/logic/Plans.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;

namespace {

QDate day(const char *text)
{
    return QDate::fromString(QString::fromUtf8(text), "yyyy-MM-dd");
}

QStringList texts(const QList<QDate> &dates)
{
    QStringList result;
    for (const QDate &d : dates)
        result << RunTimeValues::dateText(d);
    return result;
}

// The word must be one that byWord knows, because its result is dereferenced without a test.
const PlanKind &kind(const char *word)
{
    return *PlanKind::byWord(QString::fromUtf8(word));
}

} // namespace

// The rules differ in what they do with the start. daily counts the start itself, everyDays begins
// N days after it, and the month and year rules take the start period only if their day in it is
// not before the start: monthly(5) from 2024-03-10 begins on 2024-04-05, while monthly(10) from
// the same day begins on 2024-03-10.
TEST(PlanOccurrences, EachRuleNamesEveryDateItMeansWithinTheRangeBothEndsIncluded)
{
    // Worked cases: everyDays(29) from 2024-01-31 gives 2024-02-29 and 2024-03-29, counted in days
    // with no regard to month ends. everyMonths(3, 5) from 2024-01-10 finds day 5 already past in
    // January, begins on 2024-02-05 and then steps three months from there, so the first hit
    // decides all later months.
    const struct
    {
        PlanRule rule;
        const char *start, *end;
        const char *dates; // every date, in order, separated by blanks
    } cases[] = {
        // Daily, across a month end and a leap day.
        {PlanRule::daily(), "2024-02-27", "2024-03-01", "2024-02-27 2024-02-28 2024-02-29 2024-03-01"},
        {PlanRule::daily(), "2023-02-27", "2023-03-01", "2023-02-27 2023-02-28 2023-03-01"},
        // Every N days: start + N, start + 2N, … up to the end itself.
        {PlanRule::everyDays(7), "2026-10-01", "2026-10-31", "2026-10-08 2026-10-15 2026-10-22 2026-10-29"},
        {PlanRule::everyDays(7), "2026-10-01", "2026-10-29", "2026-10-08 2026-10-15 2026-10-22 2026-10-29"},
        {PlanRule::everyDays(29), "2024-01-31", "2024-03-31", "2024-02-29 2024-03-29"},
        {PlanRule::everyDays(1), "2024-01-30", "2024-02-02", "2024-01-31 2024-02-01 2024-02-02"},
        {PlanRule::everyDays(31), "2024-01-31", "2024-03-02", "2024-03-02"},
        {PlanRule::everyDays(31), "2024-01-01", "2024-01-31", ""},
        // Monthly: from the start month when the day is not before the start day.
        {PlanRule::monthly(10), "2026-10-01", "2027-03-31",
         "2026-10-10 2026-11-10 2026-12-10 2027-01-10 2027-02-10 2027-03-10"},
        {PlanRule::monthly(5), "2024-03-10", "2024-05-10", "2024-04-05 2024-05-05"},
        {PlanRule::monthly(10), "2024-03-10", "2024-04-09", "2024-03-10"},
        {PlanRule::monthly(10), "2024-03-11", "2024-04-10", "2024-04-10"},
        {PlanRule::monthly(28), "2024-01-31", "2024-03-31", "2024-02-28 2024-03-28"},
        {PlanRule::monthly(28), "2023-01-31", "2023-02-28", "2023-02-28"},
        {PlanRule::monthly(28), "2024-12-31", "2025-01-30", "2025-01-28"},
        {PlanRule::monthly(20), "2024-01-21", "2024-02-19", ""},
        // Yearly: from the start year when the date is not before the start.
        {PlanRule::yearly(1, 20), "2024-01-15", "2029-01-15", "2024-01-20 2025-01-20 2026-01-20 2027-01-20 2028-01-20"},
        {PlanRule::yearly(12, 28), "2020-01-01", "2023-12-31", "2020-12-28 2021-12-28 2022-12-28 2023-12-28"},
        {PlanRule::yearly(2, 28), "2024-02-29", "2025-02-28", "2025-02-28"},
        {PlanRule::yearly(2, 28), "2023-03-01", "2024-02-29", "2024-02-28"},
        {PlanRule::yearly(6, 1), "2023-06-01", "2023-06-02", "2023-06-01"},
        {PlanRule::yearly(6, 1), "2023-06-02", "2024-05-31", ""},
        // Every N months: the same first month, then every N-th.
        {PlanRule::everyMonths(3, 20), "2024-01-15", "2025-01-15", "2024-01-20 2024-04-20 2024-07-20 2024-10-20"},
        {PlanRule::everyMonths(2, 10), "2026-10-01", "2027-03-31", "2026-10-10 2026-12-10 2027-02-10"},
        {PlanRule::everyMonths(3, 5), "2024-01-10", "2024-12-31", "2024-02-05 2024-05-05 2024-08-05 2024-11-05"},
        {PlanRule::everyMonths(12, 1), "2024-01-15", "2025-01-15", "2024-02-01"},
        {PlanRule::everyMonths(1, 28), "2024-01-31", "2024-02-29", "2024-02-28"},
        {PlanRule::everyMonths(3, 20), "2024-01-21", "2024-02-15", ""},
        // No date at all: end before start, a number out of its box.
        {PlanRule::daily(), "2024-02-15", "2024-01-15", ""},
        {PlanRule::everyDays(0), "2024-01-01", "2024-02-01", ""},
        {PlanRule::monthly(29), "2024-01-01", "2024-02-01", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end + " rule " + std::to_string(int(c.rule.kind)));
        EXPECT_EQ(texts(occurrenceDates(c.rule, day(c.start), day(c.end))).join(' '), QString::fromUtf8(c.dates));
    }
}

namespace {

class PlansTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("手");
        // Fixes which rows are due: execution and the due list compare plan dates with this day,
        // so expected counts do not depend on the clock.
        folder.values().TodayText = "2024-03-20";
        // 手 comes first and 家 last because the loop sets CurrentBook and the last value stays in
        // force for the test body.
        for (const char *book : {"手", "家"}) {
            folder.values().CurrentBook = book;
            dm().NewFamily("爸爸");
            dm().NewAccount("A", "爸爸");
            dm().NewAccount("B", "爸爸");
            // Only 工资 and 老王 are registered as names. 房租, 基金 and 老李 are used by the tests without
            // being registered, which helps to show that executing a plan adds no name.
            dm().mySaveNew("InD", "IName", "工资");
            dm().mySaveNew("PD", "PName", "老王");
        }
    }

    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }
    QString text(const QString &sql) { return db().scalarText(sql); }
    // An absent result becomes -1, which no expected count equals, so it cannot pass for 0.
    qint64 count(const QString &sql) { return db().scalarInt(sql).value_or(-1); }

    int add(const char *word, const QString &name, const QString &amount, const QString &account, const PlanRule &rule,
            const QString &start, const QString &end, const QString &remark = {})
    {
        return Plans(dm()).save(kind(word), {name, amount, account, "爸爸", remark, rule, start, end});
    }

    // One daily row per day from start to end.
    QList<qint64> addDaily(const char *word, const QString &name, const QString &amount, const QString &start,
                           const QString &end, const QString &account = "A", const QString &remark = {})
    {
        // The highest ID so far separates the new rows from older ones; coalesce turns the NULL of
        // an empty table into 0, without which the comparison below would match nothing.
        const qint64 before = count("SELECT coalesce(max(ID), 0) FROM UPlan");
        add(word, name, amount, account, PlanRule::daily(), start, end, remark);
        QList<qint64> ids;
        // Rows are inserted in date order, so ascending ID puts the start date first, and callers
        // take ids.first() as the row of that date.
        Statement st = db().prepare("SELECT ID FROM UPlan WHERE ID > ? ORDER BY ID");
        st.bind(1, before);
        while (st.next())
            ids << st.integer(0);
        return ids;
    }

    // Every table a save or a run may write, to compare before and after.
    QString snapshot()
    {
        // A table that saving or executing begins to write has to be added to this list, or a
        // partial write to it would go unnoticed.
        return test::tableSnapshot(folder.db(), {"SAccount", "SFamily", "InD", "OutD", "PD", "TD", "Borrow", "Debt", "TTable",
                                             "InTable", "OutTable", "UList", "UPlan", "UTotals"});
    }

    // Runs the operation and returns the refusal as field:message. An accepted operation returns
    // an empty string, so a case that expects a refusal fails when none comes; an exception of
    // another type passes through and fails the test.
    QString refusal(const std::function<void()> &operation)
    {
        const QString before = snapshot();
        try {
            operation();
        } catch (const ValidationError &e) {
            EXPECT_EQ(snapshot(), before);
            return e.field + ':' + e.message;
        }
        return {};
    }

    test::TestFolder folder;
};

} // namespace

// Several cases break more than one rule at once, so the field named shows the order: a missing
// member is refused before equal dates are. everyDays(32) from 2024-01-01 would first fall on
// 2024-02-02, after the end, yet the rule is refused, so its range is checked before the search
// for dates.
TEST_F(PlansTest, SavingChecksInOrderAndWritesNothingOnARefusal)
{
    const PlanRule daily = PlanRule::daily();
    const struct
    {
        const char *kind;
        PlanInput input;
        const char *refusal;
    } cases[] = {
        {"收入", {"", "", "", "", "", daily, "2024-01-01", "2024-01-01"}, "name:请选择 收入类别！"},
        {"支出", {" ", "", "", "", "", daily, "2024-01-01", "2024-01-01"}, "name:请选择 支出类别！"},
        {"投资", {"", "5", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "name:请选择 投资类别！"},
        {"债务", {"", "5", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "name:请选择 债权人！"},
        {"债权", {"", "5", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "name:请选择 债务人！"},
        {"收入", {"工资", "", "", "", "", daily, "2024-01-01", "2024-01-01"}, "amount:金额不能为空！请重新录入！"},
        {"收入", {"工资", "0", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "amount:金额不能为空！请重新录入！"},
        {"收入", {"工资", "0.", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "amount:金额不能为空！请重新录入！"},
        {"收入", {"工资", ".0", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "amount:金额不能为空！请重新录入！"},
        {"收入", {"工资", "1元", "A", "爸爸", "", daily, "2024-01-01", "2024-02-01"}, "amount:金额 必须是数字！请重新录入！"},
        {"收入", {"工资", "5", "", "", "", daily, "2024-01-01", "2024-01-01"}, "account:请选择 账户名称！"},
        {"收入", {"工资", "5", "A", "", "", daily, "2024-01-01", "2024-01-01"}, "member:请选择 家庭成员！"},
        {"收入", {"工资", "5", "A", "爸爸", QString(37, 'x'), daily, "2024-01-01", "2024-01-02"},
         "remark:备注 长度不能大于36！"},
        {"收入", {"工资", "5", "A", "爸爸", "", daily, "2024-01-01", "2024-01-01"},
         "end:结束日期 不能小于或等于 开始日期，请重新选择日期！"},
        {"收入", {"工资", "5", "A", "爸爸", "", daily, "2024-02-01", "2024-01-01"},
         "end:结束日期 不能小于或等于 开始日期，请重新选择日期！"},
        {"收入", {"工资", "5", "A", "爸爸", "", PlanRule::everyDays(32), "2024-01-01", "2024-02-01"},
         "rule:执行规则的数字超出范围！"},
        {"收入", {"工资", "5", "A", "爸爸", "", PlanRule::monthly(20), "2024-01-21", "2024-02-19"},
         "end:开始日期 至 结束日期 之间没有执行日期，请重新选择日期！"},
        {"收入", {"工资", "5", "A", "爸爸", "", PlanRule::everyDays(31), "2024-01-01", "2024-01-31"},
         "end:开始日期 至 结束日期 之间没有执行日期，请重新选择日期！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal([&] { Plans(dm()).save(kind(c.kind), c.input); }), QString::fromUtf8(c.refusal)) << c.refusal;
    EXPECT_EQ(count("SELECT count(*) FROM UPlan"), 0);

    // 0.00 is an amount; the name is written as the book spells it.
    EXPECT_EQ(Plans(dm()).save(kind("收入"), {"工资", "0.00", "a", "爸爸", "月薪", PlanRule::monthly(20), "2024-01-15",
                                              "2024-04-15"}),
              3);
    // The range 2024-01-15 to 2024-04-15 holds three 20ths, as 2024-04-20 is past the end. The
    // account typed as a is stored as A, and the ordered subquery gives group_concat its rows in
    // ID order.
    EXPECT_EQ(text("SELECT group_concat(BName || PType || PDate || PName || PMoney || AName || FName || PState || Remark, ',') "
                   "FROM (SELECT * FROM UPlan ORDER BY ID)"),
              "家收入2024-01-20工资0A爸爸否月薪,家收入2024-02-20工资0A爸爸否月薪,家收入2024-03-20工资0A爸爸否月薪");
}

TEST_F(PlansTest, TheRowsOfOneSaveAreWrittenTogetherOrNotAtAll)
{
    // The trigger lets five rows in and aborts the sixth of 31, so an unchanged snapshot proves
    // that the first five were rolled back.
    db().exec("CREATE TEMP TRIGGER fail BEFORE INSERT ON UPlan WHEN (SELECT count(*) FROM UPlan) >= 5 "
              "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    const QString before = snapshot();
    EXPECT_THROW(add("收入", "工资", "5", "A", PlanRule::daily(), "2024-01-01", "2024-01-31"), DbError);
    EXPECT_EQ(snapshot(), before);
    db().exec("DROP TRIGGER fail");
}

// Books the same entry twice, by hand in 手 and through a plan in 家, and compares row, log and
// balance across the books. Both accounts A pass through the same five entries, so the balances
// stay comparable from case to case.
TEST_F(PlansTest, AnExecutedRowOfEachKindIsExactlyThePostingItsEngineMakes)
{
    const struct
    {
        const char *kind, *name, *table, *columns; // every column but the key and the book
    } cases[] = {
        {"收入", "工资", "InTable", "IDate, IName, IMoney, AName, FName, Remark"},
        {"支出", "房租", "OutTable", "ODate, OName, OMoney, AName, FName, Remark"},
        {"投资", "基金", "TTable", "TDate, TName, TMoney, RMoney, AName, FName, Remark"},
        {"债务", "老王", "Borrow", "BDate, BPro, BMoney, RMoney, AName, FName, Remark"},
        {"债权", "老李", "Debt", "DDate, DPro, DMoney, RMoney, AName, FName, Remark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const PlanKind &k = kind(c.kind);
        // By hand in the other book: the names exist there, so only the posting differs.
        folder.values().CurrentBook = "手";
        if (k.posting)
            Postings(dm(), *k.posting).save({"2024-03-01", c.name, "12.34", "A", "爸爸", "备"});
        else
            OpenAmounts(dm(), *k.openAmount).save({"2024-03-01", c.name, "12.34", "A", "爸爸", "备"});
        folder.values().CurrentBook = "家";
        // Taken before the execution, because a save by hand raises theCount and a plan must leave
        // it alone.
        const qint64 counts = count("SELECT sum(theCount) FROM SAccount WHERE BName = '家'");
        // Save refuses an end equal to the start, so the plan covers two days and only its first
        // row is executed.
        const QList<qint64> ids = addDaily(c.kind, c.name, "12.34", "2024-03-01", "2024-03-02", "A", "备");
        const Plans::Outcome o = Plans(dm()).execute({ids.first()});
        EXPECT_EQ(o.executed, 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState = '是' AND ID = %1").arg(ids.first())), 1);

        const QString table = QString::fromUtf8(c.table);
        const QString rowColumns = "SELECT group_concat(%1, ',') FROM %2 WHERE BName = ?";
        const QStringList columns = QString::fromUtf8(c.columns).split(", ");
        const QString posting = rowColumns.arg(columns.join(" || '/' || "), table);
        EXPECT_EQ(db().scalarText(posting, QStringLiteral("家")), db().scalarText(posting, QStringLiteral("手")));
        EXPECT_FALSE(db().scalarText(posting, QStringLiteral("家")).isEmpty());
        const QString logRow = "SELECT theDate || theType || Remark || theIn || theOut || AName || AMoney || FName || "
                               "theT || theE FROM UList WHERE BName = ? ORDER BY ID DESC LIMIT 1";
        EXPECT_EQ(db().scalarText(logRow, QStringLiteral("家")), db().scalarText(logRow, QStringLiteral("手")));
        // The entry in 家 was made last, so the newest log row must point at the highest ID of the
        // kind's table.
        EXPECT_EQ(text(QStringLiteral("SELECT theID = (SELECT max(ID) FROM %1) FROM UList ORDER BY ID DESC LIMIT 1").arg(table)),
                  "1");
        const QString balance = "SELECT AMoney FROM SAccount WHERE BName = ? AND AName = 'A'";
        EXPECT_EQ(db().scalarText(balance, QStringLiteral("家")), db().scalarText(balance, QStringLiteral("手")));
        // No name created, no use count raised.
        EXPECT_EQ(count("SELECT sum(theCount) FROM SAccount WHERE BName = '家'"), counts);
        // Gives 1 for 工资 and 老王, which SetUp registered, and 0 for the other three: the posting
        // holds the name but the name table gains no row.
        EXPECT_EQ(db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE BName = '家' AND %2 = ?")
                                     .arg(k.nameTable, k.nameTableColumn),
                                 QString::fromUtf8(c.name))
                      .value_or(-1),
                  QString::fromUtf8(c.name) == "工资" || QString::fromUtf8(c.name) == "老王" ? 1 : 0);
    }
    EXPECT_TRUE(LedgerCheck::run(db(), "家").ok());
    EXPECT_TRUE(LedgerCheck::run(db(), "手").ok());
}

TEST_F(PlansTest, ADebtPlanOfAThousandBecomesADebtNothingRepaidRaisingItsAccount)
{
    const QList<qint64> ids = addDaily("债务", "老王", "1000", "2024-03-01", "2024-03-02");
    Plans(dm()).execute({ids.first()});
    // Amounts are stored in units of 1/10000 yuan, so 1000 appears as 10000000; the 0 after the
    // slash is RMoney.
    EXPECT_EQ(text("SELECT BDate || BPro || BMoney || '/' || RMoney || AName FROM Borrow WHERE BName = '家'"),
              "2024-03-01老王10000000/0A");
    EXPECT_EQ(dm().RetAMoney("A"), Money::fromYuan(1000));
    EXPECT_EQ(text("SELECT theType || theE || theIn || '/' || theOut || theT FROM UList WHERE BName = '家'"),
              "债务新增10000000/0Borrow");
}

TEST_F(PlansTest, ARunSkipsFutureRowsAndRowsExecutedMeanwhileAndBooksNothingTwice)
{
    const QList<qint64> ids = addDaily("收入", "工资", "10", "2024-03-18", "2024-03-22"); // today is 03-20
    Plans plans(dm());
    const QList<qint64> listed = plans.listedIds(kind("收入"), {});
    EXPECT_EQ(listed, ids);

    // Another program on the same book executes the first row after it was listed here.
    RunTimeValues otherValues = folder.values();
    // Opens the same database file separately, with a copy of the values and so the same book and
    // today. It executes after the list was read, which leaves a stale ID in listed.
    TfrmDM other(otherValues);
    other.openDatabase(folder.folder().databasePath());
    EXPECT_EQ(Plans(other).execute({ids.first()}).executed, 1);

    QList<int> progress;
    // Of the five rows, 03-18 is already executed and skipped, 03-19 and 03-20 are booked, and
    // 03-21 and 03-22 lie after today. The callback counts each row passed, whatever its outcome.
    const Plans::Outcome o = plans.execute(listed, [&](int done) { progress << done; });
    EXPECT_EQ(o.executed, 2);
    EXPECT_EQ(o.skipped, 1);
    EXPECT_EQ(o.notDue, 2);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(count("SELECT count(*) FROM InTable WHERE BName = '家'"), 3);
    EXPECT_EQ(dm().RetAMoney("A"), Money::fromYuan(30));
    // The future rows stay listed; a row named twice is booked once.
    EXPECT_EQ(plans.listedIds(kind("收入"), {}), ids.mid(3));
    EXPECT_EQ(plans.execute({ids.first(), ids.first()}).executed, 0);
    EXPECT_EQ(count("SELECT count(*) FROM InTable WHERE BName = '家'"), 3);
    EXPECT_TRUE(LedgerCheck::run(db(), "家").ok());
}

TEST_F(PlansTest, ARowWhoseAccountIsGoneStopsTheRunBeforeAnythingIsWritten)
{
    // Indexes 0 and 1 use A, 2 and 3 use 旧卡, which was never created, and 4 and 5 use B, deleted
    // below. Saving a plan therefore does not demand that its account exists.
    QList<qint64> ids = addDaily("支出", "房租", "10", "2024-03-01", "2024-03-02", "A");
    ids += addDaily("支出", "房租", "10", "2024-03-03", "2024-03-04", "旧卡");
    ids += addDaily("支出", "房租", "10", "2024-03-05", "2024-03-06", "B");
    db().run("DELETE FROM SAccount WHERE BName = '家' AND AName = 'B'");
    const QString before = snapshot();
    const Plans::Outcome o = Plans(dm()).execute(ids);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(o.executed, 0);
    // The first line of the message is a heading and is cut off; one line for each blocked row
    // follows.
    EXPECT_EQ(Plans::blockedMessage(o.blocked).split('\n').mid(1),
              (QStringList{"2024-03-03  支出  房租  10.00  旧卡", "2024-03-04  支出  房租  10.00  旧卡",
                           "2024-03-05  支出  房租  10.00  B", "2024-03-06  支出  房租  10.00  B"}));
    // Once those rows are deleted the rest runs.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(Plans(dm()).remove(ids[i]));
    // The list still holds the four deleted IDs; they are passed over and the two rows on A are
    // booked.
    EXPECT_EQ(Plans(dm()).execute(ids).executed, 2);
}

TEST_F(PlansTest, AFailureInTheMiddleOfARunLeavesEveryTableAsBefore)
{
    const QList<qint64> ids = addDaily("债权", "老王", "10", "2024-03-01", "2024-03-05");
    // Two rows get their log entry and the third aborts, so the run must undo finished rows too,
    // including their PState, or the later run could not execute all five.
    db().exec("CREATE TEMP TRIGGER fail BEFORE INSERT ON UList WHEN (SELECT count(*) FROM UList) >= 2 "
              "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    const QString before = snapshot();
    EXPECT_THROW(Plans(dm()).execute(ids), DbError);
    EXPECT_EQ(snapshot(), before);
    db().exec("DROP TRIGGER fail");
    EXPECT_EQ(Plans(dm()).execute(ids).executed, 5);
    EXPECT_TRUE(LedgerCheck::run(db(), "家").ok());
}

TEST_F(PlansTest, ListsFilterByKindAndEveryConditionAndDeletesTouchOnlyListedRows)
{
    add("债务", "老王", "10", "A", PlanRule::monthly(1), "2024-01-15", "2024-04-15", "车贷");   // 3 rows 02..04
    add("债务", "老李", "7", "B", PlanRule::monthly(2), "2024-01-15", "2024-03-15");           // 2 rows 02..03
    add("债权", "老王", "3", "A", PlanRule::monthly(3), "2024-01-15", "2024-03-15");           // 2 rows
    folder.values().CurrentBook = "手";
    add("债务", "老王", "1", "A", PlanRule::monthly(1), "2024-01-15", "2024-03-15");
    folder.values().CurrentBook = "家";
    Plans plans(dm());
    const PlanKind &debt = kind("债务");

    // Gives count/sum, for example 5/44.00 from 3 × 10 and 2 × 7. The sum is an optional that is
    // unset when no row matches.
    const auto listed = [&](const EntryFilter &f) {
        const Plans::Totals t = plans.totals(debt, f);
        return QString::number(t.count) + "/" + (t.sum ? t.sum->toPlain() : QString("none"));
    };
    EntryFilter f;
    EXPECT_EQ(listed(f), "5/44.00");
    f.category = "老王"; // the name condition applies to the debt kinds too
    EXPECT_EQ(listed(f), "3/30.00");
    // Both ends count: 03-01 and 04-01 match, 02-01 does not.
    f.period = EntryFilter::Period::Between;
    f.from = "2024-03-01";
    f.to = "2024-04-01";
    EXPECT_EQ(listed(f), "2/20.00");
    EXPECT_EQ(listed({.account = "B"}), "2/14.00");
    EXPECT_EQ(listed({.member = "妈妈"}), "0/none");
    EXPECT_EQ(listed({.remark = "贷"}), "3/30.00");
    EXPECT_EQ(plans.totals(kind("债权"), {}).count, 2);
    EXPECT_EQ(plans.listQuery(debt, {}).columns[3].title, "债权人");

    // f still asks for 老王 from 03-01 to 04-01, so two rows go; 10 + 2 × 7 = 24.00 is left.
    EXPECT_EQ(plans.removeListed(debt, f), 2);
    EXPECT_EQ(listed({}), "3/24.00");
    EXPECT_EQ(plans.totals(kind("债权"), {}).count, 2);
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE BName = '手'"), 2);
    // Executed rows are neither listed nor deleted.
    const QList<qint64> ids = plans.listedIds(debt, {});
    plans.execute({ids.first()});
    EXPECT_FALSE(plans.remove(ids.first()));
    EXPECT_TRUE(plans.remove(ids.last()));
    // Of three rows one was executed and one removed above, so one is left to delete; the executed
    // row stays in UPlan.
    EXPECT_EQ(plans.removeListed(debt, {}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE BName = '家' AND PType = '债务'"), 1);
}

TEST_F(PlansTest, DuePlansAreTheNotExecutedRowsUpToTodayNewestFirstOfEveryKind)
{
    add("收入", "工资", "10", "A", PlanRule::monthly(19), "2024-01-20", "2024-04-20"); // 02-19, 03-19, 04-19
    add("债务", "老王", "5", "B", PlanRule::monthly(20), "2024-01-21", "2024-03-20");  // 02-20, 03-20
    folder.values().CurrentBook = "手";
    add("收入", "工资", "1", "A", PlanRule::monthly(1), "2024-01-15", "2024-03-15");
    folder.values().CurrentBook = "家";
    Plans plans(dm());
    // IDs come ordered by date across kinds, newest first; 04-19 is after today and is left out.
    const QList<qint64> due = plans.dueIds();
    QStringList dates;
    for (qint64 id : due)
        dates << plans.row(id)->date + plans.row(id)->kind;
    EXPECT_EQ(dates, (QStringList{"2024-03-20债务", "2024-03-19收入", "2024-02-20债务", "2024-02-19收入"}));
    EXPECT_EQ(plans.dueTotals().sum->toPlain(), "30.00");
    EXPECT_EQ(plans.dueTotals().count, 4);
    EXPECT_EQ(plans.dueQuery().columns[3].title, "计划名称");

    const Plans::Outcome o = plans.execute(due);
    EXPECT_EQ(o.executed, 4);
    EXPECT_EQ(count("SELECT count(*) FROM Borrow WHERE BName = '家'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM InTable WHERE BName = '家'"), 2);
    EXPECT_EQ(plans.dueTotals().count, 0);
    EXPECT_FALSE(plans.dueTotals().sum);
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE BName = '家' AND PState = '否'"), 1);
    // Both rows of 手 are dated before today, so they stay only because the run and the due list
    // keep to the current book.
    EXPECT_EQ(count("SELECT count(*) FROM UPlan WHERE BName = '手' AND PState = '否'"), 2);
}
