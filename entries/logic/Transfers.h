#pragma once

#include "entries/logic/EntryTable.h"
#include "entries/logic/PostingInput.h"

#include <QCborMap>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// Transfers between two accounts of the open book. Each operation is one transaction; each change
// writes a log row for the source and one for the destination, source first. Refused input throws
// ValidationError (fields "source", "destination", "amount", "member").
class Transfers
{
public:
    explicit Transfers(TfrmDM &dm) : m_dm(dm) {}

    struct Row
    {
        qint64 id = 0;
        QString date, source, destination;
        Money amount;
        QString member, remark;
    };

    // A new transfer's remark gets " source->destination" appended.
    qint64 save(const TransferInput &input);
    // Books one row of an import inside the caller's transaction: the remark as given, the
    // destination moved and logged first, the log rows' event "导入".
    qint64 importRow(const TransferInput &input);
    void modify(qint64 id, const TransferInput &input);
    void remove(qint64 id);
    int removeAll(const EntryFilter &filter);
    // Deletes these transfers in this order as one operation (the listed ones, or an op's replay).
    int removeRows(const QList<qint64> &ids);

    std::optional<Row> row(qint64 id);
    QList<Row> rows();
    EntryTable listing() const;

private:
    Money check(const TransferInput &input) const;
    TransferInput spelled(TransferInput input);
    void createNames(const TransferInput &input);
    // An account deleted since the transfer comes back (as a name typed new does) so its reversal is kept.
    void recreateAccounts(const Row &row);
    // Moves the money from source to destination (or back when reversing).
    void move(const Row &row, bool reversing);
    // The source's row, then the destination's (or the other way round).
    void log(const Row &row, const QString &event, bool reversing, bool destinationFirst = false);
    qint64 insert(const Row &row);
    // Takes the transfer out inside the caller's op: both balances back, the log rows, the row.
    void erase(sync::SyncOpScope &op, const Row &old);
    // What a save or modify op carries: the checked input, accounts and member by GID and text.
    QCborMap opArgs(sync::SyncOpScope &op, const TransferInput &input, Money amount) const;
    QList<Row> select(const QString &where, const QStringList &parameters);

    TfrmDM &m_dm;
};

} // namespace orvalo
