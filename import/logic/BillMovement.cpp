/*
 * Sorts each trade of a bill into a kind of money movement by walking an ordered table of rows,
 * one table for each of the two bill sources. The tables are built once at start-up, and classify
 * joins a trade's texts and returns the first row that fits. Order therefore carries meaning: a
 * row placed too early takes trades meant for a later one. The last row has no conditions, so a
 * trade that fits nothing else still gets a row.
 */
#include "import/logic/BillMovement.h"

#include "import/logic/BillReader.h"

namespace orvalo {

namespace {

using M = BillMovement;

// Must stay above Alipay and WeChat: table() copies these lists while those two are initialized,
// and the globals of one source file are initialized in the order they are written.
const QStringList Paid{QStringLiteral("支出")};
const QStringList Got{QStringLiteral("收入")};

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

M skip(const char *reason, std::initializer_list<const char *> statuses)
{
    return {.kind = M::Skip, .statuses = words(statuses), .reason = QString::fromUtf8(reason)};
}

M move(std::initializer_list<const char *> all, M::End from, M::End to, const char *named = "", bool ownOnly = false)
{
    return {.kind = M::Transfer, .words = words(all), .from = from, .to = to, .named = QString::fromUtf8(named),
            .ownOnly = ownOnly};
}

// A format's table: what is no movement yet (closed, failed, pending) and refunds first, then
// fees (a withdrawal's fee is no withdrawal), then moves between own accounts, then spending,
// income, and what moves no money of the household.
QList<M> table(QList<M> first, const QList<M> &moves)
{
    // A fee is paid, never earned: an income that names a service is income.
    const QStringList notIncome = words({"支出", "不计收支", "/", ""});
    // An expense described as 提现手续费 stops here as a Fee; below the moves, the 提现 row would take it
    // as a Transfer.
    first << M{.kind = M::Fee, .directions = notIncome, .words = words({"手续费"})}
          << M{.kind = M::Fee, .directions = notIncome, .words = words({"服务费"})};
    first << moves;
    first << M{.kind = M::Expense, .directions = Paid} << M{.kind = M::Income, .directions = Got}
          << M{.kind = M::Skip, .reason = QStringLiteral("不计收支")};
    return first;
}

const QList<M> Alipay = table({
    skip("交易关闭", {"关闭"}),
    skip("交易失败", {"失败"}),
    skip("交易未完成", {"等待", "处理中", "未付款", "未支付"}),
    M{.kind = M::Refund, .words = words({"退款"})},
    M{.kind = M::Refund, .statuses = words({"退款成功"})},
}, {
    move({"余额宝", "转入"}, M::Method, M::Named, "余额宝"),
    move({"余额宝", "转出"}, M::Named, M::Balance, "余额宝"),
    move({"充值"}, M::Method, M::Balance),
    move({"提现"}, M::Balance, M::Counterparty),
    move({"信用卡还款"}, M::Method, M::Counterparty),
    move({"转账到银行卡"}, M::Method, M::Counterparty, "", true),
});

// Refunds are matched by words alone here: a status such as 已退款(￥5.00) stands on the original
// trade, which must go on to its own kind.
const QList<M> WeChat = table({
    skip("交易失败", {"失败"}),
    skip("交易关闭", {"已关闭"}),
    skip("交易未完成", {"等待", "处理中", "未支付"}),
    M{.kind = M::Refund, .words = words({"退款"})},
}, {
    move({"零钱通", "转入"}, M::Method, M::Named, "零钱通"),
    move({"零钱通", "转出"}, M::Named, M::Balance, "零钱通"),
    move({"零钱充值"}, M::Method, M::Balance),
    move({"零钱提现"}, M::Method, M::Counterparty),
    move({"信用卡还款"}, M::Method, M::Counterparty),
    move({"转账到银行卡"}, M::Method, M::Counterparty, "", true),
});

} // namespace

QString BillMovement::wordsText(const BillTrade &t)
{
    // The bar keeps a word from matching across two fields: a category ending in 充 before a
    // counterparty starting with 值 would otherwise read as 充值.
    return t.tradeType + QLatin1Char('|') + t.category + QLatin1Char('|') + t.counterparty + QLatin1Char('|')
           + t.description;
}

bool BillMovement::fits(const BillTrade &t, const QString &text) const
{
    if (!directions.isEmpty() && !directions.contains(t.direction))
        return false;
    for (const QString &w : words)
        if (!text.contains(w))
            return false;
    if (statuses.isEmpty())
        return true;
    for (const QString &s : statuses)
        if (t.status.contains(s))
            return true;
    return false;
}

const QList<BillMovement> &BillMovement::of(const QString &source)
{
    return source == QStringLiteral("微信支付") ? WeChat : Alipay;
}

const BillMovement &BillMovement::classify(const QString &source, const BillTrade &trade, bool ownMapped)
{
    const QList<BillMovement> &rows = of(source);
    // The text the words are looked for in, made once for all the rows.
    const QString text = wordsText(trade);
    // A transfer to a bank card that is not mapped passes over its ownOnly row, and the rows below
    // decide by its direction.
    for (const BillMovement &row : rows)
        if (row.fits(trade, text) && (!row.ownOnly || ownMapped))
            return row;
    return rows.last();
}

QString BillMovement::kindText(Kind kind)
{
    // Indexed by Kind, so the texts must keep the enum's order: Transfer is 2 and gives 转账.
    static const char *const texts[] = {"支出", "收入", "转账", "退款", "手续费", "跳过"};
    return QString::fromUtf8(texts[kind]);
}

} // namespace orvalo
