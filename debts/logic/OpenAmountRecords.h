#pragma once

#include "core/Money.h"
#include "core/PagedQuery.h"
#include "debts/logic/OpenAmountInput.h"
#include "debts/logic/OpenAmountKind.h"
#include "debts/logic/OpenAmounts.h"

#include <QList>

namespace orvalo {

class TfrmDM;

// The records that lower an open amount: repayments of debts, collections of credits and returns
// of investments; and the write-off of a credit. Each operation is one transaction that reads the
// stored row it checks. Refusals throw ValidationError.
class OpenAmountRecords
{
public:
    OpenAmountRecords(TfrmDM &dm, const OpenAmountKind &kind) : m_dm(dm), m_kind(kind) {}

    struct Record
    {
        qint64 id = 0, parent = 0;
        QString date;
        Money amount; // repaid, collected, or principal returned
        Money profit; // returns only
        QString account, member, remark;
    };

    // A repayment (debt) or collection (credit): at most the open amount, above 0. Refused on a
    // settled row.
    qint64 repay(qint64 id, const RecordInput &input);
    // A return of an investment: principal back (not below 0) and a profit or loss, which is also
    // written as an income or expense entry under the investment's category.
    qint64 giveReturn(qint64 id, const ReturnInput &input);
    // Deletes a record and undoes what it did, logged under today's date.
    void remove(qint64 recordId);
    // A credit that will never be paid: its open amount becomes 0; no money moves.
    void writeOff(qint64 id);

    std::optional<Record> record(qint64 recordId);
    // A row's records, newest date first.
    QList<Record> records(qint64 id);
    ListQuery recordsQuery(qint64 id) const;

private:
    // The stored row, refused when it is settled.
    OpenAmounts::Row requireOpen(qint64 id);
    // The row's GID as its op carries it (null in a book that does not sync).
    QCborValue parentRef(sync::SyncOpScope &op, qint64 id);
    void bookProfitEntry(const QString &date, const QString &category, Money profit, const QString &account,
                         const QString &member, const QString &remark, bool asIncome);

    TfrmDM &m_dm;
    const OpenAmountKind &m_kind;
};

} // namespace orvalo
