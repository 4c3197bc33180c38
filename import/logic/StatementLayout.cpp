/*
 * Holds the table of built-in bank layouts and decides whether a heading row belongs to a layout.
 * fits() asks that every name from marks() be among the headings, so each further column a layout
 * names makes it stricter. StatementReader tries layouts in list order within a row, so the order
 * of the table counts where two could fit the same headings. The lists of date formats and
 * encodings are what StatementMaps accepts in a saved map.
 */
#include "import/logic/StatementLayout.h"

namespace orvalo {

namespace {

// The columns of these banks' downloadable statements as they are widely known; each is read from
// a fixture made from them.
StatementLayout bank(const char *name, const char *date, const char *format, const char *amount, const char *in,
                     const char *out, const char *party, const char *remark, const char *balance, bool credit = false)
{
    // encoding and skip keep their defaults, so a built-in layout has its encoding told by the
    // bytes and its heading found by the columns.
    return {.name = QString::fromUtf8(name), .date = QString::fromUtf8(date), .dateFormat = QString::fromUtf8(format),
            .amount = QString::fromUtf8(amount), .in = QString::fromUtf8(in), .out = QString::fromUtf8(out),
            .party = QString::fromUtf8(party), .remark = QString::fromUtf8(remark), .balance = QString::fromUtf8(balance),
            .spendingPositive = credit, .builtIn = true};
}

QStringList alternatives(const QString &columns)
{
    // "摘要|交易场所" gives two names. An empty string must give no names: split() would return one
    // empty name, which fits() would then look for among the headings.
    return columns.isEmpty() ? QStringList() : columns.split(QLatin1Char('|'));
}

} // namespace

QStringList StatementLayout::marks() const
{
    // The first built-in debit layout with two remark columns, for example, yields seven marks:
    // date, in, out, balance, one counterparty and both remarks.
    QStringList all;
    for (const QString &c : {date, amount, in, out, balance})
        if (!c.isEmpty())
            all << c;
    // Of several remark and counterparty columns each is a mark.
    for (const QString &c : {party, remark})
        all << alternatives(c);
    return all;
}

bool StatementLayout::fits(const QStringList &headings) const
{
    QStringList cells;
    for (const QString &h : headings)
        cells << h.trimmed();
    // Names are compared exactly and in any order; further headings in the row do no harm.
    for (const QString &m : marks())
        if (!cells.contains(m))
            return false;
    // A layout that names no columns would otherwise fit every row.
    return !marks().isEmpty();
}

const QList<StatementLayout> &StatementLayout::builtIns()
{
    // Built on first use and then shared by reference. Where the last argument is true, the reader
    // turns the sign: 45.00 spent becomes -45.00.
    static const QList<StatementLayout> all{
        bank("招商银行储蓄卡", "交易日期", "yyyyMMdd", "", "收入", "支出", "交易备注", "交易类型", "余额"),
        bank("招商银行信用卡", "交易日", "MM/dd", "人民币金额", "", "", "交易摘要", "卡号末四位", "", true),
        bank("工商银行借记卡", "交易日期", "", "", "记账金额(收入)", "记账金额(支出)", "对方户名", "摘要|交易场所", "余额"),
        bank("工商银行信用卡", "交易日期", "", "", "记账金额(存入)", "记账金额(支出)", "商户名称/城市", "交易类型", ""),
        bank("建设银行借记卡", "交易日期", "yyyyMMdd", "交易金额", "", "", "对方账号与户名", "摘要|交易地点/附言", "账户余额"),
        bank("建设银行信用卡", "交易日", "", "结算币/金额", "", "", "交易描述", "卡号后四位", "", true),
        bank("中国银行借记卡", "记账日期", "", "金额", "", "", "对方账户名", "交易名称|附言", "余额"),
        bank("中国银行信用卡", "交易日期", "", "", "存入", "支出", "交易描述", "卡号后四位", ""),
        bank("交通银行借记卡", "交易日期", "", "", "收入金额", "支出金额", "对方户名", "摘要", "余额"),
        bank("交通银行信用卡", "交易日期", "MM/dd", "入账金额", "", "", "交易说明", "卡末四位", "", true),
        bank("农业银行借记卡", "交易日期", "yyyyMMdd", "交易金额", "", "", "对方户名", "交易用途|摘要", "本次余额"),
        bank("农业银行信用卡", "交易日", "", "入账金额/币种", "", "", "交易摘要", "卡号后四位", "", true),
    };
    return all;
}

QStringList StatementLayout::dateFormats()
{
    // A form without a year must start with "MM", by which the reader knows to look for the year
    // in the title, and needs its own case in dateOf(). Other forms go to QDate as written.
    return {QString(), QStringLiteral("yyyyMMdd"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy.MM.dd"),
            QStringLiteral("MM/dd"), QStringLiteral("MM-dd"), QStringLiteral("dd/MM/yyyy")};
}

QStringList StatementLayout::encodings()
{
    return {QString(), QStringLiteral("GBK"), QStringLiteral("UTF-8"), QStringLiteral("UTF-16")};
}

} // namespace orvalo
