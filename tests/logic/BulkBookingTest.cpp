// The bulk path against the one-row-at-a-time path it replaces: the same random rows booked both ways
// into two equal books leave them equal, row for row, refusals included.
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/BulkBooking.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "tests/support/TestFolder.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <tuple>
#include <random>

using namespace orvalo;
using test::TestFolder;
using test::wholeBook;

namespace {

constexpr qint64 Near = std::numeric_limits<qint64>::max() - 250000000000000;

enum class RowKind { Income, Expense, Transfer, Debt, Credit, Investment };

struct RandomRow
{
    RowKind kind;
    QString date, name, amount, account, other, member, remark;
};

// Books one row through its own engine; a bulk run under way on the data services takes it.
void book(TfrmDM &dm, const RandomRow &r)
{
    switch (r.kind) {
    case RowKind::Income:
    case RowKind::Expense:
        Postings(dm, r.kind == RowKind::Income ? PostingKind::income() : PostingKind::expense())
            .importRow({r.date, r.name, r.amount, r.account, r.member, r.remark});
        return;
    case RowKind::Transfer:
        Transfers(dm).importRow({r.date, r.account, r.other, r.amount, r.member, r.remark});
        return;
    default:
        OpenAmounts(dm, OpenAmountKind::get(r.kind == RowKind::Debt     ? OpenAmountKind::Debt
                                            : r.kind == RowKind::Credit ? OpenAmountKind::Credit
                                                                        : OpenAmountKind::Investment))
            .importRow({r.date, r.name, r.amount, r.account, r.member, r.remark});
    }
}

using Refusal = std::optional<std::pair<QString, QString>>;

// As imports booked before the bulk path: one transaction, the engines' importRow row by row.
Refusal oneByOne(TfrmDM &dm, const QList<RandomRow> &rows)
{
    Transaction tx(dm.db());
    for (const RandomRow &r : rows) {
        try {
            book(dm, r);
        } catch (const ValidationError &e) {
            return std::pair(e.field, e.message);
        }
    }
    tx.commit();
    return std::nullopt;
}

Refusal inBulk(TfrmDM &dm, const QList<RandomRow> &rows)
{
    try {
        BulkBooking booking(dm);
        for (const RandomRow &r : rows)
            book(dm, r);
        booking.commit();
    } catch (const ValidationError &e) {
        return std::pair(e.field, e.message);
    }
    return std::nullopt;
}

class RowMaker
{
public:
    explicit RowMaker(unsigned seed) : m_random(seed) {}

    enum Hazard { None, Refused, Range };

    // Rows of a run with hazards: some refused for their input, or amounts that may leave the range.
    RandomRow next(Hazard hazard)
    {
        static const RowKind kinds[] = {RowKind::Income, RowKind::Income, RowKind::Income, RowKind::Expense, RowKind::Expense,
                                        RowKind::Expense, RowKind::Transfer, RowKind::Debt, RowKind::Credit, RowKind::Investment};
        RandomRow r;
        r.kind = kinds[pick(10)];
        r.date = QStringLiteral("2024-%1-%2").arg(1 + pick(3), 2, 10, QLatin1Char('0')).arg(1 + pick(4), 2, 10, QLatin1Char('0'));
        // Names in several letter cases of one name, and names typed new.
        r.name = oneOf({"工资", "奖金", "atm费", "ATM费", "Atm费"}, "新类");
        r.account = oneOf({"现金", "atm", "ATM", "工资卡"}, "新户");
        r.other = oneOf({"现金", "atm", "工资卡"}, "新户");
        r.member = oneOf({"爸爸", "妈妈", "Bob", "BOB"}, "新人");
        r.remark = QStringLiteral("备注%1").arg(pick(1000));
        r.amount = QString::number(1 + pick(100000)) + QStringLiteral(".25");
        if (hazard == None && r.kind == RowKind::Transfer)
            r.other = r.account == QLatin1String("现金") ? QStringLiteral("工资卡") : QStringLiteral("现金");
        if (hazard == Refused) {
            const int a = pick(12);
            if (a == 0)
                r.amount.clear();
            else if (a == 1)
                r.amount = QStringLiteral("abc");
            else if (a == 2)
                r.name.clear();
        }
        // An account and a day whose balance and sums are near the ends of the range, and the
        // largest amount one can type.
        if (hazard == Range) {
            if (pick(4) == 0)
                r.account = pick(2) ? QStringLiteral("满户") : QStringLiteral("空户");
            if (pick(4) == 0)
                r.date = QStringLiteral("2023-12-31");
            if (pick(3) == 0)
                r.amount = QStringLiteral("9999999999");
        }
        return r;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    QString oneOf(std::initializer_list<const char *> names, const char *fresh)
    {
        if (pick(8) == 0)
            return QString::fromUtf8(fresh) + QString::number(pick(50));
        return QString::fromUtf8(names.begin()[pick(int(names.size()))]);
    }

    std::mt19937 m_random;
};

TEST(BulkBooking, RandomRowsLeaveTheSameBookAsBookingThemOneByOne)
{
    TestFolder one, bulk;
    for (TestFolder *f : {&one, &bulk}) {
        f->addBook(QStringLiteral("家"));
        f->addBook(QStringLiteral("别家"));
        f->values().CurrentBook = QStringLiteral("家");
        // What the book held before: an account, a category, a posting the aggregates count.
        Postings(f->dm(), PostingKind::income()).save({"2024-01-01", "工资", "100", "现金", "爸爸", ""});
        // Two postings that take their accounts, their days and months to near the ends of the range
        // while the book's totals stay small, written with their log rows as a posting writes them.
        for (const auto &[date, account, units] : {std::tuple("2023-12-31", "满户", Near), std::tuple("2023-11-30", "空户", -Near)}) {
            f->db().run("INSERT INTO SAccount (AName, BName, theState, AMoney, theType, FName) VALUES (?, '家', '启用', ?, '现金', '爸爸')",
                        QString::fromUtf8(account), units);
            f->db().run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES ('家', ?, '满类', ?, ?, '爸爸')",
                        QString::fromUtf8(date), units, QString::fromUtf8(account));
            f->db().run("INSERT INTO UList (theDate, theType, theIn, AName, AMoney, FName, BName, theT, theID, theE) "
                        "VALUES (?, '满类', ?, ?, ?, '爸爸', '家', 'InTable', ?, '新增')",
                        QString::fromUtf8(date), units, QString::fromUtf8(account), units, f->db().lastInsertId());
        }
    }
    ASSERT_EQ(wholeBook(one.db()), wholeBook(bulk.db()));
    RowMaker maker(20261219);
    int booked = 0;
    QSet<QString> refusals;
    for (int run = 0; run < 80; ++run) {
        QList<RandomRow> rows;
        const int count = 1 + run % 25;
        for (int i = 0; i < count; ++i)
            rows << maker.next(run % 4 == 1 ? RowMaker::Refused : run % 4 == 3 ? RowMaker::Range : RowMaker::None);
        const Refusal a = oneByOne(one.dm(), rows);
        const Refusal b = inBulk(bulk.dm(), rows);
        ASSERT_EQ(a, b) << "run " << run;
        ASSERT_EQ(wholeBook(one.db()), wholeBook(bulk.db())) << "run " << run;
        if (a)
            refusals << a->second;
        else
            ++booked;
    }
    // The runs met refusals of several kinds (the money range among them) and booked many rows.
    EXPECT_GT(booked, 20);
    EXPECT_GE(refusals.size(), 3) << refusals.values().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(refusals.contains(Money::outOfRangeMessage())) << refusals.values().join(QLatin1Char('|')).toStdString();
    const LedgerCheck check = LedgerCheck::run(bulk.db(), QStringLiteral("家"));
    for (const auto &d : check.drifts)
        ADD_FAILURE() << d.account.toStdString() << " " << d.balance.toPlain().toStdString() << " " << d.logged.toPlain().toStdString();
    for (const auto &d : check.aggregateDrifts)
        ADD_FAILURE() << d.table.toStdString() << " " << d.key.toStdString();
    for (const auto &d : check.recordDrifts)
        ADD_FAILURE() << d.table.toStdString() << " " << d.id;
    EXPECT_TRUE(check.ok());
    EXPECT_GT(bulk.db().scalarInt("SELECT count(*) FROM InTable").value_or(0), 100);
}

TEST(BulkBooking, ARunLeftWithoutCommitLeavesTheBookAndItsTriggersAsTheyWere)
{
    TestFolder f;
    f.addBook(QStringLiteral("家"));
    f.values().CurrentBook = QStringLiteral("家");
    Postings(f.dm(), PostingKind::income()).save({"2024-01-01", "工资", "100", "现金", "爸爸", ""});
    const QString before = wholeBook(f.db());
    {
        BulkBooking booking(f.dm());
        booking.importPosting(PostingKind::income(), {"2024-01-02", "奖金", "5", "新户", "妈妈", ""});
    }
    EXPECT_EQ(wholeBook(f.db()), before);
    // The triggers are back at work for a posting saved afterwards.
    Postings(f.dm(), PostingKind::income()).save({"2024-01-03", "工资", "7", "现金", "爸爸", ""});
    EXPECT_TRUE(LedgerCheck::run(f.db(), QStringLiteral("家")).ok());
    EXPECT_EQ(f.db().scalarInt("SELECT theCount FROM UTotals WHERE theBook = '家' AND theTable = 'InTable'"), 2);
}

TEST(BulkBooking, ARowWrittenPastTheLedgerIsCaughtBeforeTheCommit)
{
    TestFolder f;
    f.addBook(QStringLiteral("家"));
    f.values().CurrentBook = QStringLiteral("家");
    const QString before = wholeBook(f.db());
    {
        BulkBooking booking(f.dm());
        booking.importPosting(PostingKind::income(), {"2024-01-02", "奖金", "5", "现金", "妈妈", ""});
        f.db().run("INSERT INTO InTable (BName, IDate, IName, IMoney) VALUES ('家', '2024-01-02', '奖金', 10000)");
        EXPECT_ANY_THROW(booking.commit());
    }
    EXPECT_EQ(wholeBook(f.db()), before);
}

} // namespace
