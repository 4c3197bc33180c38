#pragma once

#include "core/Database.h"
#include "core/LookupKind.h"
#include "core/Money.h"
#include "core/RunTimeValues.h"

#include <QObject>
#include <QStringListModel>
#include <array>
#include <memory>
#include <optional>

namespace orvalo {

// One fund-flow log row as List_Add receives it.
struct LogEntry
{
    QString date, type, remark;
    Money in, out;
    QString account, member, sourceTable;
    qint64 sourceId = 0;
    QString event;
};

// The data services shared by every window: the one connection, the shared lookup lists,
// balances, the fund-flow log, use counters and names typed new. All work on CurrentBook.
class BulkLedger;
namespace sync {
class EditBase;
class ReplayContext;
}

class TfrmDM : public QObject
{
    Q_OBJECT
public:
    explicit TfrmDM(RunTimeValues &values, QObject *parent = nullptr);
    ~TfrmDM() override;

    Database &db() { return m_db; }
    RunTimeValues &values() { return m_values; }
    const QString &book() const { return m_values.CurrentBook; }

    // Opens the book database with the database password.
    void openDatabase(const QString &path);

    // Shows or hides the book-dependent menus of the main window.
    void myShow(bool visible);

    template <typename... Args>
    void myESql(const QString &sql, const Args &...args)
    {
        m_db.run(sql, args...);
    }

    // The bulk run under way, if any: while one is, balances, the log and names go through it.
    BulkLedger *bulk() const { return m_bulk; }
    void attachBulk(BulkLedger *bulk) { m_bulk = bulk; }

    // The op being replayed, if any: while one is, the use cases it runs take their identity from it.
    sync::ReplayContext *replaying() const { return m_replaying; }
    void attachReplay(sync::ReplayContext *replay) { m_replaying = replay; }

    // The version of the row a window's save began from, if one is attached (sync::EditBase).
    const sync::EditBase *editBase() const { return m_editBase; }
    void attachEditBase(const sync::EditBase *base) { m_editBase = base; }

    QString myRetID(const QString &table);
    Money RetAMoney(const QString &account);
    void AccountUp(Money amount, const QString &account);
    void AccountDown(Money amount, const QString &account);
    qint64 List_Add(const LogEntry &entry);
    void myCountUp(const QString &table, const QString &nameColumn, const QString &name);
    void myState(const QString &table, const QString &state, qint64 id);
    void mySaveNew(const QString &table, const QString &nameColumn, const QString &name);
    // The open book's spelling of a name typed in any ASCII letter case ("atm" for "ATM"); the
    // name itself when the book has no such row. Names are one name whatever their case.
    QString spelling(const QString &table, const QString &nameColumn, const QString &name);
    // Equal but for the letter case of ASCII letters, as the database compares names.
    static bool sameName(const QString &a, const QString &b);
    void NewFamily(const QString &member);
    // Also brings back, before a reversal, an account deleted since a posting named it, so no move is lost.
    void NewAccount(const QString &account, const QString &member);
    Money myRetMMoney(const QString &table, const QString &member, const QString &moneyColumn,
                      const QString &dateColumn);
    // The one enabled name whose name or quick code contains the text, ignoring ASCII case.
    std::optional<QString> mySelectCom(const QString &text, const QString &nameColumn, const QString &table);

    // The shared model of a kind, refilled from the database.
    QStringListModel *lookup(LookupKind kind);
    void refill(LookupKind kind);
    QStringList names(LookupKind kind);

    QStringListModel *DBComAccount() { return refilled(LookupKind::Accounts); }
    QStringListModel *DBComInType() { return refilled(LookupKind::IncomeCategories); }
    QStringListModel *DBComOutType() { return refilled(LookupKind::ExpenseCategories); }
    QStringListModel *DBComTZType() { return refilled(LookupKind::InvestmentCategories); }
    QStringListModel *DBComPType() { return refilled(LookupKind::Contacts); }
    QStringListModel *DBComFamily() { return refilled(LookupKind::FamilyMembers); }
    QStringListModel *DBComSBook() { return refilled(LookupKind::Books); }
    QStringListModel *DBComSAType() { return refilled(LookupKind::AccountKinds); }
    QStringListModel *DBComSZType() { return refilled(LookupKind::MovementKinds); }

    QStringList ComAccount() { return names(LookupKind::Accounts); }
    QStringList ComInType() { return names(LookupKind::IncomeCategories); }
    QStringList ComOutType() { return names(LookupKind::ExpenseCategories); }
    QStringList ComTZType() { return names(LookupKind::InvestmentCategories); }
    QStringList ComPType() { return names(LookupKind::Contacts); }
    QStringList ComFamily() { return names(LookupKind::FamilyMembers); }

    // The book's default items, when it has exactly one SMRX row.
    std::optional<DefaultItems> storedDefaultItems(const QString &book);

    // The ordering clause of a ListOrder code for a name column (insertion order when unordered).
    static QString orderClause(const QString &listOrder, const QString &nameColumn, bool hasCount);
    // The same ordering as terms, to follow other terms of an ORDER BY.
    static QString orderTerms(const QString &listOrder, const QString &nameColumn, bool hasCount);

Q_SIGNALS:
    void bookMenusVisible(bool visible);

private:
    QStringListModel *refilled(LookupKind kind);
    // True when a bulk run has made sure of the name already; remembers it otherwise.
    bool knownInBulk(const QString &table, const QString &name);
    void onCommitted(const QStringList &tables);

    RunTimeValues &m_values;
    Database m_db;
    std::array<std::unique_ptr<QStringListModel>, LookupKindCount> m_models;
    BulkLedger *m_bulk = nullptr;
    sync::ReplayContext *m_replaying = nullptr;
    const sync::EditBase *m_editBase = nullptr;
};

} // namespace orvalo
