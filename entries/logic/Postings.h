#pragma once

#include "core/ReturnEntry.h"
#include "entries/logic/EntryFilter.h"
#include "entries/logic/EntryTable.h"
#include "entries/logic/PostingInput.h"
#include "entries/logic/PostingKind.h"

#include <QCborMap>
#include <QList>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// Income and expense postings of the open book. Every operation is one transaction: names typed
// new, use counts, the balance move, the row and its fund-flow log rows commit together or not at all.
// Refused input throws ValidationError (fields "category", "amount", "account", "member").
class Postings
{
public:
    Postings(TfrmDM &dm, const PostingKind &kind) : m_dm(dm), m_kind(kind) {}

    struct Row
    {
        qint64 id = 0;
        QString date, category;
        Money amount;
        QString account, member, remark;
    };

    qint64 save(const PostingInput &input);
    // The balance move, the row and its log row of a checked posting (joining the caller's
    // transaction); no names are created and no use counts change, as an executed plan posts.
    qint64 post(const Row &row, const QString &event = QStringLiteral("新增"));
    // Books one row of an import inside the caller's transaction: names typed new are created,
    // use counts stay, the log row's event is "导入".
    qint64 importRow(const PostingInput &input);
    // Both refuse a row an investment's return wrote (field "row").
    void modify(qint64 id, const PostingInput &input);
    void remove(qint64 id);
    void requireOwnPosting(qint64 id) const;
    // Deletes every posting the filter lists, in list order; returns how many.
    int removeAll(const EntryFilter &filter);
    // Deletes these postings in this order as one operation (the listed ones, or an op's replay).
    int removeRows(const QList<qint64> &ids);

    std::optional<Row> row(qint64 id);
    // Every posting of the book in ID order.
    QList<Row> rows();

    // How the window lists this kind's table.
    EntryTable listing() const;
    const PostingKind &kind() const { return m_kind; }

private:
    struct Checked
    {
        PostingInput input;
        Money amount;
    };
    Checked check(const PostingInput &input, bool modifying) const;
    QCborMap opArgs(sync::SyncOpScope &op, const Checked &c) const;
    PostingInput spelled(PostingInput input);
    void createNames(const PostingInput &input);
    // Moves the balance, writes the row and its log row.
    void log(const Row &row, const QString &event, bool reversing);
    void move(const QString &account, Money amount, bool reversing);
    // Takes the posting out inside the caller's op: its balance back, its log row, the row.
    void erase(sync::SyncOpScope &op, const Row &old);
    QList<Row> select(const QString &where, const QStringList &parameters);

    TfrmDM &m_dm;
    const PostingKind &m_kind;
};

} // namespace orvalo
