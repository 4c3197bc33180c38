/*
 * Keeps debts, credits and investments with one set of code, where m_kind supplies the tables,
 * columns, messages and the direction of the money. New input passes check() and createNames() on
 * its way to post(), which moves the balance, inserts the row and logs it. Editing and deleting
 * first reverse the stored open amount through the same move() and log() pair, then change the
 * row. Raising or lowering an amount stores a signed change row beside the new total. These steps
 * share the caller's transaction, so a failure on the way leaves no half-booked row.
 */
#include "debts/logic/OpenAmounts.h"

#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmountOps.h"
#include "debts/logic/RecordChecks.h"
#include "entries/logic/PostingInput.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

// Works on its own copy of the input: names are trimmed and passed through spelling() first, so
// the checks see what will be stored. The amount text stays in input, and the parsed Money beside
// it is what callers book.
OpenAmounts::Checked OpenAmounts::check(OpenAmountInput input, bool modifying)
{
    input.name = m_dm.spelling(m_kind.nameTable, m_kind.nameTableColumn, input.name.trimmed());
    input.account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), input.account.trimmed());
    input.member = m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member.trimmed());
    TextLimits::requireName(input.name, QStringLiteral("name"), m_kind.emptyName, m_kind.nameTitle);
    // The flag modifying picks the wording of this message and changes nothing else in the check.
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("amount"), modifying ? m_kind.emptyAmountModify : m_kind.emptyAmountNew);
    const Money amount = requireAmount(input.amount);
    requireAccountAndMember(input.account, input.member);
    TextLimits::requireAtMost(input.remark, TextLimits::LongRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    return {input, amount};
}

// One of the two ifs runs for a given kind, so the row's name is saved once; kinds differ in
// whether that happens before or after the member and the account.
void OpenAmounts::createNames(const OpenAmountInput &input)
{
    if (m_kind.id == OpenAmountKind::Investment)
        m_dm.mySaveNew(m_kind.nameTable, m_kind.nameTableColumn, input.name);
    m_dm.NewFamily(input.member);
    // Comes after NewFamily() because the account is created with that member.
    m_dm.NewAccount(input.account, input.member);
    if (m_kind.id != OpenAmountKind::Investment)
        m_dm.mySaveNew(m_kind.nameTable, m_kind.nameTableColumn, input.name);
}

// A debt's money arrives in its account; a credit's or an investment's leaves it.
void OpenAmounts::move(const QString &account, Money amount, bool reversing)
{
    // The inequality flips the direction when reversing: a debt of 100 goes up on saving and down
    // on reversal, a credit of 100 goes down and then up.
    if ((m_kind.sign > 0) != reversing)
        m_dm.AccountUp(amount, account);
    else
        m_dm.AccountDown(amount, account);
}

// Uses the same test as move(), so the log shows the direction the balance took. A change to one
// test has to be made in the other, or log and balance drift apart.
void OpenAmounts::log(const Row &row, const QString &event, bool reversing)
{
    const bool in = (m_kind.sign > 0) != reversing;
    m_dm.List_Add({row.date, m_kind.rowLogType(row.name), row.remark, in ? row.amount : Money(),
                   in ? Money() : row.amount, row.account, row.member, m_kind.table, row.id, event});
}

// The order matters: check() refuses before anything is created, the names are created before
// their use counts rise, and post() then writes the row from the checked values.
qint64 OpenAmounts::save(const OpenAmountInput &raw)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::Save));
    const Checked c = check(raw, false);
    createNames(c.input);
    // Saving an investment raises the use counts of its name and account; for debts and credits
    // this step leaves the counts alone.
    if (m_kind.id == OpenAmountKind::Investment) {
        m_dm.myCountUp(m_kind.nameTable, m_kind.nameTableColumn, c.input.name);
        m_dm.myCountUp(QStringLiteral("SAccount"), QStringLiteral("AName"), c.input.account);
    }
    const qint64 id = post(c.input.date, c.input.name, c.amount, c.input.account, c.input.member, c.input.remark);
    op.finish([&] { return OpenAmountOps::rowArgs(op, m_kind, c.input, c.amount); });
    // Outside a bulk run post() has already committed its inner transaction; this outer commit is
    // what completes the save.
    tx.commit();
    return id;
}

qint64 OpenAmounts::post(const QString &date, const QString &name, Money amount, const QString &account,
                         const QString &member, const QString &remark, const QString &event)
{
    Database &db = m_dm.db();
    // A bulk run is one transaction whose failure takes everything back: no savepoint per row.
    std::optional<Transaction> tx;
    if (!m_dm.bulk())
        tx.emplace(db);
    // The money moves before the row is inserted; if the insert throws, the balance change is
    // taken back with the transaction.
    move(account, amount, false);
    db.run(QStringLiteral("INSERT INTO %1 (BName, %2, %3, %4, RMoney, AName, FName, Remark) "
                          "VALUES (?, ?, ?, ?, 0, ?, ?, ?)")
               .arg(m_kind.table, m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
           m_dm.book(), date, name, amount, account, member, remark);
    db.touch(m_kind.table);
    // Read before log() runs, since that adds a log row and this id has to be the new row's.
    const qint64 id = db.lastInsertId();
    // The logged Row is built from the arguments in field order, without reading the table again;
    // its empty recordTotal matches the 0 inserted into RMoney.
    log({id, date, name, amount, Money(), account, member, remark}, event, false);
    // In a bulk run tx is empty, and the commit is left to the caller.
    if (tx)
        tx->commit();
    return id;
}

// Opens no transaction itself: createNames() runs directly in the caller's, and post() adds one
// only outside a bulk run. Without an outer transaction, a failing post() would leave the new
// names behind.
qint64 OpenAmounts::importRow(const OpenAmountInput &raw)
{
    const Checked c = check(raw, false);
    createNames(c.input);
    return post(c.input.date, c.input.name, c.amount, c.input.account, c.input.member, c.input.remark,
                QStringLiteral("导入"));
}

// Takes back the whole stored open amount and posts the new one. A debt of 100 with 30 repaid has
// 70 open; setting it to 90 moves 70 out and 90 in, a net 20. RMoney is not in the UPDATE, so the
// 30 repaid remain.
void OpenAmounts::modify(qint64 id, const OpenAmountInput &raw)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::Modify));
    const Checked c = check(raw, true);
    // Read before the UPDATE, because the reversal needs the account, amount and date as they
    // were.
    const Row old = requireRow(id);
    op.edited(m_kind.table, id);
    const QCborValue row = op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
    createNames(c.input);
    // The old account may have been deleted since; the reversal must not be lost.
    m_dm.NewAccount(old.account, old.member);
    move(old.account, old.amount, true);
    log(old, QStringLiteral("恢复"), true);
    // The new account gets its own move, so changing the account and changing the amount need no
    // separate cases; when the account is the same, the two moves net out.
    move(c.input.account, c.amount, false);
    db.run(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, AName = ?, FName = ?, Remark = ? "
                          "WHERE ID = ? AND BName = ?")
               .arg(m_kind.table, m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
           c.input.date, c.input.name, c.amount, c.input.account, c.input.member, c.input.remark, id, m_dm.book());
    db.touch(m_kind.table);
    // Read again after the UPDATE, so this log row shows what is now stored, while the reversal
    // above carries the old values and date.
    log(requireRow(id), QStringLiteral("修改"), false);
    op.finish([&] {
        // The same arguments as in save(), with the reference added to say which row they apply
        // to.
        QCborMap args = OpenAmountOps::rowArgs(op, m_kind, c.input, c.amount);
        args.insert(QStringLiteral("row"), row);
        return args;
    });
    tx.commit();
}

void OpenAmounts::remove(qint64 id)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::Delete));
    const QCborValue row = removeOne(op, id);
    op.finish([&] { return OpenAmountOps::rowOf(m_kind, row); });
    tx.commit();
}

// Neither commits nor finishes the op, so remove() can use it for one row and removeRows() for
// many under a single op.
QCborValue OpenAmounts::removeOne(sync::SyncOpScope &op, qint64 id)
{
    Database &db = m_dm.db();
    // Stands ahead of the writes, so a refused row has had nothing changed.
    requireRemovable(id);
    const Row old = requireRow(id);
    op.edited(m_kind.table, id);
    // Taken while the row still exists and returned, because the caller hands it to the op after
    // the DELETE.
    const QCborValue row = op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
    // As in modify(), the stored account may be gone by now, and the reversal needs one to land
    // in.
    m_dm.NewAccount(old.account, old.member);
    // Reverses the amount stored now, not the first one: a debt saved at 100 and later edited to
    // 150 takes 150 out.
    move(old.account, old.amount, true);
    log(old, QStringLiteral("删除"), true);
    db.run(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND BName = ?").arg(m_kind.table), id, m_dm.book());
    db.touch(m_kind.table);
    return row;
}

// requireRow() comes first, so a missing row is reported as gone and is not mistaken for one
// without records.
void OpenAmounts::requireRemovable(qint64 id)
{
    requireRow(id);
    if (RecordChecks::recordCount(m_dm, m_kind, id) > 0)
        throw ValidationError(QStringLiteral("row"), m_kind.deleteBlocked);
}

// The ids are collected before removeRows() opens its transaction; each row is read and checked
// again there.
int OpenAmounts::removeAll(const EntryFilter &filter)
{
    return removeRows(listing().listedIds(m_dm, filter));
}

// An id given twice refuses the whole call, because the second removeOne() no longer finds the
// row.
int OpenAmounts::removeRows(const QList<qint64> &ids)
{
    // Leaves before an op without rows is opened.
    if (ids.isEmpty())
        return 0;
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::DeleteListed));
    QCborArray rows;
    for (const qint64 id : ids)
        rows << removeOne(op, id);
    op.finish([&] { return OpenAmountOps::rowsOf(m_kind, rows); });
    tx.commit();
    // Reached only when no row was refused, so the number of ids is the number of rows deleted.
    return int(ids.size());
}

qint64 OpenAmounts::increase(qint64 id, const RecordInput &input)
{
    return change(id, input, true);
}

qint64 OpenAmounts::decrease(qint64 id, const RecordInput &input)
{
    return change(id, input, false);
}

// The signed amount goes into the change row and the open amount, the plain one into the balance
// and the log. Lowering a credit of 100 by 20 stores -20, leaves 80 open and puts 20 into the
// account. RMoney is untouched, since a change is not a repayment.
qint64 OpenAmounts::change(qint64 id, const RecordInput &raw, bool raise)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(raise ? OpenAmountOps::Increase : OpenAmountOps::Decrease));
    RecordInput input = RecordChecks::changeInput(m_dm, raw);
    // An investment's decrease keeps its remark without surrounding blanks.
    if (m_kind.id == OpenAmountKind::Investment && !raise)
        input.remark = input.remark.trimmed();
    const Money amount = RecordChecks::changeAmount(input.amount);
    // Existence is enough here: a row whose open amount is zero can be raised again, while
    // OpenAmountRecords::repay() refuses it.
    requireRow(id);
    const QCborValue row = op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
    const Money signedAmount = raise ? amount : -amount;
    db.run(QStringLiteral("INSERT INTO %1 (%2, theDate, theMoney, AName, FName, Remark, BName) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(m_kind.changeTable, m_kind.keyColumn),
           id, input.date, signedAmount, input.account, input.member, input.remark, m_dm.book());
    db.touch(m_kind.changeTable);
    // The log row points at the change row, not at the debt, credit or investment it belongs to.
    const qint64 changeId = db.lastInsertId();
    db.run(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE ID = ? AND BName = ?").arg(m_kind.table, m_kind.moneyColumn),
           signedAmount, id, m_dm.book());
    db.touch(m_kind.table);
    // Raising a debt brings money in; raising a credit or an investment sends more out.
    const bool in = (m_kind.sign > 0) == raise;
    if (in)
        m_dm.AccountUp(amount, input.account);
    else
        m_dm.AccountDown(amount, input.account);
    // The direction shows in which of the two money fields is filled: an investment raised by 200
    // logs 0 and 200, one lowered by 200 logs 200 and 0.
    m_dm.List_Add({input.date, raise ? m_kind.increaseType : m_kind.decreaseType, input.remark, in ? amount : Money(),
                   in ? Money() : amount, input.account, input.member, m_kind.changeTable, changeId,
                   QStringLiteral("新增")});
    op.finish([&] { return OpenAmountOps::recordArgs(op, m_kind, row, input, amount); });
    tx.commit();
    return changeId;
}

// Turns the empty result of row() into a refusal, so callers can use the Row without testing it.
OpenAmounts::Row OpenAmounts::requireRow(qint64 id)
{
    const auto found = row(id);
    if (!found)
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    return *found;
}

// The where text is a suffix, not a full condition: it starts with a blank and may be a further
// AND, as in row(), or just an ORDER BY, as in rows().
QList<OpenAmounts::Row> OpenAmounts::select(const QString &where, const QStringList &parameters)
{
    Statement st = listing().select(m_dm,
                                    QStringLiteral("ID, %1, %2, %3, RMoney, AName, FName, Remark")
                                        .arg(m_kind.dateColumn, m_kind.nameColumn, m_kind.moneyColumn),
                                    where, parameters);
    QList<Row> result;
    // The column numbers follow the select list above and the values follow the field order of
    // Row; all three have to change together.
    while (st.next())
        result << Row{st.integer(0), st.text(1), st.text(2), st.money(3), st.money(4),
                      st.text(5),    st.text(6), st.text(7)};
    return result;
}

std::optional<OpenAmounts::Row> OpenAmounts::row(qint64 id)
{
    // The id is passed as text because select() takes its parameters as a QStringList.
    const QList<Row> found = select(QStringLiteral(" AND ID = ?"), {QString::number(id)});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

QList<OpenAmounts::Row> OpenAmounts::rows()
{
    return select(QStringLiteral(" ORDER BY ID"), {});
}

// Amounts keep their stored sign: an increase of 50 reads as 50, a decrease of 20 as -20. A row
// without changes gives an empty list.
QList<OpenAmounts::Change> OpenAmounts::changes(qint64 id)
{
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT ID, theDate, theMoney, AName, FName, Remark FROM %1 WHERE BName = ? AND %2 = ? "
                       "ORDER BY theDate DESC, ID DESC")
            .arg(m_kind.changeTable, m_kind.keyColumn));
    st.bindAll(m_dm.book(), id);
    QList<Change> result;
    while (st.next())
        result << Change{st.integer(0), st.text(1), st.money(2), st.text(3), st.text(4), st.text(5)};
    return result;
}

// Built from m_kind on each call. select() and removeAll() go through this table as well, so a
// change here affects reading and bulk deletion, not just what the window shows.
EntryTable OpenAmounts::listing() const
{
    using Kind = ListQuery::Kind;
    return {m_kind.table,
            m_kind.dateColumn,
            m_kind.moneyColumn,
            {m_kind.dateColumn, m_kind.nameColumn, QStringLiteral("AName"), QStringLiteral("FName"), m_kind.moneyColumn},
            {
                {QStringLiteral("BName"), QStringLiteral("账薄名称"), Kind::Text, true},
                {m_kind.dateColumn, QStringLiteral("日期")},
                {m_kind.nameColumn, m_kind.nameTitle, Kind::Name},
                {m_kind.moneyColumn, m_kind.amountTitle, Kind::Money},
                {QStringLiteral("AName"), QStringLiteral("账户名称"), Kind::Name},
                {QStringLiteral("FName"), QStringLiteral("家庭成员"), Kind::Name},
                {QStringLiteral("RMoney"), m_kind.recordTotalTitle, Kind::Money},
                {QStringLiteral("Remark"), QStringLiteral("备注")},
                {QStringLiteral("ID"), QStringLiteral("ID"), Kind::Integer, true},
            }};
}

// Uses the table, filter and order of changes(), with titles for display; the two have to stay in
// step to show the same changes.
ListQuery OpenAmounts::changesQuery(qint64 id) const
{
    using Kind = ListQuery::Kind;
    ListQuery q;
    q.table = m_kind.changeTable;
    q.columns = {{QStringLiteral("theDate"), QStringLiteral("日期")},
                 {QStringLiteral("theMoney"), QStringLiteral("增减金额"), Kind::Money},
                 {QStringLiteral("AName"), QStringLiteral("账户名称"), Kind::Name},
                 {QStringLiteral("FName"), QStringLiteral("家庭成员"), Kind::Name},
                 {QStringLiteral("Remark"), QStringLiteral("备注")},
                 {QStringLiteral("ID"), QStringLiteral("ID"), Kind::Integer, true}};
    q.where = QStringLiteral("BName = ? AND %1 = ?").arg(m_kind.keyColumn);
    // Follows the order of the question marks in where: the book, then the id.
    q.parameters = {m_dm.book(), QString::number(id)};
    q.orderBy = QStringLiteral(" ORDER BY theDate DESC, ID DESC");
    return q;
}

} // namespace orvalo
