#include "import/logic/BillImport.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/BulkBooking.h"
#include "import/logic/BillSettings.h"

#include <QHash>
#include <QSet>

namespace orvalo {

namespace {

const QString Income = QStringLiteral("收入");
const QString Expense = QStringLiteral("支出");

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.contains(QString::fromUtf8(w)))
            return true;
    return false;
}

// Why a trade is no final movement of money, or "" when it is one.
QString skipReason(const BillTrade &t)
{
    if (t.direction != Income && t.direction != Expense)
        return QStringLiteral("不计收支");
    if (t.status.contains(QStringLiteral("关闭")))
        return QStringLiteral("交易关闭");
    if (t.status.contains(QStringLiteral("失败")))
        return QStringLiteral("交易失败");
    if (t.tradeType.contains(QStringLiteral("退款")) || containsAny(t.status, {"退款成功", "全额退款", "已退还"}))
        return QStringLiteral("退款");
    if (containsAny(t.status, {"等待", "处理中", "未付款", "未支付"}))
        return QStringLiteral("交易未完成");
    if (t.amount.isZero())
        return QStringLiteral("金额为0");
    if (t.refunded >= t.amount)
        return QStringLiteral("已全额退款");
    return {};
}

QString joined(const QString &a, const QString &b)
{
    return a.isEmpty() || b.isEmpty() ? a + b : a + QLatin1Char(' ') + b;
}

} // namespace

QString BillImport::tradeKey(const BillTrade &t)
{
    // Only the bill's own trade number says two trades are one: a key made up from the time, amount
    // and parties would take two equal purchases for one, or one trade written twice for two.
    return t.tradeNo;
}

void BillImport::loadSettings()
{
    if (m_loaded)
        return;
    BillSettings settings(m_dm);
    for (const auto &m : settings.accounts())
        m_accounts << Mapping{m.method, m.account, m.member};
    for (const auto &r : settings.rules())
        m_rules << Rule{r.word, r.income, r.category};
    m_loaded = true;
}

bool BillImport::remembered(const QString &source, const QString &key)
{
    return m_dm.db()
        .scalarInt(QStringLiteral("SELECT 1 FROM UBill WHERE BName = ? AND theSource = ? AND theNo = ?"), m_dm.book(),
                   source, key)
        .has_value();
}

QString BillImport::methodOf(const BillTrade &trade, const BillFormat *format)
{
    return trade.method.isEmpty() && format ? format->balanceMethod : trade.method;
}

void BillImport::learnCategory(const BillLine &line)
{
    const QString word = line.trade.counterparty.isEmpty() ? line.trade.description : line.trade.counterparty;
    BillSettings(m_dm).setRule({TextLimits::cut(word, TextLimits::Name), line.income, line.category});
    m_loaded = false;
    m_rules.clear();
    m_accounts.clear();
}

void BillImport::setAccount(const QString &method, const QString &account, const QString &member)
{
    BillSettings(m_dm).setAccount({method, account, member});
    m_loaded = false;
    m_rules.clear();
    m_accounts.clear();
}

void BillImport::learnAccount(const BillLine &line, const BillFormat *format, const QString &member)
{
    setAccount(methodOf(line.trade, format), line.account, line.member == member ? QString() : line.member);
}

void BillImport::mapMethod(const BillLine &line, const BillFormat *format, const QString &account)
{
    // A member the method was mapped to stays with it.
    const QString method = methodOf(line.trade, format);
    QString member;
    for (const auto &m : BillSettings(m_dm).accounts())
        if (m.method == method.trimmed())
            member = m.member;
    setAccount(method, account, member);
}

void BillImport::propose(BillLine &line, const BillFormat *format, const QString &member)
{
    loadSettings();
    const BillTrade &t = line.trade;
    const DefaultItems &defaults = m_dm.values().DefaultItems;

    // The longest keyword found wins: it says the most about the trade.
    const Rule *rule = nullptr;
    for (const Rule &r : m_rules)
        if (r.income == line.income && (!rule || r.word.size() > rule->word.size())
            && (t.counterparty.contains(r.word, Qt::CaseInsensitive) || t.description.contains(r.word, Qt::CaseInsensitive)))
            rule = &r;
    QString category = rule ? rule->category : t.category;
    if (category.isEmpty())
        category = line.income ? defaults.IName : defaults.OName;
    if (category.isEmpty())
        category = line.income ? QStringLiteral("其他收入") : QStringLiteral("其他支出");

    // A method paid with several ("招商银行储蓄卡(1234)&红包") takes the longest mapping it contains.
    const QString method = methodOf(t, format);
    const Mapping *mapping = nullptr;
    for (const Mapping &m : m_accounts) {
        if (m.method == method) {
            mapping = &m;
            break;
        }
        if (method.contains(m.method) && (!mapping || m.method.size() > mapping->method.size()))
            mapping = &m;
    }
    QString account = mapping ? mapping->account : defaults.AName;
    if (account.isEmpty() && format)
        account = format->wallet;

    line.category = TextLimits::cut(category, TextLimits::Name);
    line.account = TextLimits::cut(account, TextLimits::Name);
    line.member = TextLimits::cut(mapping && !mapping->member.isEmpty() ? mapping->member : member, TextLimits::Name);
}

namespace {

// Trades of one bill that it would book under one number: a bill's numbers are its trades' own, so
// these were destroyed (a spreadsheet's round trip through floating point makes one number of many),
// and no import could book each of them exactly once. Refused naming their lines.
void refuseSharedNumbers(const QList<BillTrade> &trades)
{
    QHash<QString, QList<int>> lines;
    QStringList order;
    for (const BillTrade &t : trades) {
        if (!skipReason(t).isEmpty() || BillImport::tradeKey(t).isEmpty())
            continue;
        QList<int> &at = lines[BillImport::tradeKey(t)];
        if (at.size() == 1)
            order << BillImport::tradeKey(t);
        at << t.line;
    }
    if (order.isEmpty())
        return;
    QStringList named;
    for (const QString &number : std::as_const(order)) {
        QStringList at;
        for (const int line : lines.value(number))
            at << QString::number(line);
        named << QStringLiteral("第 %1 行 交易号都是 “%2”").arg(at.join(QStringLiteral("、")), number);
    }
    throw ValidationError(QStringLiteral("file"),
                          QStringLiteral("%1！\n账单中的交易号已损坏（例如被表格软件改成了数字），无法保证每笔交易只导入一次。\n没有导入任何数据。")
                              .arg(named.join(QStringLiteral("；"))));
}

} // namespace

BillImport::Preview BillImport::preview(const Bill &bill, const QString &member)
{
    // Every trade booked names a member; without one nothing could be booked.
    TextLimits::requireName(member, QStringLiteral("member"), QStringLiteral("请选择 家庭成员！"),
                            QStringLiteral("家庭成员"));
    refuseSharedNumbers(bill.trades);
    Preview preview{bill.format, {}};
    preview.lines.reserve(bill.trades.size());
    QSet<QString> seen;
    const QString source = bill.format ? bill.format->source : QString();
    for (const BillTrade &t : bill.trades) {
        BillLine line;
        line.trade = t;
        line.income = t.direction == Income;
        line.remark = TextLimits::cut(joined(t.counterparty, t.description), TextLimits::ImportedRemark);
        line.reason = skipReason(t);
        // A trade booked books what stayed paid; one skipped shows what the bill says.
        line.amount = line.reason.isEmpty() ? t.amount - t.refunded : t.amount;
        // The reader refuses a bill with a trade lacking its number; one built otherwise is never booked.
        if (line.reason.isEmpty() && tradeKey(t).isEmpty())
            line.reason = QStringLiteral("没有交易号");
        if (line.reason.isEmpty()) {
            const QString key = tradeKey(t);
            if (seen.contains(key) || remembered(source, key)) {
                line.status = BillLine::AlreadyThere;
                line.reason = QStringLiteral("已导入过");
            } else {
                line.status = BillLine::Book;
                seen.insert(key);
            }
        }
        propose(line, bill.format, member);
        preview.lines << line;
    }
    return preview;
}

BillImport::Result BillImport::run(const Preview &preview, const Progress &progress)
{
    Result result;
    const QString source = preview.format ? preview.format->source : QString();
    const qint64 total = preview.lines.size();
    qint64 done = 0;
    // Stopped before the commit, the transaction rolls back: nothing stays booked.
    const auto stop = [&] { return progress && !progress(done++, total); };
    Database &db = m_dm.db();
    BulkBooking booking(m_dm);
    for (const BillLine &line : preview.lines) {
        if (stop())
            return {.cancelled = true};
        if (!line.willBook())
            continue;
        const QString key = tradeKey(line.trade);
        if (remembered(source, key)) {
            ++result.already;
            continue;
        }
        const PostingKind &kind = line.income ? PostingKind::income() : PostingKind::expense();
        try {
            const qint64 id = booking.importPosting(
                kind, {line.trade.date, line.category, line.amount.toPlain(), line.account, line.member, line.remark});
            db.run(QStringLiteral("INSERT INTO UBill (BName, theSource, theNo, theT, theID) VALUES (?, ?, ?, ?, ?)"),
                   m_dm.book(), source, key, kind.table, id);
        } catch (const ValidationError &e) {
            throw ValidationError(e.field, QStringLiteral("第 %1 行：%2\n没有导入任何数据。").arg(line.trade.line).arg(e.message));
        }
        ++result.booked;
    }
    db.touch(QStringLiteral("UBill"));
    booking.commit();
    return result;
}

int BillImport::Preview::count(BillLine::Status status) const
{
    int n = 0;
    for (const BillLine &line : lines)
        n += line.status == status ? 1 : 0;
    return n;
}

int BillImport::Preview::chosen() const
{
    int n = 0;
    for (const BillLine &line : lines)
        n += line.willBook() ? 1 : 0;
    return n;
}

QString BillImport::Preview::summary() const
{
    return QStringLiteral("共 %1 条交易：导入 %2 条，跳过 %3 条，已导入过 %4 条")
        .arg(lines.size())
        .arg(chosen())
        .arg(lines.size() - chosen() - count(BillLine::AlreadyThere))
        .arg(count(BillLine::AlreadyThere));
}

QString BillImport::Result::message() const
{
    QString text = QStringLiteral("账单导入 保存成功！\n共导入 %1 条交易。").arg(booked);
    if (already > 0)
        text += QStringLiteral("\n%1 条交易已导入过，没有再导入。").arg(already);
    return text;
}

} // namespace orvalo
