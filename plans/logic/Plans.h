#pragma once

#include "core/Money.h"
#include "core/PagedQuery.h"
#include "entries/logic/EntryFilter.h"
#include "plans/logic/PlanKind.h"
#include "plans/logic/PlanRule.h"

#include <QCborValue>
#include <functional>
#include <optional>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// What the new-plan dialog gathers; texts as typed, dates "yyyy-mm-dd".
struct PlanInput
{
    QString name, amount, account, member, remark;
    PlanRule rule;
    QString start, end;
};

// The plans of the open book: writing them, listing the ones not executed, deleting and executing
// them. Each operation is one transaction. Refusals throw ValidationError (fields "name",
// "amount", "account", "member", "remark", "end", "rule").
class Plans
{
public:
    explicit Plans(TfrmDM &dm) : m_dm(dm) {}

    struct Row
    {
        qint64 id = 0;
        QString kind, date, name;
        Money amount;
        QString account, member, remark;
        bool executed = false;
    };

    struct Totals
    {
        qint64 count = 0;
        std::optional<Money> sum; // none when no row is listed
    };

    // What a run did: rows executed, rows found executed or deleted since they were listed, and
    // rows dated after today (left as they are). With blocked rows (their account is gone from the
    // book) nothing was written.
    struct Outcome
    {
        int executed = 0;
        int skipped = 0;
        int notDue = 0;
        QList<Row> blocked;
    };

    // Writes one row per occurrence of the rule; returns how many. A replayed op gives the dates its
    // origin's rule gave, so every device writes the same rows.
    int save(const PlanKind &kind, const PlanInput &input, const QList<QDate> &dates = {});

    // The not-executed rows of a kind meeting the conditions.
    ListQuery listQuery(const PlanKind &kind, const EntryFilter &filter) const;
    Totals totals(const PlanKind &kind, const EntryFilter &filter);
    QList<qint64> listedIds(const PlanKind &kind, const EntryFilter &filter);
    // Deletes a not-executed row of the book; false when there is none with that ID.
    bool remove(qint64 id);
    // Deletes every listed row; returns how many.
    int removeListed(const PlanKind &kind, const EntryFilter &filter);
    // Deletes these not-executed rows in one transaction; returns how many.
    int removeRows(const QList<qint64> &ids);

    // The not-executed rows dated today or earlier, newest first.
    ListQuery dueQuery() const;
    Totals dueTotals();
    QList<qint64> dueIds();

    // Executes the rows in the given order, each becoming the posting of its own kind; the
    // progress callback hears how many rows were handled.
    Outcome execute(const QList<qint64> &ids, const std::function<void(int)> &progress = {});

    std::optional<Row> row(qint64 id);
    // The amount as saving reads it: "0", "0." and ".0" stand for no amount.
    static QString typedAmount(const QString &text);
    // The message naming the rows a run could not execute.
    static QString blockedMessage(const QList<Row> &rows);

private:
    QString listWhere(const PlanKind &kind, const EntryFilter &filter, QStringList &parameters) const;
    Totals totalsOf(const QString &where, const QStringList &parameters);
    QList<qint64> idsOf(const QString &where, const QStringList &parameters, const QString &order);
    bool accountExists(const QString &account);
    void post(const Row &row);
    std::optional<QCborValue> removeOne(sync::SyncOpScope &op, qint64 id);

    TfrmDM &m_dm;
};

} // namespace orvalo
