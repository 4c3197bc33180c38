#include "core/ValidationError.h"
#include "debts/logic/OpenAmountOps.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "sync/journal/SyncNames.h"
#include "tests/logic/SyncDevice.h"

#include <QCborArray>
#include <array>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;

namespace {

class SyncDebtOpsTest : public ::testing::Test
{
protected:
    static void setup(TfrmDM &dm)
    {
        dm.NewFamily(QStringLiteral("爸爸"));
        dm.NewAccount(QStringLiteral("A"), QStringLiteral("爸爸"));
        dm.NewAccount(QStringLiteral("B"), QStringLiteral("爸爸"));
    }

    OpenAmounts rows(const OpenAmountKind &kind) { return OpenAmounts(book.dm(), kind); }
    OpenAmountRecords records(const OpenAmountKind &kind) { return OpenAmountRecords(book.dm(), kind); }
    std::optional<Gid> gid(const QString &table, qint64 id) { return SyncJournal::gidOf(book.db(), table, id); }

    static OpenAmountInput row(const QString &name, const QString &amount, const QString &remark = QStringLiteral("三月"))
    {
        return {QStringLiteral("2025-03-01"), name, amount, QStringLiteral("A"), QStringLiteral("爸爸"), remark};
    }
    static RecordInput record(const QString &amount, const QString &account = QStringLiteral("A"))
    {
        return {QStringLiteral("2025-03-05"), amount, account, QStringLiteral("爸爸"), QStringLiteral("还")};
    }

    // Runs one use case and checks it recorded exactly one op of the kind, naming its twin, the row
    // it acted on by the GID that row had, and, for an edit, that row's version as its base.
    OpRecord recorded(const char *kind, const OpenAmountKind &twin, const std::function<void()> &call,
                      const QString &table = {}, qint64 id = 0, bool edits = false)
    {
        const size_t before = book.ops().size();
        const auto row = id ? gid(table, id) : std::nullopt;
        const auto version = id ? SyncJournal::versionOf(book.db(), table, id) : std::nullopt;
        call();
        const auto journal = book.ops();
        EXPECT_EQ(journal.size(), before + 1) << kind;
        const OpRecord &op = journal.back();
        EXPECT_EQ(op.kind, QLatin1String(kind));
        EXPECT_EQ(op.args.value(QStringLiteral("twin")).toString(), QLatin1String(std::array{"debt", "credit", "investment"}[twin.id]));
        if (id) {
            EXPECT_TRUE(row) << kind;
            EXPECT_EQ(op.args.value(QStringLiteral("row")).toByteArray(), row->toBytes()) << kind;
        }
        if (id) {
            using Base = std::map<Gid, OpId>;
            EXPECT_EQ(op.base, (edits ? Base{{*row, *version}} : Base{})) << kind;
        }
        return op;
    }

    SyncDebtOpsTest() { book.create(setup); }

    test::SyncDevice book{'\x11'};
};

} // namespace

TEST_F(SyncDebtOpsTest, EveryUseCaseOfTheTwinsRecordsOneOpAndTheJournalReplaysToTheSameBook)
{
    const struct
    {
        const OpenAmountKind &kind;
        const char *name;
    } twins[] = {{OpenAmountKind::debt(), "张三"}, {OpenAmountKind::credit(), "李四"}, {OpenAmountKind::investment(), "基金"}};
    test::SyncDevice other('\x22');
    other.join(book);
    for (const auto &[kind, nameText] : twins) {
        const QString name = QString::fromUtf8(nameText);
        qint64 id = 0;
        const OpRecord save = recorded(OpenAmountOps::Save, kind, [&] { id = rows(kind).save(row(name, "1000")); });
        // The row is the first of its table in the op, the name it created is placed by its text, and
        // the op names that name by its new GID; the amount is exact.
        const auto slotOf = [&](const QString &table, qint64 n) {
            return Gid(save.id, SyncJournal::ordinal(int(replicatedTables().indexOf(table)), n));
        };
        EXPECT_EQ(save.args.value(QStringLiteral("name")).toArray(),
                  (QCborArray{QCborValue(slotOf(kind.nameTable, SyncJournal::nameSlot(name)).toBytes()), name}));
        EXPECT_EQ(*gid(kind.table, id), slotOf(kind.table, 0));
        EXPECT_EQ(save.args.value(QStringLiteral("amount")).toInteger(), Money::fromYuan(1000).units());

        OpenAmountInput changed = row(name, "1200");
        changed.account = QStringLiteral("B");
        recorded(OpenAmountOps::Modify, kind, [&] { rows(kind).modify(id, changed); }, kind.table, id, true);
        recorded(OpenAmountOps::Increase, kind, [&] { rows(kind).increase(id, record("300")); }, kind.table, id);
        recorded(OpenAmountOps::Decrease, kind, [&] { rows(kind).decrease(id, record("100", "B")); }, kind.table, id);

        qint64 kept = 0, dropped = 0;
        if (kind.id == OpenAmountKind::Investment) {
            // A profit and a loss: each books its income or expense entry too.
            const OpRecord back = recorded(OpenAmountOps::Return, kind, [&] {
                kept = records(kind).giveReturn(id, {"2025-03-06", "400", "50", "A", "爸爸", "回"});
            }, kind.table, id);
            EXPECT_EQ(back.args.value(QStringLiteral("profit")).toInteger(), Money::fromYuan(50).units());
            recorded(OpenAmountOps::Return, kind, [&] {
                dropped = records(kind).giveReturn(id, {"2025-03-07", "100", "-20.5", "B", "爸爸", "亏"});
            }, kind.table, id);
        } else {
            recorded(OpenAmountOps::Repay, kind, [&] { kept = records(kind).repay(id, record("500")); }, kind.table, id);
            recorded(OpenAmountOps::Repay, kind, [&] { dropped = records(kind).repay(id, record("20", "B")); }, kind.table, id);
        }
        ASSERT_TRUE(kept && dropped);
        recorded(OpenAmountOps::DeleteRecord, kind, [&] { records(kind).remove(dropped); }, kind.recordTable, dropped, true);
        if (kind.id == OpenAmountKind::Credit)
            recorded(OpenAmountOps::WriteOff, kind, [&] { records(kind).writeOff(id); }, kind.table, id, true);

        // The same name again is found, not made; deleting takes the row's GID before it is gone.
        const qint64 single = rows(kind).save(row(name, "5"));
        recorded(OpenAmountOps::Delete, kind, [&] { rows(kind).remove(single); }, kind.table, single, true);
        rows(kind).save(row(name, "6", "清理"));
        rows(kind).save(row(name, "7", "清理"));
        EntryFilter filter;
        filter.remark = QStringLiteral("清理");
        // The rows as the window listed them, each by the GID and version it had.
        QCborArray listedRows;
        std::map<Gid, OpId> seen;
        for (const qint64 listedId : rows(kind).listing().listedIds(book.dm(), filter)) {
            listedRows << QCborValue(gid(kind.table, listedId)->toBytes());
            seen[*gid(kind.table, listedId)] = *SyncJournal::versionOf(book.db(), kind.table, listedId);
        }
        ASSERT_EQ(listedRows.size(), 2);
        const OpRecord listed = recorded(OpenAmountOps::DeleteListed, kind, [&] { EXPECT_EQ(rows(kind).removeAll(filter), 2); });
        EXPECT_EQ(listed.args.value(QStringLiteral("rows")).toArray(), listedRows);
        EXPECT_EQ(listed.base, seen);
    }
    book.expectReplaysToItself();

    // Meanwhile the other device booked a debt of its own, sorting after all of this: it takes its own
    // ops back, replays every op above under local IDs of its own, and both end as one book.
    other.wall = book.wall + 3600000;
    const qint64 own = OpenAmounts(other.dm(), OpenAmountKind::debt()).save(row(QStringLiteral("赵六"), "70"));
    OpenAmountRecords(other.dm(), OpenAmountKind::debt()).repay(own, record("30"));
    EXPECT_TRUE(other.exchangeWith(book));
    for (test::SyncDevice *d : {&book, &other})
        d->expectEveryOpApplied();
}

TEST_F(SyncDebtOpsTest, ARefusedCallRecordsNothing)
{
    const OpenAmountKind &debt = OpenAmountKind::debt(), &credit = OpenAmountKind::credit(),
                         &investment = OpenAmountKind::investment();
    const qint64 repaid = rows(debt).save(row(QStringLiteral("张三"), "100"));
    records(debt).repay(repaid, record("40"));
    const qint64 written = rows(credit).save(row(QStringLiteral("李四"), "100"));
    records(credit).writeOff(written);
    const qint64 fund = rows(investment).save(row(QStringLiteral("基金"), "100"));
    EntryFilter all;

    const struct
    {
        const char *what;
        std::function<void()> call;
    } refused[] = {
        {"no name", [&] { rows(debt).save(row(QString(), "5")); }},
        {"no amount", [&] { rows(credit).save(row(QStringLiteral("李四"), "abc")); }},
        {"modify a row not there", [&] { rows(investment).modify(999, row(QStringLiteral("基金"), "5")); }},
        {"delete a row with records", [&] { rows(debt).remove(repaid); }},
        {"delete listed, one with records", [&] { rows(debt).removeAll(all); }},
        {"repay more than is open", [&] { records(debt).repay(repaid, record("61")); }},
        {"collect on a written-off credit", [&] { records(credit).repay(written, record("1")); }},
        {"a negative principal back", [&] { records(investment).giveReturn(fund, {"2025-03-06", "-1", "0", "A", "爸爸", ""}); }},
        {"a change to an account not in the book", [&] { rows(investment).increase(fund, record("5", "无此账户")); }},
        {"delete a record not there", [&] { records(debt).remove(999); }},
        {"write off a row not there", [&] { records(credit).writeOff(999); }},
    };
    for (const auto &[what, call] : refused) {
        const QString before = test::wholeBook(book.db());
        EXPECT_THROW(call(), ValidationError) << what;
        EXPECT_TRUE(test::wholeBook(book.db()) == before) << what;
    }
}

TEST_F(SyncDebtOpsTest, OfflineOnTwoDevicesSettledChangedAndDeletedRowsMeetTheLaterOps)
{
    const OpenAmountKind &debt = OpenAmountKind::debt();
    const qint64 settled = rows(debt).save(row(QStringLiteral("张三"), "100"));
    const qint64 changed = rows(debt).save(row(QStringLiteral("王五"), "50"));
    const qint64 both = rows(debt).save(row(QStringLiteral("李雷"), "10"));
    rows(debt).save(row(QStringLiteral("甲"), "1", QStringLiteral("清")));
    const qint64 gone = rows(debt).save(row(QStringLiteral("乙"), "2", QStringLiteral("清")));
    test::SyncDevice b('\x22');
    b.join(book);
    const auto onB = [&](qint64 id) { return *localRow(b.db(), debt.table, *gid(debt.table, id)); };

    // Offline: this device settles one debt, changes two and deletes one of the two marked 清; the
    // second device, its ops sorting later, repays the first in full too, deletes the second as it had
    // seen it, changes the third its own way and deletes both marked 清 as listed.
    records(debt).repay(settled, record("100"));
    rows(debt).modify(changed, row(QStringLiteral("王五"), "60", QStringLiteral("改过")));
    rows(debt).modify(both, row(QStringLiteral("李雷"), "11", QStringLiteral("这边改")));
    rows(debt).remove(gone);
    b.wall = book.wall + 60000;
    OpenAmountRecords(b.dm(), debt).repay(onB(settled), record("100"));
    OpenAmounts(b.dm(), debt).remove(onB(changed));
    OpenAmounts(b.dm(), debt).modify(onB(both), row(QStringLiteral("李雷"), "12", QStringLiteral("那边改")));
    EntryFilter marked;
    marked.remark = QStringLiteral("清");
    EXPECT_EQ(OpenAmounts(b.dm(), debt).removeAll(marked), 2);
    const auto late = b.ops();
    const OpRecord &repaidAgain = late[late.size() - 4], &deleted = late[late.size() - 3],
                   &won = late[late.size() - 2], &listed = late.back();

    EXPECT_TRUE(b.exchangeWith(book)); // ops that sort before its own
    for (test::SyncDevice *d : {&book, &b}) {
        EXPECT_EQ(d->stateOf(repaidAgain), QLatin1String(OpState::Refused));
        EXPECT_EQ(d->stateOf(deleted), QLatin1String(OpState::Skipped));
        EXPECT_EQ(d->stateOf(won), QLatin1String(OpState::Won));
        // The listed delete passes over the row deleted meanwhile and takes out the other.
        EXPECT_EQ(d->stateOf(listed), QLatin1String(OpState::Applied));
        EXPECT_EQ(d->db().scalarInt(QStringLiteral("SELECT count(*) FROM Borrow WHERE Remark = '清'")), 0);
        // Repaid once; the changed row stays as changed; the later whole change is the row.
        EXPECT_EQ(d->db().scalarText(QStringLiteral("SELECT RMoney || ' ' || BMoney FROM Borrow WHERE BPro = '张三'")),
                  QStringLiteral("1000000 0"));
        EXPECT_EQ(d->db().scalarText(QStringLiteral("SELECT BMoney || ' ' || Remark FROM Borrow WHERE BPro = '王五'")),
                  QStringLiteral("600000 改过"));
        EXPECT_EQ(d->db().scalarText(QStringLiteral("SELECT BMoney || ' ' || Remark FROM Borrow WHERE BPro = '李雷'")),
                  QStringLiteral("120000 那边改"));
    }
}
