#pragma once

#include "core/Progress.h"
#include "import/logic/BillReader.h"

#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;

// A trade of a bill as it would be booked.
struct BillLine
{
    enum Status { Book, Skip, AlreadyThere };

    BillTrade trade;
    Status status = Skip;
    QString reason;      // why it is not booked
    bool income = false; // an income posting, else an expense
    Money amount;        // what is booked: the trade's amount less what was refunded
    QString category, account, member, remark;
    bool chosen = true;  // the user may leave a trade out

    bool willBook() const { return status == Book && chosen; }
};

// Books a bill's trades as income and expense postings of the open book through the posting
// engine, each trade exactly once: the trades booked are remembered by source and trade number.
class BillImport
{
public:
    explicit BillImport(TfrmDM &dm) : m_dm(dm) {}

    struct Preview
    {
        const BillFormat *format = nullptr;
        QList<BillLine> lines;

        int count(BillLine::Status status) const;
        int chosen() const;
        // "共 12 条交易：导入 9 条，跳过 2 条，已导入过 1 条"
        QString summary() const;
    };

    // What the bill would book, with the book's mappings and rules; member is whom the trades
    // are booked for where no mapping names one (refused when blank or too long: field "member").
    // Writes nothing.
    Preview preview(const Bill &bill, const QString &member);
    // Proposes again the category, account and member of a line of a bill of that format.
    void propose(BillLine &line, const BillFormat *format, const QString &member);

    // Teaches the book from a line: trades with its counterparty (or, lacking one, description)
    // get its category; trades paid with its method go to its account, and to its member when
    // that is not the member the import names.
    void learnCategory(const BillLine &line);
    void learnAccount(const BillLine &line, const BillFormat *format, const QString &member);
    // Trades paid with the line's method go to this account, for the member the method was mapped
    // to or else the member the import names (refused when the account is blank or too long: field "account").
    void mapMethod(const BillLine &line, const BillFormat *format, const QString &account);
    // The payment method of a trade; a trade without one was paid from or into the balance.
    static QString methodOf(const BillTrade &trade, const BillFormat *format);

    struct Result
    {
        int booked = 0;
        int already = 0;
        bool cancelled = false; // the progress asked to stop: nothing was booked
        QString message() const;
    };

    // Books every line that will be booked, in one transaction: all of them or, when one is
    // refused (ValidationError naming its line), none. A trade booked meanwhile is not booked again.
    // Before each line the progress is told how many are passed; when it answers false the run stops and books nothing.
    Result run(const Preview &preview, const Progress &progress = {});

    // The trade number: what the trade is remembered by, with the bill's source.
    static QString tradeKey(const BillTrade &trade);

private:
    bool remembered(const QString &source, const QString &key);
    void loadSettings();
    void setAccount(const QString &method, const QString &account, const QString &member);

    TfrmDM &m_dm;
    struct Mapping { QString method, account, member; };
    struct Rule { QString word; bool income; QString category; };
    QList<Mapping> m_accounts;
    QList<Rule> m_rules;
    bool m_loaded = false;
};

} // namespace orvalo
