/*
 * Books a bank statement in two steps. preview() gives each line an amount, category, once-key and
 * status without booking it; run() takes the preview, books the new postings in one batch and then
 * writes a UStatement row for each line booked or linked. Those rows are what taken() looks up at
 * the next import and what SourceMatch reads. At replay relink() matches a preview's lines again,
 * against the postings this book holds.
 */
#include "import/logic/StatementImport.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "entries/logic/BulkBooking.h"
#include "entries/logic/PostingInput.h"
#include "import/logic/BillSettings.h"
#include "import/logic/CategoryHistory.h"
#include "import/logic/ImportBooking.h"
#include "import/logic/ImportOpArgs.h"
#include "import/logic/StatementImportOps.h"
#include "sync/journal/SyncOpScope.h"

#include <QSet>
#include <algorithm>

namespace orvalo {

namespace {

QString joined(const QString &a, const QString &b)
{
    return a.isEmpty() || b.isEmpty() ? a + b : a + QLatin1Char(' ') + b;
}

// The account's balance at the end of each day it moved, from its fund-flow log, oldest first.
QList<std::pair<QString, Money>> dailyBalances(TfrmDM &dm, const QString &account)
{
    QList<std::pair<QString, Money>> out;
    Statement st = dm.db().prepare(QStringLiteral(
        "SELECT theDate, sum(theIn) - sum(theOut) FROM UList WHERE BName = ? AND AName = ? GROUP BY theDate ORDER BY theDate"));
    st.bindAll(dm.book(), account);
    // Sums the days up from zero: 100 in on the 1st and 30 out on the 3rd give 100 and 70. Days
    // without a movement have no entry.
    Money running;
    while (st.next()) {
        running += Money::fromUnits(st.integer(1));
        out.append({st.text(0), running});
    }
    return out;
}

} // namespace

QString StatementImport::onceKey(const StatementLine &l)
{
    // The separator keeps neighbouring fields from running into one another, and an unknown
    // balance stays empty where a known zero gives "0". Stored keys are compared as whole text, so
    // a change to this format makes lines imported before look new.
    return QStringList{l.date, QString::number(l.amount.units()), l.party,
                       l.balance ? QString::number(l.balance->units()) : QString(), QString::number(l.rank)}
        .join(QChar(0x1F));
}

bool StatementImport::taken(const QString &account, const QString &key)
{
    return m_dm.db()
        .scalarInt(QStringLiteral("SELECT 1 FROM UStatement WHERE BName = ? AND AName = ? AND theKey = ?"), m_dm.book(), account, key)
        .has_value();
}

StatementImport::Preview StatementImport::preview(const BankStatement &statement, const QString &rawAccount,
                                                  const QString &member)
{
    const QString account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), rawAccount.trimmed());
    requireAccountAndMember(account, member.trimmed());
    Preview preview{statement.layout.name, account, {}};
    const QList<BillSettings::Rule> rules = BillSettings(m_dm).rules();
    CategoryHistory history(m_dm);
    const DefaultItems &defaults = m_dm.values().DefaultItems;
    const auto balances = dailyBalances(m_dm, account);
    QSet<QString> claimed, seen;
    SourceMatch finder(m_dm);
    preview.lines.reserve(statement.lines.size());
    for (const StatementLine &l : statement.lines) {
        StatementEntry e;
        e.line = l;
        e.income = l.amount > Money();
        // The sign becomes the kind: -30 is an expense of 30.
        e.amount = e.income ? l.amount : -l.amount;
        e.member = TextLimits::cut(member.trimmed(), TextLimits::Name);
        e.remark = TextLimits::cut(joined(l.party, l.remark), TextLimits::ImportedRemark);
        e.key = onceKey(l);
        if (l.balance) {
            // Finds the first day after the line's date and steps back one: with 100 on the 1st
            // and 70 on the 3rd, a line of the 2nd shows 100. Before the first movement the
            // balance is zero.
            auto after = std::upper_bound(balances.cbegin(), balances.cend(), l.date,
                                          [](const QString &d, const auto &b) { return d < b.first; });
            e.bookBalance = after == balances.cbegin() ? Money() : std::prev(after)->second;
        }
        if (l.amount.isZero()) {
            e.status = StatementEntry::Skip;
            e.reason = QStringLiteral("金额为0");
        } else if (seen.contains(e.key) || taken(account, e.key)) {
            // seen catches a key repeated within this statement, taken() one stored by an earlier
            // import.
            e.status = StatementEntry::AlreadyThere;
            e.reason = QStringLiteral("已导入过");
        } else {
            match(e, account, finder, claimed);
        }
        seen.insert(e.key);
        // The longest taught keyword wins, then what the household booked before for the counterparty.
        const BillSettings::Rule *rule = nullptr;
        // Only a strictly longer word replaces the one found, so of equally long words the first
        // in the rules' order stays.
        for (const auto &r : rules)
            if (r.income == e.income && e.remark.contains(r.word, Qt::CaseInsensitive) && (!rule || r.word.size() > rule->word.size()))
                rule = &r;
        QString category = rule ? rule->category : QString();
        if (category.isEmpty()) {
            category = history.propose(l.party.isEmpty() ? l.remark : l.party, e.income);
            // Marked only when the category comes from history, not from a rule or a default.
            e.proposed = !category.isEmpty();
        }
        if (category.isEmpty())
            category = e.income ? defaults.IName : defaults.OName;
        if (category.isEmpty())
            category = e.income ? QStringLiteral("其他收入") : QStringLiteral("其他支出");
        e.category = TextLimits::cut(category, TextLimits::Name);
        preview.lines << e;
    }
    return preview;
}

void StatementImport::match(StatementEntry &e, const QString &account, SourceMatch &finder, QSet<QString> &claimed)
{
    if (!SourceMatch::namesWallet(e.remark))
        return;
    // With two wallet lines of 50 and one matching bill posting, the first line claims it and the
    // second finds none, so it keeps status Book.
    e.candidates = SourceMatch::unclaimed(finder.billPostings(account, e.line.amount, e.line.date), claimed);
    if (e.candidates.size() == 1) {
        e.status = StatementEntry::Linked;
        e.choice = 0;
        claimed.insert(e.candidates.first().key());
        e.reason = QStringLiteral("账单已记 %1 %2").arg(e.candidates.first().date, e.candidates.first().text);
    } else if (e.candidates.size() > 1) {
        e.status = StatementEntry::Ask;
        e.reason = QStringLiteral("可能是 %1 条账单交易之一，请选择").arg(e.candidates.size());
    }
}

void StatementImport::relink(Preview &preview)
{
    // Starts with nothing claimed, so only links made in this pass hold a posting back.
    QSet<QString> claimed;
    SourceMatch finder(m_dm);
    for (StatementEntry &e : preview.lines) {
        if (e.status != StatementEntry::Book)
            continue;
        match(e, preview.account, finder, claimed);
        if (e.status == StatementEntry::Ask) {
            // Several: the line books anew, as its origin booked it.
            e.status = StatementEntry::Book;
            e.candidates.clear();
            e.choice = -1;
        }
    }
}

StatementImport::Result StatementImport::run(const Preview &preview, const Progress &progress)
{
    Result result;
    Database &db = m_dm.db();
    // One bulk run: the engines book under their own rules, the running totals are written once.
    BulkBooking booking(m_dm);
    sync::SyncOpScope op(m_dm, QLatin1String(StatementImportOps::Run));
    if (op.active())
        ImportOpArgs::requireFits(preview.lines.size(), 1);
    // A copy, because lines found taken below change status, and the op is recorded from these
    // updated lines.
    QList<StatementEntry> lines = preview.lines;
    QList<ImportPosting> batch;
    for (int i = 0; i < lines.size(); ++i) {
        // Asked only in this first pass, when no posting or UStatement row of the run has been
        // written yet.
        if (progress && !progress(i, lines.size()))
            return {.cancelled = true};
        StatementEntry &e = lines[i];
        if (!e.willBook())
            continue;
        // Taken meanwhile by another import: not again.
        if (taken(preview.account, e.key)) {
            // The new status makes willBook() false, so the second pass leaves the line out too.
            e.status = StatementEntry::AlreadyThere;
            ++result.already;
            continue;
        }
        if (!e.postsNew())
            continue;
        // index ties the posting to its line, so the batch may skip lines and the result is still
        // read by line position.
        batch << ImportPosting{.kind = e.income ? ImportPosting::Income : ImportPosting::Expense, .line = e.line.line,
                               .index = i, .date = e.line.date, .amount = e.amount, .category = e.category,
                               .account = preview.account, .member = e.member, .remark = e.remark};
    }
    const QList<BookedPosting> at = ImportBooking::bookByIndex(m_dm, batch, lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const StatementEntry &e = lines[i];
        if (!e.willBook())
            continue;
        BookedPosting p = at[i];
        // A linked line makes no posting, so its slot in the result is replaced by the table and
        // ID of the chosen candidate.
        if (!e.postsNew()) {
            p = {e.candidates[e.choice].table, e.candidates[e.choice].id};
            ++result.linked;
        } else {
            ++result.booked;
        }
        // The remark, not the bare counterparty, goes into theParty: SourceMatch later looks for a
        // wallet name in it.
        db.run(QStringLiteral("INSERT INTO UStatement (BName, AName, theKey, theDate, theMoney, theParty, theT, theID) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               m_dm.book(), preview.account, e.key, e.line.date, e.line.amount, e.remark, p.table, p.id);
    }
    db.touch(QStringLiteral("UStatement"));
    booking.commit([&] { StatementImportOps::record(m_dm, op, preview.layout, preview.account, lines); });
    return result;
}

int StatementImport::Preview::count(StatementEntry::Status status) const
{
    return int(std::count_if(lines.cbegin(), lines.cend(), [&](const StatementEntry &e) { return e.status == status; }));
}

int StatementImport::Preview::chosen() const
{
    // An Ask line counts once a choice is made, be it a candidate or booking anew.
    return int(std::count_if(lines.cbegin(), lines.cend(), [](const StatementEntry &e) { return e.willBook(); }));
}

QString StatementImport::Preview::summary() const
{
    return QStringLiteral("%1 共 %2 条流水：导入 %3 条，与账单对应 %4 条，待选择 %5 条，已导入过 %6 条")
        .arg(layout)
        .arg(lines.size())
        .arg(chosen() - count(StatementEntry::Linked))
        .arg(count(StatementEntry::Linked))
        .arg(count(StatementEntry::Ask))
        .arg(count(StatementEntry::AlreadyThere));
}

QString StatementImport::Result::message() const
{
    // booked counts new postings only; linked and repeated lines get a sentence of their own when
    // there are some.
    QString text = QStringLiteral("银行流水导入 保存成功！\n共导入 %1 条流水。").arg(booked);
    if (linked > 0)
        text += QStringLiteral("\n%1 条流水已由账单记过，已对应，没有再记。").arg(linked);
    if (already > 0)
        text += QStringLiteral("\n%1 条流水已导入过，没有再导入。").arg(already);
    return text;
}

} // namespace orvalo
