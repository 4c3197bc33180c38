#include "import/logic/BillImport.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/BulkBooking.h"
#include "import/logic/BillImportOps.h"
#include "import/logic/BillRefunds.h"
#include "import/logic/BillSettings.h"
#include "import/logic/CategoryHistory.h"
#include "import/logic/ImportBooking.h"
#include "import/logic/ImportOpArgs.h"
#include "sync/journal/SyncOpScope.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace orvalo {

namespace {

using M = BillMovement;

const QString Income = QStringLiteral("收入");
const QString FeeCategory = QStringLiteral("手续费");

QString joined(const QString &a, const QString &b)
{
    return a.isEmpty() || b.isEmpty() ? a + b : a + QLatin1Char(' ') + b;
}

// The money the line moves into its account (negative: out of it), for the other source to match.
Money signedAmount(const BillLine &l)
{
    const bool in = l.kind == M::Refund ? !l.income : l.income;
    const Money magnitude = l.amount < Money() ? -l.amount : l.amount;
    return in ? magnitude : -magnitude;
}

} // namespace

BillImport::BillImport(TfrmDM &dm) : m_dm(dm) {}
BillImport::~BillImport() = default;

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

QSet<QByteArray> BillImport::remembered(const QString &source, const QList<BillLine> &lines, bool booked)
{
    QStringList keys;
    for (const BillLine &l : lines)
        if (booked ? l.willBook() : l.status == BillLine::Book)
            keys << l.key;
    QSet<QByteArray> found;
    if (keys.isEmpty())
        return found;
    // A few hundred numbers a statement (the library takes at most 999 values), not one each; the
    // last part is filled up with its last number again.
    const qsizetype chunk = std::min<qsizetype>(500, keys.size());
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT theNo FROM UBill WHERE BName = ? AND theSource = ? AND theNo IN (%1)")
                                         .arg(QStringList(chunk, QStringLiteral("?")).join(QLatin1Char(','))));
    for (qsizetype from = 0; from < keys.size(); from += chunk) {
        QStringList part = keys.mid(from, chunk);
        while (part.size() < chunk)
            part << part.last();
        st.reset();
        st.bindAll(m_dm.book(), source);
        st.bindTexts(part, 3);
        while (st.next())
            found.insert(st.utf8(0).toByteArray());
    }
    return found;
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

// A method paid with several ("招商银行储蓄卡(1234)&红包") takes the longest mapping it contains;
// unmapped, a trade goes to the default account or the wallet, and a named side to its own name.
QString BillImport::accountOf(const QString &method, const BillFormat *format, QString *member)
{
    loadSettings();
    const Mapping *mapping = nullptr;
    for (const Mapping &m : m_accounts) {
        if (m.method == method) {
            mapping = &m;
            break;
        }
        if (method.contains(m.method) && (!mapping || m.method.size() > mapping->method.size()))
            mapping = &m;
    }
    if (member && mapping)
        *member = mapping->member;
    if (mapping)
        return mapping->account;
    const QString fallback = m_dm.values().DefaultItems.AName;
    return fallback.isEmpty() && format ? format->wallet : fallback;
}

bool BillImport::mapped(const QString &method)
{
    loadSettings();
    for (const Mapping &m : m_accounts)
        if (!method.isEmpty() && (m.method == method || method.contains(m.method)))
            return true;
    return false;
}

void BillImport::propose(BillLine &line, const BillFormat *format, const QString &member)
{
    // A refund takes its trade's category, account and member, whatever the settings say.
    if (line.kind == M::Refund && !line.originalNo.isEmpty())
        return;
    loadSettings();
    const BillTrade &t = line.trade;
    const DefaultItems &defaults = m_dm.values().DefaultItems;

    // The longest keyword found wins: it says the most about the trade; then what the household
    // booked before for this counterparty; then the bill's own category.
    const Rule *rule = nullptr;
    for (const Rule &r : m_rules)
        if (r.income == line.income && (!rule || r.word.size() > rule->word.size())
            && (t.counterparty.contains(r.word, Qt::CaseInsensitive) || t.description.contains(r.word, Qt::CaseInsensitive)))
            rule = &r;
    QString category = rule ? rule->category : QString();
    line.proposed = false;
    if (category.isEmpty() && line.kind == M::Fee)
        category = FeeCategory;
    if (category.isEmpty()) {
        if (!m_history)
            m_history = std::make_unique<CategoryHistory>(m_dm);
        category = m_history->propose(t.counterparty.isEmpty() ? t.description : t.counterparty, line.income);
        line.proposed = !category.isEmpty();
    }
    if (category.isEmpty())
        category = t.category;
    if (category.isEmpty())
        category = line.income ? defaults.IName : defaults.OName;
    if (category.isEmpty())
        category = line.income ? QStringLiteral("其他收入") : QStringLiteral("其他支出");

    QString mappedMember;
    const QString method = methodOf(t, format);
    if (line.kind == M::Transfer) {
        const M &row = BillMovement::classify(format ? format->source : QString(), t, true);
        auto side = [&](M::End end) {
            switch (end) {
            case M::Method: return method;
            case M::Counterparty: return t.counterparty;
            case M::Balance: return format ? format->balanceMethod : QString();
            case M::Named: return row.named;
            }
            return QString();
        };
        // An own account no mapping names is known by the wallet's own name for it: the balance by
        // the wallet's account, 余额宝 and 零钱通 by their names.
        // 余额宝 and 零钱通 are theirs only by a mapping of exactly that name ("零钱通" holds "零钱").
        auto account = [&](M::End end, QString *memberOf) {
            const QString text = side(end);
            if (end == M::Named) {
                for (const Mapping &m : m_accounts)
                    if (m.method == text)
                        return TextLimits::cut(m.account, TextLimits::Name);
                return row.named;
            }
            if (mapped(text) || end == M::Method || end == M::Counterparty)
                return TextLimits::cut(accountOf(text, format, memberOf), TextLimits::Name);
            return format ? format->wallet : QString();
        };
        line.account = account(row.from, &mappedMember);
        line.destination = account(row.to, nullptr);
    } else {
        line.account = TextLimits::cut(accountOf(method, format, &mappedMember), TextLimits::Name);
    }
    line.category = TextLimits::cut(category, TextLimits::Name);
    line.member = TextLimits::cut(mappedMember.isEmpty() ? member : mappedMember, TextLimits::Name);
}

// The refunds' amounts, each against its original (a refund whose original is not found books
// what it says, where the user maps it).
void BillImport::settle(QList<BillLine> &lines, const QString &source)
{
    BillRefunds refunds(m_dm, source);
    for (BillLine &l : lines) {
        if (l.kind != M::Refund || l.status == BillLine::Skip || l.status == BillLine::AlreadyThere)
            continue;
        const BillRefunds::Original o = l.onRow ? refunds.byNo(l.originalNo, lines) : refunds.originalOf(l, lines);
        if (o.skipped) {
            l.status = BillLine::Skip;
            l.reason = QStringLiteral("原交易没有记账");
            continue;
        }
        if (o.no.isEmpty()) {
            if (l.onRow) { // its trade is skipped: nothing of it was booked to refund
                l.status = BillLine::Skip;
                l.reason = QStringLiteral("原交易未导入");
            } else {
                l.amount = -l.declared;
                l.reason = QStringLiteral("原交易不在账本中，请设置类别和账户");
            }
            continue;
        }
        l.originalNo = o.no;
        l.originalLine = o.line;
        l.income = o.income;
        l.category = o.category;
        l.account = o.account;
        l.member = o.member;
        l.proposed = false;
        l.amount = -refunds.settle(o, l.onRow, l.declared);
        l.reason = l.amount.isZero() ? QStringLiteral("退款已计入") : QStringLiteral("退款 %1").arg(o.no);
    }
}

// Lines a bank statement booked already are linked to its posting; several that may be it are asked.
void BillImport::match(QList<BillLine> &lines)
{
    // Nothing to find in a book no statement was imported into.
    if (!m_dm.db().scalarInt(QStringLiteral("SELECT 1 FROM UStatement WHERE BName = ? LIMIT 1"), m_dm.book()))
        return;
    QSet<QString> claimed;
    SourceMatch finder(m_dm);
    for (BillLine &l : lines) {
        if (l.status != BillLine::Book || l.amount.isZero())
            continue;
        QList<SourceMatch::Candidate> found;
        if (l.kind == M::Transfer) {
            found = finder.statementPostings(l.account, -l.amount, l.trade.date)
                    + finder.statementPostings(l.destination, l.amount, l.trade.date);
        } else {
            found = finder.statementPostings(l.account, signedAmount(l), l.trade.date);
        }
        l.candidates = SourceMatch::unclaimed(found, claimed);
        if (l.candidates.size() == 1) {
            l.status = BillLine::Linked;
            l.choice = 0;
            claimed.insert(l.candidates.first().key());
            l.reason = QStringLiteral("银行流水已记 %1 %2").arg(l.candidates.first().date, l.candidates.first().text);
        } else if (l.candidates.size() > 1) {
            l.status = BillLine::Ask;
            l.reason = QStringLiteral("可能是 %1 条银行流水之一，请选择").arg(l.candidates.size());
        }
    }
}

namespace {

// Trades of one bill that it would book under one number: a bill's numbers are its trades' own, so
// these were destroyed (a spreadsheet's round trip through floating point makes one number of many),
// and no import could book each of them exactly once. Refused naming their lines.
void refuseSharedNumbers(const QString &source, const QList<BillTrade> &trades)
{
    QHash<QString, QList<int>> lines;
    QStringList order;
    for (const BillTrade &t : trades) {
        if (BillMovement::classify(source, t, false).kind == M::Skip || t.amount.isZero() || BillImport::tradeKey(t).isEmpty())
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
    TextLimits::requireName(member, QStringLiteral("member"), QStringLiteral("请选择 家庭成员！"),
                            QStringLiteral("家庭成员"));
    const QString source = bill.format ? bill.format->source : QString();
    refuseSharedNumbers(source, bill.trades);
    Preview preview{bill.format, {}, BillReader::countWarning(bill)};
    // The history of this bill's counterparties only, as the book holds it now.
    QSet<QString> words;
    for (const BillTrade &t : bill.trades)
        words.insert(CategoryHistory::wordOf(t.counterparty.isEmpty() ? t.description : t.counterparty));
    m_history = std::make_unique<CategoryHistory>(m_dm, words);
    // The lines as the bill states them; then, with what the book remembers of them, as they would be booked.
    QList<BillLine> stated;
    stated.reserve(bill.trades.size());
    const auto take = [&](const BillLine &line) { stated << line; };
    for (const BillTrade &t : bill.trades) {
        const M &row = BillMovement::classify(source, t, mapped(t.counterparty));
        BillLine line;
        line.trade = t;
        line.kind = row.kind;
        line.key = tradeKey(t);
        line.income = row.kind == M::Income;
        line.remark = TextLimits::cut(joined(t.counterparty, t.description), TextLimits::ImportedRemark);
        line.amount = t.amount;
        line.status = row.kind == M::Skip || t.amount.isZero() ? BillLine::Skip : BillLine::Book;
        line.reason = row.kind == M::Skip ? row.reason : t.amount.isZero() ? QStringLiteral("金额为0") : QString();
        if (row.kind == M::Refund) {
            line.declared = t.amount;
            line.remark = TextLimits::cut(joined(QStringLiteral("退款"), line.remark), TextLimits::ImportedRemark);
        }
        take(line);
        const bool trade = row.kind == M::Expense || row.kind == M::Income;
        // What the trade's own row states beside it: a refund so far, a service charge. Booked
        // when a later bill shows it, even though the trade itself was imported before.
        if (trade && t.refunded > Money() && !t.amount.isZero()) {
            BillLine refund = line;
            refund.kind = M::Refund;
            refund.onRow = true;
            refund.originalNo = t.tradeNo;
            refund.declared = t.refunded;
            refund.status = BillLine::Book;
            refund.reason.clear();
            refund.key = t.tradeNo + QStringLiteral("#退款#") + t.refunded.toPlain();
            refund.remark = TextLimits::cut(joined(QStringLiteral("退款"), line.remark), TextLimits::ImportedRemark);
            take(refund);
        }
        if (t.fee > Money() && row.kind != M::Skip) {
            BillLine fee = line;
            fee.kind = M::Fee;
            fee.income = false;
            fee.amount = t.fee;
            fee.status = BillLine::Book;
            fee.reason.clear();
            fee.key = t.tradeNo + QStringLiteral("#服务费");
            fee.remark = TextLimits::cut(joined(FeeCategory, line.remark), TextLimits::ImportedRemark);
            take(fee);
        }
    }
    const QSet<QByteArray> known = remembered(source, stated, false);
    preview.lines.reserve(stated.size());
    QSet<QString> seen;
    for (BillLine &line : stated) {
        if (line.status == BillLine::Book && line.key.isEmpty()) {
            line.status = BillLine::Skip;
            line.reason = QStringLiteral("没有交易号");
        } else if (line.status == BillLine::Book && (seen.contains(line.key) || known.contains(line.key.toUtf8()))) {
            line.status = BillLine::AlreadyThere;
            line.reason = QStringLiteral("已导入过");
        }
        if (line.status == BillLine::Book)
            seen.insert(line.key);
        propose(line, bill.format, member);
        if (line.kind == M::Transfer && line.status == BillLine::Book && line.account == line.destination) {
            line.status = BillLine::Skip;
            line.reason = QStringLiteral("转出和转入是同一账户，请设置付款方式对应的账户");
        }
        preview.lines << std::move(line);
    }
    settle(preview.lines, source);
    match(preview.lines);
    return preview;
}

void BillImport::relink(Preview &preview)
{
    match(preview.lines);
    for (BillLine &l : preview.lines)
        if (l.status == BillLine::Ask) {
            // Several: the line books anew, as its origin booked it.
            l.status = BillLine::Book;
            l.candidates.clear();
            l.choice = -1;
        }
}

BillImport::Result BillImport::run(const Preview &given, const Progress &progress)
{
    if (!given.countWarning.isEmpty() && !given.countAccepted)
        throw ValidationError(QStringLiteral("count"), given.countWarning);
    Result result;
    const QString source = given.format ? given.format->source : QString();
    Database &db = m_dm.db();
    // One bulk run: the engines book under their own rules, the running totals are written once.
    BulkBooking booking(m_dm);
    sync::SyncOpScope op(m_dm, QLatin1String(BillImportOps::Run));
    if (op.active())
        ImportOpArgs::requireFits(given.lines.size(), 2); // a transfer logs two rows
    // Read again inside the transaction: another program (or device) may have booked some meanwhile.
    QList<BillLine> lines = given.lines;
    const QSet<QByteArray> known = remembered(source, lines, true);
    for (BillLine &l : lines)
        if (l.willBook() && known.contains(l.key.toUtf8())) {
            l.status = BillLine::AlreadyThere;
            ++result.already;
        }
    settle(lines, source);

    const qint64 total = lines.size();
    QList<ImportPosting> batch;
    for (int i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i, total))
            return {.cancelled = true};
        BillLine &l = lines[i];
        // A refund of a trade of this bill the user left out is left out with it.
        if (l.kind == M::Refund && l.originalLine >= 0 && !lines[l.originalLine].willBook())
            l.chosen = false;
        if (!l.postsNew())
            continue;
        const ImportPosting::Kind kind = l.kind == M::Transfer ? ImportPosting::Transfer
                                         : l.income            ? ImportPosting::Income
                                                               : ImportPosting::Expense;
        batch << ImportPosting{.kind = kind, .line = l.trade.line, .index = i, .date = l.trade.date, .amount = l.amount,
                               .category = l.category, .account = l.account, .destination = l.destination,
                               .member = l.member, .remark = l.remark};
    }
    const QList<BookedPosting> at = ImportBooking::bookByIndex(m_dm, batch, lines.size());

    for (int i = 0; i < lines.size(); ++i) {
        const BillLine &l = lines[i];
        if (!l.willBook())
            continue;
        BookedPosting p = at[i];
        if (l.choice >= 0 && l.choice < l.candidates.size() && (l.status == BillLine::Linked || l.status == BillLine::Ask)) {
            p = {l.candidates[l.choice].table, l.candidates[l.choice].id};
            ++result.linked;
        } else {
            ++result.booked;
        }
        db.run(QStringLiteral("INSERT INTO UBill (BName, theSource, theNo, theT, theID) VALUES (?, ?, ?, ?, ?)"), m_dm.book(),
               source, l.key, p.table, p.id);
        if (!l.trade.merchantNo.isEmpty() && (l.kind == M::Expense || l.kind == M::Income)) {
            db.run(QStringLiteral("INSERT INTO UBillOrder (BName, theSource, theOrder, theNo) VALUES (?, ?, ?, ?)"),
                   m_dm.book(), source, l.trade.merchantNo, l.key);
            // Refunds booked before their trade are linked to it now; they stay where the user put them.
            db.run(QStringLiteral("UPDATE URefund SET theOrigNo = ?, theOrigT = ?, theOrigID = ? WHERE BName = ? AND theSource = ? "
                                  "AND theOrigNo = ?"),
                   l.key, p.table, p.id, m_dm.book(), source, QStringLiteral("order:") + l.trade.merchantNo);
        }
        if (l.kind == M::Refund) {
            // The original's posting: booked before, or by this run.
            BookedPosting original;
            if (l.originalLine >= 0)
                original = at[l.originalLine];
            else if (!l.originalNo.isEmpty()) {
                Statement st = db.prepare(QStringLiteral("SELECT theT, theID FROM UBill WHERE BName = ? AND theSource = ? AND theNo = ?"));
                st.bindAll(m_dm.book(), source, l.originalNo);
                if (st.next())
                    original = {st.text(0), st.integer(1)};
            }
            db.run(QStringLiteral("INSERT INTO URefund (BName, theSource, theOrigNo, theNo, theAmount, theBooked, theT, theID, "
                                  "theOrigT, theOrigID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   m_dm.book(), source, l.originalNo.isEmpty() ? BillRefunds::missingKey(l) : l.originalNo,
                   l.onRow ? QString() : l.key, l.declared, -l.amount, p.table, p.id, original.table, original.id);
        }
    }
    db.touch(QStringLiteral("UBill"));
    booking.commit([&] { BillImportOps::record(m_dm, op, source, lines); });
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
    // Lines linked to a statement's posting are taken, not booked again.
    const int linked = int(std::count_if(lines.cbegin(), lines.cend(), [](const BillLine &l) { return l.willBook() && !l.postsNew() && l.choice >= 0; }));
    QString text = QStringLiteral("共 %1 条交易：导入 %2 条，跳过 %3 条，已导入过 %4 条")
                       .arg(lines.size())
                       .arg(chosen() - linked)
                       .arg(lines.size() - chosen() - count(BillLine::AlreadyThere))
                       .arg(count(BillLine::AlreadyThere));
    if (linked > 0)
        text += QStringLiteral("，与银行流水对应 %1 条").arg(linked);
    if (const int ask = count(BillLine::Ask))
        text += QStringLiteral("，待选择 %1 条").arg(ask);
    return text;
}

QString BillImport::Result::message() const
{
    QString text = QStringLiteral("账单导入 保存成功！\n共导入 %1 条交易。").arg(booked);
    if (linked > 0)
        text += QStringLiteral("\n%1 条交易已由银行流水记过，已对应，没有再记。").arg(linked);
    if (already > 0)
        text += QStringLiteral("\n%1 条交易已导入过，没有再导入。").arg(already);
    return text;
}

} // namespace orvalo
