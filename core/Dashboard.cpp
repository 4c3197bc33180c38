#include "core/Dashboard.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace orvalo {

namespace {

Money accountSum(Database &db, const QString &book, const QString &kind)
{
    return Money::fromUnits(
        db.scalarInt(QStringLiteral("SELECT sum(AMoney) FROM SAccount WHERE BName = ? AND theType = ?"), book, kind)
            .value_or(0));
}

// The running sum kept beside the table.
Money tableSum(Database &db, const QString &book, const char *table)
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
    d.debt = -tableSum(db, book, "Borrow");
    d.fundsTotal = d.cash + d.bankCard + d.credit + d.investment + d.electronic + d.other;
    d.liabilitiesTotal = d.debt + d.creditCard;
    d.netFunds = d.fundsTotal + d.liabilitiesTotal;

    d.income = tableSum(db, book, "InTable");
    d.expense = tableSum(db, book, "OutTable");
    d.balance = d.income - d.expense;
    d.ratioHundredths = 0;
    if (!d.income.isZero() && !d.expense.isZero() && d.balance > Money())
        d.ratioHundredths = percentHundredths(d.expense, d.income);
    if (d.income == d.expense)
        d.ratioHundredths = 10000;
    return d;
}

QList<Dashboard::Field> Dashboard::fields() const
{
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
        + formatHundredths(ratioHundredths) + QStringLiteral("%");
}

} // namespace orvalo
