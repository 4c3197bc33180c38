#pragma once

#include "core/Money.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;
struct BillLine;

// The refunds of a bill source's trades, each counted against its trade. A refund row says how
// much one refund gave back; a trade's own row says how much was refunded of it so far. Both can
// tell of one refund (a later bill shows the trade's state, the refund has its own row), so what a
// trade's refunds come to is the larger of the two, never their sum, and never more than the
// trade; each refund books what brings the booked refunds up to that.
class BillRefunds
{
public:
    BillRefunds(TfrmDM &dm, const QString &source) : m_dm(dm), m_source(source) {}

    struct Original
    {
        QString no = {};     // its trade number; "" when not found
        QString order = {};  // its seller's order number, when known
        int line = -1;       // its line in this bill, or -1 when it is in the book
        bool skipped = false; // in this bill, and not booked (closed, failed): nothing to refund
        QString table = {};  // a booked original's posting
        qint64 id = 0;
        bool income = false;
        Money amount = {};
        QString category = {}, account = {}, member = {};
    };

    // The trade a refund row refunds: the one sharing its seller's order number, or whose number
    // its own number begins with ("原交易号_…"), in this bill or in the book.
    Original originalOf(const BillLine &refund, const QList<BillLine> &lines);
    // The trade of that number, in this bill or in the book.
    Original byNo(const QString &no, const QList<BillLine> &lines);

    // What the refund books now (not negative), counting it as settled.
    Money settle(const Original &original, bool onRow, Money declared);

    // What a refund whose trade is not in the book is kept under, so the trade, booked later,
    // counts it: its seller's order number, or the trade number its own number begins with.
    static QString missingKey(const BillLine &refund);

private:
    struct Tally
    {
        Money booked, rows, onRowMost;
    };
    Tally &tally(const QString &no, const QString &order);

    TfrmDM &m_dm;
    QString m_source;
    QHash<QString, Tally> m_tallies;
};

} // namespace orvalo
