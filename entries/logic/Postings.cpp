/*
 * Books income and expense postings so that the row, the account's balance, the log and the sync
 * op change together. A save, modify or remove makes its checks, opens a transaction and an op,
 * does the work, finishes the op and commits last. Direction comes from the kind's sign and a
 * reversing flag: a modify takes the old posting back and books the new one, while a delete only
 * takes back.
 */
#include "entries/logic/Postings.h"

#include "core/BulkLedger.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/PostingOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString ReturnEntryRefusal = QStringLiteral("该记录属于 投资 收益记录，请在 投资 的 收益记录 中修改或删除！");

} // namespace

// The order of the checks decides which field is reported when several are wrong: category,
// amount, account, member, then remark. A blank amount is caught before parsing because it has its
// own message, which depends on the kind and on modifying.
Postings::Checked Postings::check(const PostingInput &input, bool modifying) const
{
    TextLimits::requireName(input.category, QStringLiteral("category"), m_kind.missingCategory, m_kind.categoryTitle);
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("amount"), modifying ? m_kind.emptyAmountModify : m_kind.emptyAmountNew);
    const Money amount = requireAmount(input.amount);
    requireAccountAndMember(input.account, input.member);
    TextLimits::requireAtMost(input.remark, TextLimits::LongRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    return {input, amount};
}

// What a posting's op carries: the checked input, names by GID and text, the amount exact.
QCborMap Postings::opArgs(sync::SyncOpScope &op, const Checked &c) const
{
    return {
        {QStringLiteral("table"), m_kind.table},
        {QStringLiteral("date"), c.input.date},
        {QStringLiteral("category"), op.nameRef(m_kind.categoryTable, m_kind.nameColumn, c.input.category)},
        {QStringLiteral("amount"), c.amount.units()},
        {QStringLiteral("account"), op.nameRef(QStringLiteral("SAccount"), QStringLiteral("AName"), c.input.account)},
        {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), c.input.member)},
        {QStringLiteral("remark"), c.input.remark},
    };
}

// Runs before the checks and writes, so that the row, the balance and the log all use one form of
// each name. The input is taken by value, which leaves the caller's copy as typed.
PostingInput Postings::spelled(PostingInput input)
{
    input.category = m_dm.spelling(m_kind.categoryTable, m_kind.nameColumn, input.category);
    input.account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), input.account);
    input.member = m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member);
    return input;
}

void Postings::createNames(const PostingInput &input)
{
    m_dm.mySaveNew(m_kind.categoryTable, m_kind.nameColumn, input.category);
    // The member goes in before the account, because the account is created with that member.
    m_dm.NewFamily(input.member);
    m_dm.NewAccount(input.account, input.member);
}

// Money of a posting moves the balance by sign × amount; reversing moves it back.
void Postings::move(const QString &account, Money amount, bool reversing)
{
    // Raises when exactly one of "income" and "reversing" holds. Taking back an expense of 30:
    // sign > 0 is false and reversing is true, they differ, so the account goes up by 30.
    const bool up = (m_kind.sign > 0) != reversing;
    if (up)
        m_dm.AccountUp(amount, account);
    else
        m_dm.AccountDown(amount, account);
}

void Postings::log(const Row &row, const QString &event, bool reversing)
{
    // The same test as in move(), so the log agrees with the balance: an expense of 30 taken back
    // is logged as 30 in and zero out.
    const bool in = (m_kind.sign > 0) != reversing;
    m_dm.List_Add({row.date, row.category, row.remark, in ? row.amount : Money(), in ? Money() : row.amount,
                   row.account, row.member, m_kind.table, row.id, event});
}

qint64 Postings::save(const PostingInput &raw)
{
    // Refusals are thrown here, before the transaction and the op are opened.
    const Checked c = check(spelled(raw), false);
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(PostingOps::Save));
    // Names are created before the use counts and the op's references, as both look them up in the
    // name tables.
    createNames(c.input);
    m_dm.myCountUp(m_kind.categoryTable, m_kind.nameColumn, c.input.category);
    m_dm.myCountUp(QStringLiteral("SAccount"), QStringLiteral("AName"), c.input.account);
    // The leading 0 stands for an ID not yet known; post() sets the real one in its own copy.
    const qint64 id =
        post({0, c.input.date, c.input.category, c.amount, c.input.account, c.input.member, c.input.remark});
    op.finish([&] { return opArgs(op, c); });
    tx.commit();
    return id;
}

qint64 Postings::post(const Row &row, const QString &event)
{
    Database &db = m_dm.db();
    // A bulk run is one transaction whose failure takes everything back: no savepoint per row.
    BulkLedger *bulk = m_dm.bulk();
    std::optional<Transaction> tx;
    if (!bulk)
        tx.emplace(db);
    move(row.account, row.amount, false);
    if (bulk)
        bulk->rowAdded(m_kind.table, row.date, row.category, row.amount, row.account, row.member);
    db.run(QStringLiteral("INSERT INTO %1 (BName, %2, %3, %4, AName, FName, Remark) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(m_kind.table, m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
           m_dm.book(), row.date, row.category, row.amount, row.account, row.member, row.remark);
    db.touch(m_kind.table);
    Row posted = row;
    // The log entry needs the new ID, and it must be read before log() runs, since a further
    // insert would replace the last inserted ID.
    posted.id = db.lastInsertId();
    log(posted, event, false);
    if (tx)
        tx->commit();
    return posted.id;
}

qint64 Postings::importRow(const PostingInput &raw)
{
    // No op is opened here, unlike in save(): the use case that runs the import records one for
    // all its rows.
    const Checked c = check(spelled(raw), false);
    createNames(c.input);
    return post({0, c.input.date, c.input.category, c.amount, c.input.account, c.input.member, c.input.remark},
                QStringLiteral("导入"));
}

// Two signs must meet: the remark is one of the three return texts, and the log has no row for
// this ID. The remark alone would also catch a posting where someone typed the same words. An ID
// not found in the open book selects nothing and passes.
void Postings::requireOwnPosting(qint64 id) const
{
    // A posting typed, imported or planned has its log row; a return's profit or loss has none.
    const bool returnEntry = m_dm.db()
                                 .scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ? AND BName = ? AND Remark IN (?, ?, ?) "
                                                           "AND NOT EXISTS (SELECT 1 FROM UList WHERE BName = ? AND theT = ? "
                                                           "AND theID = ?)")
                                                .arg(m_kind.table),
                                            id, m_dm.book(), ReturnEntry::Profit, ReturnEntry::Loss,
                                            ReturnEntry::Deleted, m_dm.book(), m_kind.table, id)
                                 .has_value();
    if (returnEntry)
        throw ValidationError(QStringLiteral("row"), ReturnEntryRefusal);
}

void Postings::modify(qint64 id, const PostingInput &raw)
{
    const Checked c = check(spelled(raw), true);
    // The old values are read before anything changes, because the reversal and its log entry are
    // made from them.
    const auto old = row(id);
    if (!old)
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    requireOwnPosting(id);
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(PostingOps::Modify));
    op.edited(m_kind.table, id);
    const QCborValue row = op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
    createNames(c.input);
    // Comes before the reversal, so that an old account no longer present exists again when the
    // money moves back.
    m_dm.NewAccount(old->account, old->member);
    // Taking back in full and booking anew also covers a changed account. An income of 100
    // corrected to 80 moves the same account down 100 and up 80, a net 20 down; with another
    // account chosen, the old one loses 100 and the new one gains 80.
    move(old->account, old->amount, true);
    log(*old, QStringLiteral("恢复"), true);
    move(c.input.account, c.amount, false);
    db.run(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, AName = ?, FName = ?, Remark = ? "
                          "WHERE ID = ? AND BName = ?")
               .arg(m_kind.table, m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
           c.input.date, c.input.category, c.amount, c.input.account, c.input.member, c.input.remark, id,
           m_dm.book());
    db.touch(m_kind.table);
    log({id, c.input.date, c.input.category, c.amount, c.input.account, c.input.member, c.input.remark},
        QStringLiteral("修改"), false);
    op.finish([&] {
        QCborMap args = opArgs(op, c);
        args.insert(QStringLiteral("row"), row);
        return args;
    });
    tx.commit();
}

// Needs the caller's open transaction and op, and a row that has already passed
// requireOwnPosting().
void Postings::erase(sync::SyncOpScope &op, const Row &old)
{
    op.edited(m_kind.table, old.id);
    m_dm.NewAccount(old.account, old.member);
    move(old.account, old.amount, true);
    log(old, QStringLiteral("删除"), true);
    m_dm.db().run(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND BName = ?").arg(m_kind.table), old.id, m_dm.book());
    m_dm.db().touch(m_kind.table);
}

void Postings::remove(qint64 id)
{
    const auto old = row(id);
    // A row already gone is no error here, unlike in modify(): there is no money to take back, so
    // no op is recorded.
    if (!old)
        return;
    requireOwnPosting(id);
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(PostingOps::Delete));
    // Taken before erase() deletes the row it names.
    const QCborValue row = op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
    erase(op, *old);
    op.finish([&] { return QCborMap{{QStringLiteral("table"), m_kind.table}, {QStringLiteral("row"), row}}; });
    tx.commit();
}

int Postings::removeAll(const EntryFilter &filter)
{
    return removeRows(listing().listedIds(m_dm, filter));
}

int Postings::removeRows(const QList<qint64> &ids)
{
    return listing().removeRows(m_dm, ids, QLatin1String(PostingOps::DeleteListed), [this](sync::SyncOpScope &op, qint64 id) {
        // Each row is read again when its turn comes, and one that is gone is skipped. A return's
        // posting throws instead, which leaves the transaction uncommitted, so none of the rows is
        // removed.
        if (const auto old = row(id)) {
            requireOwnPosting(id);
            erase(op, *old);
        }
    });
}

QList<Postings::Row> Postings::select(const QString &where, const QStringList &parameters)
{
    Statement st = listing().select(
        m_dm, QStringLiteral("ID, %1, %2, %3, AName, FName, Remark").arg(m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
        where, parameters);
    QList<Row> result;
    // The column numbers follow the SELECT list above, and the values follow the order of Row's
    // members; all three must change together.
    while (st.next())
        result << Row{st.integer(0), st.text(1), st.text(2), st.money(3), st.text(4), st.text(5), st.text(6)};
    return result;
}

std::optional<Postings::Row> Postings::row(qint64 id)
{
    const QList<Row> found = select(QStringLiteral(" AND ID = ?"), {QString::number(id)});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

QList<Postings::Row> Postings::rows()
{
    // The tail is appended after "WHERE BName = ?", so it may be an ORDER BY with no further
    // condition.
    return select(QStringLiteral(" ORDER BY ID"), {});
}

EntryTable Postings::listing() const
{
    // Filled by position, in the order EntryTable declares its members. The filter columns leave
    // money unset, as these rows keep no open amount.
    return {m_kind.table,
            m_kind.dateColumn,
            m_kind.moneyColumn,
            {m_kind.dateColumn, m_kind.nameColumn, QStringLiteral("AName"), QStringLiteral("FName")},
            {
                {QStringLiteral("ID"), QStringLiteral("ID"), ListQuery::Kind::Integer, true},
                {QStringLiteral("BName"), QStringLiteral("账薄名称"), ListQuery::Kind::Text, true},
                {m_kind.dateColumn, QStringLiteral("日期")},
                {m_kind.nameColumn, m_kind.categoryTitle, ListQuery::Kind::Name},
                {m_kind.moneyColumn, QStringLiteral("金额"), ListQuery::Kind::Money},
                {QStringLiteral("AName"), QStringLiteral("账户名称"), ListQuery::Kind::Name},
                {QStringLiteral("FName"), QStringLiteral("家庭成员"), ListQuery::Kind::Name},
                {QStringLiteral("Remark"), QStringLiteral("备注")},
            }};
}

} // namespace orvalo
