#pragma once

#include "core/Money.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace orvalo {

class TfrmDM;

// One trade brought by two sources: a purchase paid through Alipay or WeChat Pay with a bank card
// is in the wallet's bill and in the card's statement. The rule: the same account, the same money
// into or out of it, dates at most WindowDays apart, and the statement's counterparty or remark
// naming the wallet (支付宝, 财付通, 微信, 快捷支付…). A posting one source booked and the other has not
// yet claimed is a candidate; exactly one candidate is linked, several are asked, none is booked.
class SourceMatch
{
public:
    static constexpr int WindowDays = 3;

    struct Candidate
    {
        QString table;
        qint64 id = 0;
        QString date, text;

        QString key() const { return table + QLatin1Char(':') + QString::number(id); }
    };

    explicit SourceMatch(TfrmDM &dm);
    ~SourceMatch();

    // Whether a statement line's texts name a wallet.
    static bool namesWallet(const QString &text);

    // Postings a bill booked on the account that no statement line has claimed; signed is the money
    // into the account (negative: out of it).
    QList<Candidate> billPostings(const QString &account, Money signedAmount, const QString &date);
    // Postings a statement line (naming a wallet) booked on the account that no bill has claimed.
    QList<Candidate> statementPostings(const QString &account, Money signedAmount, const QString &date);

    // The candidates not yet claimed in this run.
    static QList<Candidate> unclaimed(const QList<Candidate> &all, const QSet<QString> &claimed);

private:
    TfrmDM &m_dm;
    // Prepared once for a whole preview: money out, money in, statement lines.
    std::unique_ptr<class Statement> m_out, m_in, m_lines;
};

} // namespace orvalo
