/*
 * Works out the money position of one book and turns it into captions and text for display.
 * compute() reads account balances by kind and the kept sums of the other tables, then derives the
 * totals from those figures. fields(), statusText() and ratioText() only format what compute()
 * stored, so they reflect the book as it was at that call.
 */
#include "core/Dashboard.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace orvalo {

namespace {

// SQLite's sum() fails with "integer overflow" once balances add up past the 64-bit range, so the
// halves are summed apart and joined wide.
WideMoney accountSum(Database &db, const QString &book, const QString &kind)
{
    // The kind is matched against theType exactly, so an account with a type other than the five
    // that compute() asks for enters no figure.
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM SAccount WHERE BName = ? AND theType = ?")
                                  .arg(splitSum(QStringLiteral("AMoney"))));
    st.bindAll(book, kind);
    st.next();
    return WideMoney::fromHalves(st.integer(0), st.integer(1));
}

// The running sum kept beside the table.
WideMoney tableSum(Database &db, const QString &book, const char *table)
{
    return Money::fromUnits(Schema::bookTotals(db, book, QLatin1String(table)).second);
}

} // namespace

Dashboard Dashboard::compute(Database &db, const QString &book)
{
    Dashboard d;
    d.cash = accountSum(db, book, QStringLiteral("现金"));
    d.bankCard = accountSum(db, book, QStringLiteral("银行卡"));
    d.electronic = accountSum(db, book, QStringLiteral("电子账户"));
    d.other = accountSum(db, book, QStringLiteral("其它"));
    d.creditCard = accountSum(db, book, QStringLiteral("信用卡"));
    d.investment = tableSum(db, book, "TTable");
    d.credit = tableSum(db, book, "Debt");
    // Negated so that liabilities can simply be added: a kept sum of 300 becomes -300. The credit
    // card balance keeps its stored sign.
    d.debt = -tableSum(db, book, "Borrow");
    d.fundsTotal = d.cash + d.bankCard + d.credit + d.investment + d.electronic + d.other;
    d.liabilitiesTotal = d.debt + d.creditCard;
    // With funds of 1000, debt of -300 and a credit card balance of -200, liabilities are -500 and
    // net funds 500.
    d.netFunds = d.fundsTotal + d.liabilitiesTotal;

    d.income = tableSum(db, book, "InTable");
    d.expense = tableSum(db, book, "OutTable");
    d.balance = d.income - d.expense;
    // The factor 10000 gives hundredths of a percent: expense 300 against income 400 is 7500,
    // shown as 75.00%.
    d.ratioHundredths = WideMoney::quotient(d.expense, d.income, 10000);
    return d;
}

QList<Dashboard::Field> Dashboard::fields() const
{
    // The order of this list is the display order, and the underscores are part of the caption
    // text.
    return {
        {Group::Funds, QStringLiteral("现金________________________"), cash, false},
        {Group::Funds, QStringLiteral("银行卡______________________"), bankCard, false},
        {Group::Funds, QStringLiteral("电子账户____________________"), electronic, false},
        {Group::Funds, QStringLiteral("其它________________________"), other, false},
        {Group::Funds, QStringLiteral("投资________________________"), investment, false},
        {Group::Funds, QStringLiteral("债权________________________"), credit, false},
        {Group::Liabilities, QStringLiteral("债务________________________"), debt, true},
        {Group::Liabilities, QStringLiteral("信用卡______________________"), creditCard, true},
        {Group::Total, QStringLiteral("资金合计："), fundsTotal, false},
        {Group::Total, QStringLiteral("净资金："), netFunds, false},
        {Group::Total, QStringLiteral("负债合计："), liabilitiesTotal, true},
    };
}

QString Dashboard::statusText() const
{
    return QStringLiteral("收入：") + income.toDisplay() + QStringLiteral(" 支出：") + expense.toDisplay()
        + QStringLiteral(" 结余：") + balance.toDisplay() + QStringLiteral(" 支出占收入：")
        + ratioText();
}

QString Dashboard::ratioText() const
{
    // Tests whether a ratio exists, not its value, so income without expense still shows a zero
    // percentage rather than the dash.
    return ratioHundredths ? WideMoney::formatHundredths(*ratioHundredths) + QStringLiteral("%") : QStringLiteral("—");
}

} // namespace orvalo
