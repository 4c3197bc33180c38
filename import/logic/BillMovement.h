#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo {

struct BillTrade;

// One kind of money movement a bill's trade can be, as a row of the bill format's table: which
// trades it takes (their 收/支, words their type, category, counterparty and description all
// hold, words their status holds) and what they book. The first row a trade fits is its kind.
struct BillMovement
{
    enum Kind { Expense, Income, Transfer, Refund, Fee, Skip };
    // One side of a move between the household's own accounts, as a payment method the book's
    // mappings turn into an account.
    enum End { Method, Counterparty, Balance, Named };

    Kind kind = Skip;
    QStringList directions = {}; // empty: any
    QStringList words = {};      // all of them; empty: any
    QStringList statuses = {};   // any of them; empty: any
    QString reason = {};         // why a skipped trade is not booked
    End from = Method, to = Method;
    QString named = {};          // the method a Named side stands for ("余额宝", "零钱通")
    bool ownOnly = false;   // a move only when the counterparty is mapped to an account of the book

    // Whether the trade is of this row; text is wordsText(trade).
    bool fits(const BillTrade &trade, const QString &text) const;
    // The trade's type, category, counterparty and description, the text the words are looked for in.
    static QString wordsText(const BillTrade &trade);

    // The movement rows of a bill source ("支付宝", "微信支付").
    static const QList<BillMovement> &of(const QString &source);
    // The first row the trade fits; ownMapped says whether its counterparty names a mapped account.
    static const BillMovement &classify(const QString &source, const BillTrade &trade, bool ownMapped);

    static QString kindText(Kind kind);
};

} // namespace orvalo
