/*
 * Finds postings that one source booked and the other may describe too, by querying in both
 * directions between UBill and UStatement. billPostings() serves a statement line and
 * statementPostings() a bill; both widen the date to a window and leave out postings already
 * linked in the other table. Those queries see stored links only, so a caller deciding several
 * lines before writing keeps a set of claimed keys and filters with unclaimed().
 */
#include "import/logic/SourceMatch.h"

#include "core/Database.h"
#include "core/TfrmDM.h"

#include <QDate>

namespace orvalo {

namespace {

std::pair<QString, QString> window(const QString &date)
{
    // Both ends are included: 2024-03-01 gives 2024-02-27 to 2024-03-04. In this form text order
    // is date order, which the BETWEEN tests rely on.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    return {day.addDays(-SourceMatch::WindowDays).toString(QStringLiteral("yyyy-MM-dd")),
            day.addDays(SourceMatch::WindowDays).toString(QStringLiteral("yyyy-MM-dd"))};
}

QList<SourceMatch::Candidate> collect(Statement &st)
{
    // Each query must select table, ID, date and text in this order.
    QList<SourceMatch::Candidate> out;
    while (st.next())
        out << SourceMatch::Candidate{st.text(0), st.integer(1), st.text(2), st.text(3)};
    // Reset here so that the kept statement can be bound again by the next call.
    st.reset();
    return out;
}

} // namespace

SourceMatch::SourceMatch(TfrmDM &dm) : m_dm(dm) {}
SourceMatch::~SourceMatch() = default;

bool SourceMatch::namesWallet(const QString &text)
{
    for (const char *w : {"支付宝", "财付通", "微信", "快捷支付", "余额宝", "零钱通", "Alipay", "Tenpay", "WeChat"})
        if (text.contains(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

QList<SourceMatch::Candidate> SourceMatch::billPostings(const QString &account, Money signedAmount, const QString &date)
{
    const auto [from, to] = window(date);
    const bool out = signedAmount < Money();
    const Money amount = out ? -signedAmount : signedAmount;
    // The sign picks one of two kept statements, as their branches and parameter counts differ.
    std::unique_ptr<Statement> &st = out ? m_out : m_in;
    if (!st) {
        // Only postings a bill booked that no statement line claimed.
        auto branch = [](const char *table, const char *day, const char *money, const char *side, const char *value) {
            // The numbered % marks are filled once with table and column names; the ? marks are
            // bound on each call.
            return QStringLiteral("SELECT '%1', ID, %2, Remark FROM %1 p WHERE BName = ?1 AND %4 = ?2 AND %3 = %5 "
                                  "AND %2 BETWEEN ?3 AND ?4 "
                                  "AND EXISTS (SELECT 1 FROM UBill b WHERE b.BName = p.BName AND b.theT = '%1' AND b.theID = p.ID) "
                                  "AND NOT EXISTS (SELECT 1 FROM UStatement s WHERE s.BName = p.BName AND s.theT = '%1' "
                                  "AND s.theID = p.ID)")
                .arg(QLatin1String(table), QLatin1String(day), QLatin1String(money), QLatin1String(side), QLatin1String(value));
        };
        // Money out: an expense or a transfer from the account. Money in: an income, a refund (a
        // negative expense) or a transfer to it.
        const QStringList branches =
            out ? QStringList{branch("OutTable", "ODate", "OMoney", "AName", "?5"), branch("ChangeT", "CDate", "CMoney", "OldN", "?5")}
                : QStringList{branch("InTable", "IDate", "IMoney", "AName", "?5"), branch("OutTable", "ODate", "OMoney", "AName", "?6"),
                              branch("ChangeT", "CDate", "CMoney", "NewN", "?5")};
        st = std::make_unique<Statement>(m_dm.db().prepare(branches.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3, 1, 2")));
    }
    // For -50 the money-out query gets 50 as ?5. For 50 the money-in query gets 50 as ?5 and -50
    // as ?6, the sign a refund has in OutTable.
    if (out)
        st->bindAll(m_dm.book(), account, from, to, amount);
    else
        st->bindAll(m_dm.book(), account, from, to, amount, -amount);
    return collect(*st);
}

QList<SourceMatch::Candidate> SourceMatch::statementPostings(const QString &account, Money signedAmount, const QString &date)
{
    const auto [from, to] = window(date);
    if (!m_lines)
        m_lines = std::make_unique<Statement>(m_dm.db().prepare(QStringLiteral(
            "SELECT s.theT, s.theID, s.theDate, s.theParty FROM UStatement s WHERE s.BName = ? AND s.AName = ? "
            "AND s.theMoney = ? AND s.theDate BETWEEN ? AND ? AND s.theID > 0 "
            "AND NOT EXISTS (SELECT 1 FROM UBill b WHERE b.BName = s.BName AND b.theT = s.theT AND b.theID = s.theID) "
            "ORDER BY s.theDate, s.ID")));
    m_lines->bindAll(m_dm.book(), account, signedAmount, from, to);
    QList<Candidate> out;
    // theParty holds the counterparty and remark joined, as StatementImport::run() stores them, so
    // a wallet named in either is found.
    for (const Candidate &c : collect(*m_lines))
        if (namesWallet(c.text))
            out << c;
    return out;
}

QList<SourceMatch::Candidate> SourceMatch::unclaimed(const QList<Candidate> &all, const QSet<QString> &claimed)
{
    QList<Candidate> out;
    for (const Candidate &c : all)
        if (!claimed.contains(c.key()))
            out << c;
    return out;
}

} // namespace orvalo
