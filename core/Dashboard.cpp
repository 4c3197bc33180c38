#include "core/Dashboard.h"

#include "core/Database.h"

namespace orvalo {

namespace {

Money accountSum(Database &db, const QString &book, const QString &kind)
{
    return Money::fromUnits(
        db.scalarInt(QStringLiteral("SELECT sum(AMoney) FROM SAccount WHERE BName = ? AND theType = ?"), book, kind)
            .value_or(0));
}

// Table and column are fixed by the callers below.
Money tableSum(Database &db, const QString &book, const char *column, const char *table)
{
    return Money::fromUnits(
        db.scalarInt(QStringLiteral("SELECT sum(%1) AS 合计 FROM %2 WHERE BName = ?")
                         .arg(QLatin1String(column), QLatin1String(table)),
                     book)
            .value_or(0));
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
    d.investment = tableSum(db, book, "TMoney", "TTable");
    d.credit = tableSum(db, book, "DMoney", "Debt");
    d.debt = -tableSum(db, book, "BMoney", "Borrow");
    d.fundsTotal = d.cash + d.bankCard + d.credit + d.investment + d.electronic + d.other;
    d.liabilitiesTotal = d.debt + d.creditCard;
    d.netFunds = d.fundsTotal + d.liabilitiesTotal;

    d.income = tableSum(db, book, "IMoney", "InTable");
    d.expense = tableSum(db, book, "OMoney", "OutTable");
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
