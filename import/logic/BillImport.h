#pragma once

#include "core/Progress.h"
#include "import/logic/BillMovement.h"
#include "import/logic/BillReader.h"
#include "import/logic/SourceMatch.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <memory>
#include <QString>

namespace orvalo {

class TfrmDM;

// A movement of money of a bill as it would be booked: a trade, or what a trade's row states
// beside it (a refund of it, a service charge).
struct BillLine
{
    // Linked: the other source (a bank statement) booked it already; Ask: several postings of the
    // other source may be it, and the user says which (or that it is none).
    enum Status { Book, Skip, AlreadyThere, Linked, Ask };

    BillTrade trade;
    BillMovement::Kind kind = BillMovement::Skip;
    Status status = Skip;
    QString reason;      // why it is not booked, or a note on what it books
    bool income = false; // an income posting (or a refund of one), else an expense
    Money amount;        // what is booked: a refund is negative
    QString category, account, member, remark;
    QString destination; // a transfer's: account is its source
    QString key;         // what it is remembered by: the trade number, with "#…" for what its row states
    bool proposed = false; // the category is history's proposal, not yet accepted
    bool chosen = true;  // the user may leave a line out

    // A refund's original: its trade number, and its line in this bill (-1: in the book or missing).
    QString originalNo;
    int originalLine = -1;
    bool onRow = false;  // a refund the trade's own row states (the total refunded so far)
    Money declared;      // a refund row's amount, or the total a trade's row states

    // The other source's postings this may be, and the one linked (-1: none chosen; -2: book it anew).
    QList<SourceMatch::Candidate> candidates;
    int choice = -1;

    bool willBook() const
    {
        return chosen && (status == Book || status == Linked || (status == Ask && choice != -1));
    }
    // Whether it books a new posting (a refund already counted books none).
    // (A line linked that the user books anew, choice -2, books its own posting.)
    bool postsNew() const
    {
        return willBook() && !((status == Linked || status == Ask) && choice >= 0) && !amount.isZero();
    }
};

// Books a bill's money movements through the import booking path: spending and income as
// postings, moves between the household's own accounts as transfers, refunds as negative postings
// of the trade they refund, fees as expenses; each exactly once (remembered by source and key).
class BillImport
{
public:
    explicit BillImport(TfrmDM &dm);
    ~BillImport();

    struct Preview
    {
        const BillFormat *format = nullptr;
        QList<BillLine> lines;
        QString countWarning; // the bill's stated count differs from the trades read
        bool countAccepted = false; // the user confirmed booking it anyway

        int count(BillLine::Status status) const;
        int chosen() const;
        // "共 12 条交易：导入 9 条，跳过 2 条，已导入过 1 条"
        QString summary() const;
    };

    // What the bill would book, with the book's mappings, rules and history; member is whom the
    // lines are booked for where no mapping names one (refused when blank or too long: field "member").
    // Writes nothing.
    Preview preview(const Bill &bill, const QString &member);
    // Proposes again the category, account and member of a line of a bill of that format.
    void propose(BillLine &line, const BillFormat *format, const QString &member);

    void learnCategory(const BillLine &line);
    void learnAccount(const BillLine &line, const BillFormat *format, const QString &member);
    void mapMethod(const BillLine &line, const BillFormat *format, const QString &account);
    static QString methodOf(const BillTrade &trade, const BillFormat *format);

    struct Result
    {
        int booked = 0;
        int linked = 0;
        int already = 0;
        bool cancelled = false;
        QString message() const;
    };

    // Books every line that will be booked, in one transaction: all of them or, when one is
    // refused (ValidationError naming its line), none. A line booked meanwhile is not booked again.
    // A bill whose count differs is refused (field "count") unless the preview's count was accepted.
    Result run(const Preview &preview, const Progress &progress = {});
    // At replay: a line its origin booked anew for want of a statement's posting is linked to the one
    // such posting this book holds now (another device's statement booked it); several are not guessed.
    void relink(Preview &preview);

    static QString tradeKey(const BillTrade &trade);

private:
    // The keys (as UTF-8) the book remembers of this source, of the lines' that would book (booked: that
    // will book as chosen; else stated to be booked).
    QSet<QByteArray> remembered(const QString &source, const QList<BillLine> &lines, bool booked);
    void loadSettings();
    void setAccount(const QString &method, const QString &account, const QString &member);
    QString accountOf(const QString &method, const BillFormat *format, QString *member = nullptr);
    bool mapped(const QString &method);
    void settle(QList<BillLine> &lines, const QString &source);
    void match(QList<BillLine> &lines);

    TfrmDM &m_dm;
    struct Mapping { QString method, account, member; };
    struct Rule { QString word; bool income; QString category; };
    QList<Mapping> m_accounts;
    QList<Rule> m_rules;
    bool m_loaded = false;
    std::unique_ptr<class CategoryHistory> m_history;
};

} // namespace orvalo
