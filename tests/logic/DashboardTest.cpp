/*
 * Checks the figures Dashboard::compute derives for one book against amounts written straight into
 * the database. Each test opens its own TestFolder, inserts rows through the helpers or raw SQL,
 * computes once the rows are in place, then compares displayed text, so rounding, grouping and
 * sign are checked along with the sums. Rows of a second book appear in several tests to show that
 * totals stay within the book asked for.
 */
#include "core/Dashboard.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;
using test::TestFolder;

namespace {

// The account name is the type followed by the amount text, so two accounts of one type in a book
// need different amounts to get different names. The amount must be text Money::parse accepts,
// because its result is dereferenced directly.
void addAccount(Database &db, const QString &book, const QString &type, const char *amount,
                const QString &state = QStringLiteral("启用"))
{
    db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) VALUES (?, ?, ?, ?, ?)"),
           type + QString::fromUtf8(amount), book, state, *Money::parse(QString::fromUtf8(amount)), type);
}

// Table and column are spliced into the SQL because identifiers cannot be bound as parameters;
// pass only fixed names. The book and amount are bound.
void addAmount(Database &db, const QString &table, const QString &column, const QString &book, const char *amount)
{
    db.run(QStringLiteral("INSERT INTO %1 (BName, %2) VALUES (?, ?)").arg(table, column), book,
           *Money::parse(QString::fromUtf8(amount)));
}

// The first caption with this prefix wins. An absent field yields text no amount can equal, so the
// comparison fails and shows the cause.
QString valueOf(const Dashboard &d, const QString &captionStart)
{
    for (const auto &field : d.fields())
        if (field.caption.startsWith(captionStart))
            return field.value.toDisplay();
    return QStringLiteral("missing");
}

} // namespace

TEST(Dashboard, TheRatioIsExpenseOverIncomeAndNoneWithoutIncome)
{
    // The ratio counts hundredths of a percent: 400 of 1000 is 40.00%, held as 4000, and 1 of 3 is
    // held as 3333.
    const struct
    {
        const char *income;
        const char *expense;
        const char *status;
        const char *ratio; // the dashboard's figure, "none" without one
    } cases[] = {
        {"1000", "400", "收入：1,000.00 支出：400.00 结余：600.00 支出占收入：40.00%", "4000"},
        {"100", "150", "收入：100.00 支出：150.00 结余：-50.00 支出占收入：150.00%", "15000"},
        {"400", "1000", "收入：400.00 支出：1,000.00 结余：-600.00 支出占收入：250.00%", "25000"},
        {"1000", "1000", "收入：1,000.00 支出：1,000.00 结余：0.00 支出占收入：100.00%", "10000"},
        {"1000", "0", "收入：1,000.00 支出：0.00 结余：1,000.00 支出占收入：0.00%", "0"},
        {"0", "150", "收入：0.00 支出：150.00 结余：-150.00 支出占收入：—", "none"},
        {"0", "0", "收入：0.00 支出：0.00 结余：0.00 支出占收入：—", "none"},
        {"3", "1", "收入：3.00 支出：1.00 结余：2.00 支出占收入：33.33%", "3333"},
    };
    for (const auto &c : cases) {
        TestFolder folder;
        addAmount(folder.db(), "InTable", "IMoney", "家", c.income);
        addAmount(folder.db(), "OutTable", "OMoney", "家", c.expense);
        // Were this other book counted, the first case would show an income of 100,999.00 instead
        // of 1,000.00.
        addAmount(folder.db(), "InTable", "IMoney", "别家", "99999");
        const Dashboard d = Dashboard::compute(folder.db(), "家");
        EXPECT_EQ(d.statusText(), QString::fromUtf8(c.status)) << c.income << " " << c.expense;
        EXPECT_EQ(d.ratioHundredths ? QString::number(qint64(*d.ratioHundredths)) : QStringLiteral("none"),
                  QString::fromUtf8(c.ratio))
            << c.income << " " << c.expense;
    }
}

TEST(Dashboard, EmptyOrUnknownBookShowsZerosAndNoRatio)
{
    TestFolder folder;
    // Neither book queried below owns this account, so a total that ignored the book name would
    // show 10.00 instead of zero.
    addAccount(folder.db(), "家", "现金", "10");
    for (const QString &book : {QString(), QStringLiteral("没有这本")}) {
        const Dashboard d = Dashboard::compute(folder.db(), book);
        for (const auto &field : d.fields())
            EXPECT_EQ(field.value.toDisplay(), QStringLiteral("0.00")) << field.caption.toStdString();
        EXPECT_EQ(d.statusText(), QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：—"));
    }
}

// Every kept total fits the 64-bit range, yet their sums do not: two cash balances near the limit,
// and income and (negative) expense whose difference passes it.
TEST(Dashboard, SumsOfTotalsPastThe64BitRangeAreExact)
{
    TestFolder folder;
    Database &db = folder.db();
    // Amounts are stored in ten-thousandths, so this is 499,999,999,999,995.00. Doubled it is
    // 9,999,999,999,999,900,000, above the signed 64-bit maximum of 9,223,372,036,854,775,807.
    const qint64 near = 4999999999999950000; // 50,000 postings of 9,999,999,999.9999
    for (const char *name : {"甲", "乙"})
        db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, AMoney, theType) VALUES (?, '家', ?, '现金')"),
               QString::fromUtf8(name), near);
    db.run(QStringLiteral("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-01-01', ?)"), near);
    db.run(QStringLiteral("INSERT INTO OutTable (BName, ODate, OMoney) VALUES ('家', '2024-01-01', ?)"), -near);
    db.run(QStringLiteral("INSERT INTO Borrow (BName, BMoney) VALUES ('家', ?)"), near);
    // The card's negative balance and the positive Borrow amount both count as liabilities, giving
    // minus twice near, which cancels the two cash accounts to a net of 0.00.
    db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, AMoney, theType) VALUES ('卡', '家', ?, '信用卡')"), -near);

    const Dashboard d = Dashboard::compute(db, "家");
    EXPECT_EQ(valueOf(d, "现金"), "999,999,999,999,990.00");
    EXPECT_EQ(valueOf(d, "资金合计："), "999,999,999,999,990.00");
    EXPECT_EQ(valueOf(d, "负债合计："), "-999,999,999,999,990.00");
    EXPECT_EQ(valueOf(d, "净资金："), "0.00");
    EXPECT_EQ(d.statusText(), QStringLiteral("收入：499,999,999,999,995.00 支出：-499,999,999,999,995.00 "
                                             "结余：999,999,999,999,990.00 支出占收入：-100.00%"));
}

TEST(Dashboard, CreditCardAndDebtAreLiabilitiesAndDisabledAccountsCount)
{
    TestFolder folder;
    Database &db = folder.db();
    addAccount(db, "家", "现金", "1234.5");
    // A disabled account still holds money: 1,234.50 + 100.00 gives the 1,334.50 expected for
    // cash.
    addAccount(db, "家", "现金", "100", QStringLiteral("停用"));
    addAccount(db, "家", "银行卡", "10000");
    addAccount(db, "家", "电子账户", "20");
    addAccount(db, "家", "其它", "30");
    addAccount(db, "家", "信用卡", "-500");
    addAmount(db, "Borrow", "BMoney", "家", "2000");
    addAmount(db, "Debt", "DMoney", "家", "300");
    addAmount(db, "TTable", "TMoney", "家", "5000");
    addAccount(db, "别家", "现金", "777");

    const Dashboard d = Dashboard::compute(db, "家");
    EXPECT_EQ(valueOf(d, "现金"), "1,334.50");
    EXPECT_EQ(valueOf(d, "银行卡"), "10,000.00");
    EXPECT_EQ(valueOf(d, "投资"), "5,000.00");
    EXPECT_EQ(valueOf(d, "债权"), "300.00");
    // Borrow stores a positive 2000 that is shown negated, while the card balance is already
    // negative in its row.
    EXPECT_EQ(valueOf(d, "债务"), "-2,000.00");
    EXPECT_EQ(valueOf(d, "信用卡"), "-500.00");
    EXPECT_EQ(valueOf(d, "负债合计："), "-2,500.00");
    // 1,334.50 + 10,000 + 20 + 30 + 5,000 + 300; taking off the 2,500 of liabilities leaves the
    // net 14,184.50.
    EXPECT_EQ(valueOf(d, "资金合计："), "16,684.50");
    EXPECT_EQ(valueOf(d, "净资金："), "14,184.50");
    int red = 0;
    for (const auto &field : d.fields())
        red += field.liability;
    EXPECT_EQ(red, 3);
}
