#pragma once

#include "core/Money.h"
#include "core/Statement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvalo {

class TfrmDM;
struct LogEntry;

// While a bulk run books many rows in one transaction, what each row would make the database do
// again and again is kept here instead: balances are moved in memory and logged from there, names
// are looked up and created once per name, and the running totals and aggregates that insert
// triggers keep per row are counted in memory (each row checked against the money range as the
// triggers' CHECKs would check it) and written once per key by finish(). Only those triggers are set
// aside, inside the run's transaction, and made again by finish(); a run that ends without finish()
// rolls back with its transaction, triggers and all. The data services of TfrmDM route here while a
// ledger is attached, so every engine books through its own rules unchanged.
class BulkLedger
{
public:
    // Inside the caller's write transaction; attaches to the data services until destroyed.
    explicit BulkLedger(TfrmDM &dm);
    ~BulkLedger();
    BulkLedger(const BulkLedger &) = delete;
    BulkLedger &operator=(const BulkLedger &) = delete;

    // The balance as the run has moved it; nullopt when the account is not in the book.
    std::optional<Money> balance(const QString &account);
    // Moves a balance as AccountUp does (refused out of range, DbError for an account not there).
    void move(const QString &account, Money amount);
    // Writes a log row with the balance as moved so far, as List_Add does.
    qint64 log(const LogEntry &entry);
    // A row written into a table whose running totals or aggregates this run keeps.
    void rowAdded(const QString &table, const QString &date, const QString &name, Money amount, const QString &account,
                  const QString &member);

    // Names already made sure of in this run (created or found), by table.
    bool known(const QString &table, const QString &name) const;
    void remember(const QString &table, const QString &name);
    std::optional<QString> spelling(const QString &table, const QString &name) const;
    void rememberSpelling(const QString &table, const QString &name, const QString &stored);

    // Writes balances, totals and aggregates once per key, checks that every row written was
    // counted, and makes the set-aside triggers again. Called once, before the commit.
    void finish();

private:
    struct Running
    {
        QStringList key; // the values of the kept table's key columns
        qint64 count = 0;
        Money sum;
        qint64 startCount = 0;
        Money startSum;
        bool stored = false; // the kept table held the row when the run first read it
    };
    struct Account
    {
        std::optional<Money> balance;
        Money start;
    };
    // One kept table (UTotals or an aggregate) and its rows touched in this run, by key values.
    struct Kept
    {
        QString table;
        QStringList keyColumns;
        QString entryTable; // the rows it counts
        QString totalKey;   // UTotals: the key its rows count under
        bool outColumn = false; // the log's money out rather than in
        QList<int> fields;  // the row's fields (Field) after book and table that make its key
        QHash<QString, Running> rows; // by those fields' values, joined
        std::shared_ptr<Statement> lookup; // reads a row by its key; made at the first key not yet read
    };
    enum Field { Date, Month, Name, AccountName, Member };
    // A row as the kept tables see it.
    struct Counted
    {
        QString date, name, account, member;
        Money in, out;
    };
    void count(const QString &table, const Counted &row);
    Running &running(Kept &kept, const QString &joined, const QStringList &key);
    void setAside();
    void writeKept(const Kept &kept);
    void requireCounted(const QString &table);
    [[noreturn]] void fail(const std::string &why);

    TfrmDM &m_dm;
    QList<QPair<QString, QString>> m_triggers; // name and SQL, as the file held them
    QHash<QString, Account> m_accounts;
    QList<QString> m_accountOrder;
    QList<Kept> m_kept;
    QHash<QString, qint64> m_firstId;  // per table written, the ID before the run
    QHash<QString, qint64> m_added;    // rows counted per table
    QSet<QString> m_known;
    QHash<QString, QString> m_spellings;
    bool m_finished = false;
};

} // namespace orvalo
