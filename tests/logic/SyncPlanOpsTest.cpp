/*
 * Checks that saving, deleting and executing plans, and creating, changing and deleting reminders,
 * leave ops in the journal that another device can replay to the same book. Use cases run on one
 * device; their effect is then read from the op's args and base, or from book rows after a second
 * device has received, replayed or exchanged the ops. Ops refer to rows by GID, since local IDs
 * may differ between devices, and conflicts are settled by the order of the ops' clock stamps. The
 * tests move a device's wall clock forward wherever its op has to sort last.
 */
#include "core/ValidationError.h"
#include "plans/logic/PlanOps.h"
#include "plans/logic/Plans.h"
#include "plans/logic/ReminderOps.h"
#include "plans/logic/Reminders.h"
#include "sync/journal/SyncNames.h"
#include "tests/logic/SyncDevice.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;

namespace {

// The word has to name an existing kind, because the lookup's result is dereferenced without a
// check.
const PlanKind &kind(const char *word)
{
    return *PlanKind::byWord(QString::fromUtf8(word));
}

class SyncPlanOpsTest : public ::testing::Test
{
protected:
    SyncPlanOpsTest()
    {
        // These are the names the plans below refer to: an account, its member, an income category
        // for 收入 and a counterparty for 债务.
        book.create([](TfrmDM &dm) {
            dm.NewFamily(QStringLiteral("爸爸"));
            dm.NewAccount(QStringLiteral("A"), QStringLiteral("爸爸"));
            dm.mySaveNew(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("工资"));
            dm.mySaveNew(QStringLiteral("PD"), QStringLiteral("PName"), QStringLiteral("老王"));
        });
    }

    // Amount, account and member are fixed so that cases differ only in name, rule and range. The
    // remark doubles as a tag: planRows and the SQL counts find a plan's rows by it, so plans
    // within one test need different remarks.
    static PlanInput plan(const QString &name, const PlanRule &rule, const QString &start, const QString &end,
                          const QString &remark = QStringLiteral("计划"))
    {
        return {name, QStringLiteral("100"), QStringLiteral("A"), QStringLiteral("爸爸"), remark, rule, start, end};
    }

    // Works only while the row is numbered and present, so the tests take the GID of a row before
    // they delete it.
    Gid gid(const QString &table, qint64 id) { return *SyncJournal::gidOf(book.db(), table, id); }
    OpId version(qint64 id) { return *SyncJournal::versionOf(book.db(), QStringLiteral("UPlan"), id); }
    // Local IDs in ascending order, which is the order the rule's dates were saved in. Tests rely
    // on that when they index: for a plan of six months from January, index 3 is April.
    QList<qint64> planRows(const char *remark)
    {
        QList<qint64> ids;
        Statement st = book.db().prepare(QStringLiteral("SELECT ID FROM UPlan WHERE Remark = ? ORDER BY ID"));
        st.bind(1, QString::fromUtf8(remark));
        while (st.next())
            ids << st.integer(0);
        return ids;
    }

    // Runs one use case and checks it recorded exactly one op of the kind.
    OpRecord recorded(const char *kind, const std::function<void()> &call)
    {
        const size_t before = book.ops().size();
        call();
        const auto journal = book.ops();
        // The count is what catches a call that recorded nothing: the last op would then be an
        // earlier one, and two saves in a row have the same kind. An ASSERT is not possible here,
        // as it needs a function returning void.
        EXPECT_EQ(journal.size(), before + 1) << kind;
        EXPECT_EQ(journal.back().kind, QLatin1String(kind));
        return journal.back();
    }

    test::SyncDevice book{'\x11'};
};

} // namespace

TEST_F(SyncPlanOpsTest, EveryPlanAndReminderUseCaseRecordsOneOpAndTheJournalReplaysToTheSameBook)
{
    // Joins before the first use case, so that none of the ops below have reached it when the
    // exchange at the end begins.
    test::SyncDevice other('\x22');
    other.join(book);

    // Saving carries the dates the rule gave; the rows get the op's GIDs.
    const OpRecord monthly = recorded(PlanOps::Save, [&] {
        Plans(book.dm()).save(kind("收入"), plan(QStringLiteral("工资"), PlanRule::monthly(5), "2025-01-01", "2025-06-30", "月"));
    });
    QCborArray dates;
    for (const char *d : {"2025-01-05", "2025-02-05", "2025-03-05", "2025-04-05", "2025-05-05", "2025-06-05"})
        dates << QString::fromUtf8(d);
    EXPECT_EQ(monthly.args.value(QStringLiteral("dates")).toArray(), dates);
    const QList<qint64> months = planRows("月");
    ASSERT_EQ(months.size(), 6);
    // The op numbers its new rows by table and place, so the sixth date, June, has place 5 counted
    // from zero.
    EXPECT_EQ(gid(QStringLiteral("UPlan"), months[5]),
              Gid(monthly.id, SyncJournal::ordinal(int(replicatedTables().indexOf(QLatin1String("UPlan"))), 5)));
    // Counting starts after the first day: 2025-02-20 plus ten days is 2025-03-02, then 03-12 and
    // 03-22. Only the first is due on 2025-03-08, which gives the single loan among the due rows
    // below.
    recorded(PlanOps::Save, [&] {
        Plans(book.dm()).save(kind("债务"), plan(QStringLiteral("老王"), PlanRule::everyDays(10), "2025-02-20", "2025-03-31", "借"));
    });

    // Deleting one row and the listed rows: each by its GID, its version as the base.
    const Gid june = gid(QStringLiteral("UPlan"), months[5]);
    const OpRecord removed = recorded(PlanOps::Delete, [&] { EXPECT_TRUE(Plans(book.dm()).remove(months[5])); });
    EXPECT_EQ(removed.args.value(QStringLiteral("row")).toByteArray(), june.toBytes());
    EXPECT_EQ(removed.base, (std::map<Gid, OpId>{{june, monthly.id}}));
    EntryFilter may;
    may.period = EntryFilter::Period::Between;
    // Of the rows left after June was deleted, this range holds 2025-04-05 and 2025-05-05, leaving
    // January to March to be executed.
    may.from = QStringLiteral("2025-04-01");
    may.to = QStringLiteral("2025-05-31");
    const Gid april = gid(QStringLiteral("UPlan"), months[3]), mayRow = gid(QStringLiteral("UPlan"), months[4]);
    const OpRecord listed = recorded(PlanOps::DeleteListed, [&] { EXPECT_EQ(Plans(book.dm()).removeListed(kind("收入"), may), 2); });
    EXPECT_EQ(listed.args.value(QStringLiteral("rows")).toArray(),
              (QCborArray{QCborValue(april.toBytes()), QCborValue(mayRow.toBytes())}));
    EXPECT_EQ(listed.base, (std::map<Gid, OpId>{{april, monthly.id}, {mayRow, monthly.id}}));

    // Executing the due rows: each by its GID with the date it ran for, in the order run.
    const QList<qint64> due = Plans(book.dm()).dueIds();
    ASSERT_EQ(due.size(), 4); // three paydays, one loan
    QCborArray ran;
    std::map<Gid, OpId> seen;
    // Both expectations are collected before the run, because the base must hold the versions the
    // rows had until then. The array also pins the order of the rows; the map does not.
    for (const qint64 id : due) {
        ran << QCborArray{QCborValue(gid(QStringLiteral("UPlan"), id).toBytes()), Plans(book.dm()).row(id)->date};
        seen[gid(QStringLiteral("UPlan"), id)] = version(id);
    }
    const OpRecord executed = recorded(PlanOps::Execute, [&] { EXPECT_EQ(Plans(book.dm()).execute(due).executed, 4); });
    EXPECT_EQ(executed.args.value(QStringLiteral("rows")).toArray(), ran);
    EXPECT_EQ(executed.base, seen);
    EXPECT_EQ(executed.today, QStringLiteral("2025-03-08"));

    // Reminders.
    Reminders reminders(book.dm());
    qint64 spend = 0, earn = 0;
    const OpRecord created = recorded(ReminderOps::Create, [&] { spend = reminders.create({"支出", "爸爸", "500", "少花"}); });
    // The member is recorded as an array that starts with its GID. Row 1 is the member made in the
    // fixture.
    EXPECT_EQ(created.args.value(QStringLiteral("member")).toArray().at(0).toByteArray(),
              gid(QStringLiteral("SFamily"), 1).toBytes());
    recorded(ReminderOps::Create, [&] { earn = reminders.create({"收入", "爸爸", "10", "多挣"}); });
    const OpRecord modified = recorded(ReminderOps::Modify, [&] { reminders.modify(spend, "600", "再少花"); });
    // The reminder's version is still the op that created it, so that op is the base of its first
    // change.
    EXPECT_EQ(modified.base, (std::map<Gid, OpId>{{gid(QStringLiteral("UWarn"), spend), created.id}}));
    recorded(ReminderOps::SetEnabled, [&] { reminders.setEnabled(spend, false); });
    recorded(ReminderOps::Delete, [&] { reminders.remove(earn); });

    book.expectReplaysToItself();

    // Meanwhile the other device saved and ran a plan of its own and made a reminder, sorting after all
    // of this: it takes those back, replays ours under local IDs of its own, and both end as one book.
    other.wall = book.wall + 3600000;
    // The rule gives 2025-03-01 and 2025-04-01, and only the first is due, so exactly one posting
    // with this remark is expected on each device.
    Plans(other.dm()).save(kind("支出"), plan(QStringLiteral("房租"), PlanRule::monthly(1), "2025-03-01", "2025-04-30", "租"));
    Plans(other.dm()).execute(Plans(other.dm()).dueIds());
    // A kind that the first device has not used for this member: a second reminder of the same
    // kind and member is refused, and here every op has to apply.
    Reminders(other.dm()).create({"债务", "爸爸", "1000", "还钱"});
    EXPECT_TRUE(other.exchangeWith(book));
    for (test::SyncDevice *d : {&book, &other}) {
        d->expectEveryOpApplied();
        // Still one after the exchange: taking the op back and replaying it must neither lose the
        // posting nor double it.
        EXPECT_EQ(d->db().scalarInt(QStringLiteral("SELECT count(*) FROM OutTable WHERE Remark = '租'")), 1);
    }
}

TEST_F(SyncPlanOpsTest, ACallThatIsRefusedOrHasNothingToDoRecordsNothing)
{
    Plans plans(book.dm());
    plans.save(kind("收入"), plan(QStringLiteral("工资"), PlanRule::monthly(1), "2025-03-01", "2025-04-30", "两月"));
    const QList<qint64> rows = planRows("两月");
    // The plan has rows for 2025-03-01 and 2025-04-01. The first is executed here, the second is
    // not yet due, and the cases below use one of each.
    plans.execute({rows[0]});
    Reminders reminders(book.dm());
    const qint64 reminder = reminders.create({"支出", "爸爸", "500", "少花"});
    EntryFilter none;
    none.remark = QStringLiteral("无此备注");

    // A case marked refused must throw ValidationError; the others return normally with nothing
    // done. Either way the book must stay as it was.
    const struct
    {
        const char *what;
        std::function<void()> call;
        bool refused;
    } cases[] = {
        {"a plan without a name", [&] { plans.save(kind("收入"), plan(QString(), PlanRule::daily(), "2025-03-01", "2025-03-05")); }, true},
        {"a plan ending before it starts", [&] { plans.save(kind("收入"), plan("工资", PlanRule::daily(), "2025-03-05", "2025-03-01")); }, true},
        {"delete an executed row", [&] { EXPECT_FALSE(plans.remove(rows[0])); }, false},
        {"delete the listed rows, none listed", [&] { EXPECT_EQ(plans.removeListed(kind("收入"), none), 0); }, false},
        {"execute a row executed already", [&] { EXPECT_EQ(plans.execute({rows[0]}).executed, 0); }, false},
        {"execute a row not due", [&] { EXPECT_EQ(plans.execute({rows[1]}).executed, 0); }, false},
        {"a reminder twice", [&] { reminders.create({"支出", "爸爸", "1", "又一个"}); }, true},
        {"a reminder without a hint", [&] { reminders.modify(reminder, "1", " "); }, true},
        {"change a reminder not there", [&] { reminders.modify(999, "1", "无"); }, false},
        {"enable a reminder not there", [&] { reminders.setEnabled(999, true); }, false},
    };
    for (const auto &[what, call, refused] : cases) {
        // Taken anew for each case, so a change made by one case is not blamed on the next.
        const QString before = test::wholeBook(book.db());
        if (refused)
            EXPECT_THROW(call(), ValidationError) << what;
        else
            call();
        EXPECT_TRUE(test::wholeBook(book.db()) == before) << what;
    }

    // A run with a row whose account is gone writes nothing, the op neither.
    book.db().run(QStringLiteral("DELETE FROM SAccount WHERE AName = 'A'"));
    // Taken after the account is deleted, so that only the effect of the two runs is compared.
    const QString before = test::wholeBook(book.db());
    EXPECT_EQ(plans.execute({rows[1]}).blocked.size(), 0); // not due: not even looked at
    // One day past the row's date of 2025-04-01: now it is due, and the missing account blocks it.
    book.dm().values().TodayText = QStringLiteral("2025-04-02");
    EXPECT_EQ(plans.execute({rows[1]}).blocked.size(), 1);
    EXPECT_TRUE(test::wholeBook(book.db()) == before);
}

TEST_F(SyncPlanOpsTest, APlanExecutedOnTwoDevicesPostsOnce)
{
    // Each range holds a single date, 2025-03-01 here and 2025-03-02 for the next plan. Both are
    // due, and each plan has just one row.
    Plans(book.dm()).save(kind("收入"), plan(QStringLiteral("工资"), PlanRule::monthly(1), "2025-03-01", "2025-03-20", "一"));
    Plans(book.dm()).save(kind("收入"), plan(QStringLiteral("工资"), PlanRule::monthly(2), "2025-03-01", "2025-03-20", "二"));
    test::SyncDevice b('\x22');
    b.join(book);

    // The same execution op replayed a second time on one book: the row is executed, so the use case
    // refuses and nothing is booked twice.
    Plans(book.dm()).execute({planRows("一")[0]});
    const OpRecord once = book.ops().back();
    b.receive(book);
    const QString afterOnce = b.bookRows();
    // A replay that gives no message turns into an empty string and fails the comparison, so this
    // also proves that the second replay was refused.
    EXPECT_EQ(b.replay(once).value_or(QString()), QStringLiteral("该计划已执行或已删除，不能再执行或删除！"));
    EXPECT_EQ(b.bookRows(), afterOnce);

    // Both devices run the other plan offline; the second device's run sorts later.
    const Gid second = gid(QStringLiteral("UPlan"), planRows("二")[0]);
    Plans(book.dm()).execute({planRows("二")[0]});
    b.wall = book.wall + 60000;
    // The row is looked up by GID because the local ID it has on the first device means nothing
    // here.
    Plans(b.dm()).execute({*localRow(b.db(), QStringLiteral("UPlan"), second)});
    const OpRecord late = b.ops().back();
    EXPECT_TRUE(b.exchangeWith(book));
    for (test::SyncDevice *d : {&book, &b}) {
        // The second device had already booked its own run, yet after the exchange it too holds
        // that run as refused, because the first device's run sorts earlier and has executed the
        // row.
        EXPECT_EQ(d->stateOf(late), QLatin1String(OpState::Refused));
        EXPECT_EQ(d->db().scalarInt(QStringLiteral("SELECT count(*) FROM InTable WHERE Remark = '二'")), 1);
        EXPECT_EQ(d->db().scalarInt(QStringLiteral("SELECT count(*) FROM UList WHERE Remark = '二'")), 1);
        // Amounts are stored times 10000, so each posting of 100 adds 1000000. The two plans
        // posted once each make 2000000; a double posting would show 3000000.
        EXPECT_EQ(d->db().scalarText(QStringLiteral("SELECT AMoney FROM SAccount WHERE AName = 'A'")), QStringLiteral("2000000"));
    }
}

TEST_F(SyncPlanOpsTest, APlanReplaysTheDatesItsOriginGaveAndRefusesOnesOutsideItsRange)
{
    test::SyncDevice b('\x22');
    b.join(book);
    // The rule itself gives the 5th of January, February and March. The second device does not
    // receive this op, only the altered copies made below.
    Plans(book.dm()).save(kind("收入"), plan(QStringLiteral("工资"), PlanRule::monthly(5), "2025-01-01", "2025-03-31", "月"));
    const OpRecord saved = book.ops().back();

    // The same save as another device's program wrote it, with dates of its own rule's making.
    const struct
    {
        QStringList dates;
        // Neither 01-06 nor 02-14 is a date this rule would give, but both lie within the range,
        // so they are accepted as they stand. In the second case 2025-04-01 is past the end,
        // 2025-03-31.
        const char *state;
    } cases[] = {{{"2025-01-06", "2025-02-14"}, OpState::Applied}, {{"2025-01-06", "2025-04-01"}, OpState::Refused}};
    quint64 seq = 0;
    for (const auto &[dates, state] : cases) {
        OpRecord other = saved;
        // Each copy needs its own ID and a later stamp, one and two seconds after the original, to
        // count as a separate op.
        other.id = {.device = b.id, .seq = ++seq};
        other.hlc = HlcStamp::make(saved.hlc.ms() + seq * 1000, 0);
        other.args.insert(QStringLiteral("dates"), QCborArray::fromStringList(dates));
        EXPECT_EQ(SyncMerge::applyOne(b.dm(), other), QLatin1String(state)) << dates.join(' ').toStdString();
    }
    Statement st = b.db().prepare(QStringLiteral("SELECT group_concat(PDate, ' ') FROM UPlan WHERE Remark = '月'"));
    ASSERT_TRUE(st.next());
    // 2025-01-06 appears once although both copies carry it: the refused op left no row behind,
    // not even for its date within the range.
    EXPECT_EQ(st.text(0), QStringLiteral("2025-01-06 2025-02-14"));
}
