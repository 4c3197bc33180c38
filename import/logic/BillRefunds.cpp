/*
 * Works out how much of a trade a refund still has to book. originalOf finds the refunded trade
 * among the bill's lines or through the book's UBill and UBillOrder tables, and settle weighs the
 * refund against a tally kept under that trade's number. A tally is read from URefund once and
 * then stays in m_tallies, so later refunds handled by the same object see the earlier ones.
 * Nothing here writes to the database.
 */
#include "import/logic/BillRefunds.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "entries/logic/PostingKind.h"
#include "import/logic/BillImport.h"

namespace orvalo {

namespace {

bool isTrade(const BillLine &l)
{
    return l.kind == BillMovement::Expense || l.kind == BillMovement::Income;
}

} // namespace

BillRefunds::Original BillRefunds::byNo(const QString &no, const QList<BillLine> &lines)
{
    Original o;
    if (no.isEmpty())
        return o;
    for (int i = 0; i < lines.size(); ++i) {
        const BillLine &l = lines[i];
        if (l.trade.tradeNo == no && l.kind != BillMovement::Refund && l.kind != BillMovement::Fee) {
            // A move between accounts ends here too, marked skipped, since its kind is neither
            // expense nor income.
            if (l.status == BillLine::Skip || !isTrade(l))
                return {.no = no, .line = i, .skipped = true};
            // Booked before, its posting is the original; else this bill's line is.
            if (l.status != BillLine::AlreadyThere)
                return {.no = no, .order = l.trade.merchantNo, .line = i, .income = l.income, .amount = l.amount,
                        .category = l.category, .account = l.account, .member = l.member};
            break;
        }
    }
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT theT, theID FROM UBill WHERE BName = ? AND theSource = ? AND theNo = ?"));
    st.bindAll(m_dm.book(), m_source, no);
    if (!st.next())
        return o;
    const QString table = st.text(0);
    const qint64 id = st.integer(1);
    // The table name read from UBill only picks one of these two kinds and is not itself put into
    // the SQL. A posting in another table, or one the book no longer has, leaves the original not
    // found.
    for (const PostingKind *kind : {&PostingKind::income(), &PostingKind::expense()}) {
        if (table != kind->table)
            continue;
        Statement row = m_dm.db().prepare(QStringLiteral("SELECT %1, %2, AName, FName FROM %3 WHERE ID = ? AND BName = ?")
                                              .arg(kind->nameColumn, kind->moneyColumn, kind->table));
        row.bindAll(id, m_dm.book());
        if (row.next())
            return {.no = no,
                    .order = m_dm.db().scalarText(QStringLiteral("SELECT theOrder FROM UBillOrder WHERE BName = ? AND theSource = ? "
                                                                 "AND theNo = ? ORDER BY ID LIMIT 1"),
                                                  m_dm.book(), m_source, no),
                    .table = table, .id = id, .income = kind->sign > 0, .amount = Money::fromUnits(row.integer(1)),
                    .category = row.text(0), .account = row.text(2), .member = row.text(3)};
    }
    return o;
}

BillRefunds::Original BillRefunds::originalOf(const BillLine &refund, const QList<BillLine> &lines)
{
    const QString order = refund.trade.merchantNo;
    if (!order.isEmpty()) {
        for (const BillLine &l : lines)
            if (l.kind != BillMovement::Refund && l.kind != BillMovement::Fee && l.trade.merchantNo == order
                && l.trade.tradeNo != refund.trade.tradeNo)
                return byNo(l.trade.tradeNo, lines);
        const QString no = m_dm.db().scalarText(
            QStringLiteral("SELECT theNo FROM UBillOrder WHERE BName = ? AND theSource = ? AND theOrder = ? ORDER BY ID LIMIT 1"),
            m_dm.book(), m_source, order);
        if (!no.isEmpty())
            return byNo(no, lines);
    }
    // For a refund numbered 123_9 the cut is 3 and the trade sought is 123. A number without an
    // underscore, or starting with one, names no trade.
    const qsizetype cut = refund.trade.tradeNo.indexOf(QLatin1Char('_'));
    return cut > 0 ? byNo(refund.trade.tradeNo.left(cut), lines) : Original{};
}

QString BillRefunds::missingKey(const BillLine &refund)
{
    // The prefix must stay the same as the one tally() looks up; it also keeps an order number
    // apart from an equal trade number.
    if (!refund.trade.merchantNo.isEmpty())
        return QStringLiteral("order:") + refund.trade.merchantNo;
    const qsizetype cut = refund.trade.tradeNo.indexOf(QLatin1Char('_'));
    return cut > 0 ? refund.trade.tradeNo.left(cut) : QString();
}

BillRefunds::Tally &BillRefunds::tally(const QString &no, const QString &order)
{
    auto found = m_tallies.find(no);
    if (found != m_tallies.end())
        return *found;
    Tally t;
    // A refund booked before its trade was (kept under the trade's order number) counts too.
    Statement st = m_dm.db().prepare(QStringLiteral(
        "SELECT coalesce(sum(theBooked), 0), coalesce(sum(CASE WHEN theNo <> '' THEN theAmount END), 0), "
        "coalesce(max(CASE WHEN theNo = '' THEN theAmount END), 0) FROM URefund WHERE BName = ? AND theSource = ? "
        "AND theOrigNo IN (?, ?)"));
    st.bindAll(m_dm.book(), m_source, no, order.isEmpty() ? QString() : QStringLiteral("order:") + order);
    if (st.next())
        t = {Money::fromUnits(st.integer(0)), Money::fromUnits(st.integer(1)), Money::fromUnits(st.integer(2))};
    // The reference points into the hash, so it is good only until the next insert; settle is done
    // with it before another tally is asked for.
    return *m_tallies.insert(no, t);
}

// A refund row adds its amount, while a trade's own row states a running total, of which the
// largest counts. Say a trade of 100 declares 30 on its row: 30 is booked. A refund row of 30 then
// makes rows 30, the target stays 30 and nothing is booked; another row of 20 lifts rows to 50 and
// books 20. Each call changes the tally, so a refund must be settled only once.
Money BillRefunds::settle(const Original &original, bool onRow, Money declared)
{
    Tally &t = tally(original.no, original.order);
    if (onRow)
        t.onRowMost = std::max(t.onRowMost, declared);
    else
        t.rows += declared;
    const Money target = std::min(std::max(t.rows, t.onRowMost), original.amount);
    const Money now = std::max(Money(), target - t.booked);
    t.booked += now;
    return now;
}

} // namespace orvalo
