#pragma once

#include "core/Progress.h"
#include "import/logic/SourceMatch.h"
#include "import/logic/StatementReader.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace orvalo {

class TfrmDM;

// A statement line as it would be booked on the statement's account.
struct StatementEntry
{
    // Linked: a wallet's bill booked it already; Ask: several postings of a bill may be it.
    enum Status { Book, Skip, AlreadyThere, Linked, Ask };

    StatementLine line;
    Status status = Book;
    QString reason;
    bool income = false;
    Money amount; // what is booked, not negative
    QString category, member, remark;
    bool proposed = false; // the category is history's proposal
    QString key;           // the once-key
    std::optional<Money> bookBalance; // the account's balance at the end of the line's day, from its postings
    QList<SourceMatch::Candidate> candidates;
    int choice = -1; // -1 none chosen, -2 book it anew
    bool chosen = true;

    bool willBook() const { return chosen && (status == Book || status == Linked || (status == Ask && choice != -1)); }
    // A line linked or asked that the user books anew (choice -2) books its own posting.
    bool postsNew() const { return willBook() && (status == Book || choice == -2); }
};

// Books a bank statement's lines as income and expense postings of one account through the
// import booking path, each line once (by its once-key), a line a wallet's bill booked already
// linked to that posting instead.
class StatementImport
{
public:
    explicit StatementImport(TfrmDM &dm) : m_dm(dm) {}

    struct Preview
    {
        QString layout, account;
        QList<StatementEntry> lines;
        int count(StatementEntry::Status status) const;
        int chosen() const;
        QString summary() const;
    };

    // Refused (ValidationError) when the account or member is blank or too long.
    Preview preview(const BankStatement &statement, const QString &account, const QString &member);

    struct Result
    {
        int booked = 0, linked = 0, already = 0;
        bool cancelled = false;
        QString message() const;
    };
    Result run(const Preview &preview, const Progress &progress = {});
    // At replay: a line its origin booked anew for want of a bill's posting is linked to the one such
    // posting this book holds now (another device's bill booked it); several are not guessed.
    void relink(Preview &preview);

    // What keeps a line once across re-imports, overlapping statements and devices, with the
    // account it is on (kept beside it, so a renamed account keeps its lines): the date, signed
    // amount, counterparty, running balance where given, and the line's rank among the statement's
    // identical lines.
    static QString onceKey(const StatementLine &line);

private:
    bool taken(const QString &account, const QString &key);
    // Links a line naming a wallet to the bill's posting it is (one found), or asks (several).
    static void match(StatementEntry &e, const QString &account, SourceMatch &finder, QSet<QString> &claimed);
    TfrmDM &m_dm;
};

} // namespace orvalo
