#pragma once

#include "core/Money.h"
#include "debts/logic/OpenAmountInput.h"
#include "debts/logic/OpenAmountKind.h"
#include "entries/logic/EntryTable.h"

#include <QCborValue>
#include <QList>
#include <optional>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// Debts, credits and investments of the open book: the rows that keep an open amount and their
// signed amount changes. Every operation is one transaction that reads the stored rows it checks;
// refusals throw ValidationError (fields "name", "amount", "account", "member", "row", "date").
class OpenAmounts
{
public:
    OpenAmounts(TfrmDM &dm, const OpenAmountKind &kind) : m_dm(dm), m_kind(kind) {}

    struct Row
    {
        qint64 id = 0;
        QString date, name;
        Money amount;       // the open amount
        Money recordTotal;  // repaid, collected, or the profit of the returns
        QString account, member, remark;
    };

    struct Change
    {
        qint64 id = 0;
        QString date;
        Money amount; // + increase, − decrease
        QString account, member, remark;
    };

    qint64 save(const OpenAmountInput &input);
    // The balance move, the new row (nothing repaid) and its log row of checked values (joining the
    // caller's transaction); no names are created and no use counts change, as an executed plan posts.
    qint64 post(const QString &date, const QString &name, Money amount, const QString &account,
                const QString &member, const QString &remark, const QString &event = QStringLiteral("新增"));
    // Books one row of an import inside the caller's transaction: names typed new are created,
    // use counts stay, the log row's event is "导入".
    qint64 importRow(const OpenAmountInput &input);
    // Reverses the stored row and posts the new one; the open amount is set directly.
    void modify(qint64 id, const OpenAmountInput &input);
    // Refused while the row has records; takes the open amount back out of its account.
    void remove(qint64 id);
    int removeAll(const EntryFilter &filter);
    // Deletes these rows in one transaction, each as remove() would; refused whole when one is.
    int removeRows(const QList<qint64> &ids);
    // Refuses a row that has records (with the kind's message), or one that is gone.
    void requireRemovable(qint64 id);

    // Raises or lowers the open amount, moving the money of the change.
    qint64 increase(qint64 id, const RecordInput &input);
    qint64 decrease(qint64 id, const RecordInput &input);

    std::optional<Row> row(qint64 id);
    QList<Row> rows();
    // The amount changes of a row, newest date first.
    QList<Change> changes(qint64 id);
    // How the window lists the rows.
    EntryTable listing() const;
    ListQuery changesQuery(qint64 id) const;
    const OpenAmountKind &kind() const { return m_kind; }

    // The stored row, read inside the caller's transaction; refused when it is gone.
    Row requireRow(qint64 id);

private:
    struct Checked
    {
        OpenAmountInput input;
        Money amount;
    };
    Checked check(OpenAmountInput input, bool modifying);
    void createNames(const OpenAmountInput &input);
    // Moves the money, writes the row (nothing repaid yet) and its log row.
    // Moves the row's money into or out of its account (or back when reversing).
    void move(const QString &account, Money amount, bool reversing);
    void log(const Row &row, const QString &event, bool reversing);
    qint64 change(qint64 id, const RecordInput &input, bool raise);
    QList<Row> select(const QString &where, const QStringList &parameters);
    // remove() inside the caller's op; the row's GID (null in a book that does not sync).
    QCborValue removeOne(sync::SyncOpScope &op, qint64 id);

    TfrmDM &m_dm;
    const OpenAmountKind &m_kind;
};

} // namespace orvalo
