#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace orvalo {

// What differs between the bills the program reads (Alipay now and before, WeChat Pay): their
// source, their heading texts and which parts they carry.
struct BillFormat
{
    enum Field { Time, PaidTime, Category, Counterparty, Description, Direction, Amount, Method, Status,
                 TradeNo, Refunded, TradeType, MerchantNo, Fee, FieldCount };

    QString source;        // "支付宝" / "微信支付": where a remembered trade number comes from
    QString name;          // "支付宝交易明细"
    std::array<QString, FieldCount> headings; // empty: the bill has no such column
    QString balanceMethod; // the method a trade without one was paid from or into
    QString wallet;        // the account a trade goes to when neither a mapping nor the book names one
    bool footer = false;   // the bill always ends with a summary after a line of dashes

    bool has(Field f) const { return !headings[f].isEmpty(); }

    static const QList<BillFormat> &all();
    // The format whose every heading the row holds (blanks and the width of brackets aside), or nullptr.
    static const BillFormat *recognise(const QStringList &row);
    // A heading or a cell as compared: blanks and tabs trimmed, full-width brackets as plain ones.
    static QString normalised(const QString &text);
};

} // namespace orvalo
