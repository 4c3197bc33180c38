/*
 * Books repayments, collections and investment returns against a row's open amount, and takes them
 * back when a record is deleted. Such a change opens a transaction and a sync op, checks the
 * stored row, then writes the record, the row's money columns, the account balance and the log
 * before the commit. Table and column names come from m_kind, whose sign decides which way the
 * money of a debt or credit flows. Investments take their own path, where a profit or loss also
 * becomes an income or expense entry. Deleting posts the opposite amounts instead of rewriting
 * what was booked before.
 */
#include "debts/logic/OpenAmountRecords.h"

#include "core/AmountInput.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmountOps.h"
#include "debts/logic/OpenAmounts.h"
#include "debts/logic/RecordChecks.h"
#include "entries/logic/Postings.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString Added = QStringLiteral("新增");
const QString Deleted = QStringLiteral("删除");
const QString PrincipalBack = QStringLiteral("收回本金");
const QString Profit = QStringLiteral("收益");

} // namespace

// Refers to the row in m_kind.table, not to a record; remove() needs the record's own reference
// and so asks rowRef itself.
QCborValue OpenAmountRecords::parentRef(sync::SyncOpScope &op, qint64 id)
{
    return op.active() ? op.rowRef(m_kind.table, id) : QCborValue();
}

// Reads through OpenAmounts with the same kind, so a row that is gone is refused there, before the
// zero test here. The fresh row is handed back so that callers check against the stored amount.
OpenAmounts::Row OpenAmountRecords::requireOpen(qint64 id)
{
    // A settled row takes no record: the windows do not offer one, scripts are told.
    const OpenAmounts::Row row = OpenAmounts(m_dm, m_kind).requireRow(id);
    if (row.amount.isZero())
        throw ValidationError(QStringLiteral("row"), m_kind.settled);
    return row;
}

// Lowers the open amount and raises RMoney by the same amount, so their sum stays as it was. With
// 100 open and 0 repaid, a record of 30 leaves 70 and 30; a further 70 settles the row, and the
// next call is refused by requireOpen().
qint64 OpenAmountRecords::repay(qint64 id, const RecordInput &raw)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    // Declared after tx, so when a check below throws, op is destroyed first, while the
    // transaction object still exists.
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::Repay));
    const Money open = requireOpen(id).amount;
    const QString label = m_kind.recordWord + QStringLiteral("金额");
    // This working copy goes through requireKnownNames(), and everything written below reads its
    // fields, not those of raw.
    RecordInput input = raw;
    // Blank text is caught first, so that it gets the message for a missing amount and never
    // reaches readAmount().
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("amount"), label + QStringLiteral(" 不能为空！"));
    const Money amount = readAmount(input.amount, QStringLiteral("amount"), label + QStringLiteral(" 必须是数字！"));
    // An amount equal to the open amount passes and settles the row: 70 against 70 open leaves 0.
    if (amount > open)
        throw ValidationError(QStringLiteral("amount"), label + QStringLiteral(" 不能大于") + m_kind.amountTitle + QStringLiteral("！"));
    if (amount <= Money())
        throw ValidationError(QStringLiteral("amount"), label + QStringLiteral(" 不能小于或等于零！"));
    RecordChecks::requireKnownNames(m_dm, input, m_kind.recordNoAccount, QStringLiteral("请选择 家庭成员！"));
    TextLimits::requireAtMost(input.remark, TextLimits::ShortRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    const QCborValue row = parentRef(op, id);

    db.run(QStringLiteral("INSERT INTO %1 (%2, RDate, RMoney, AName, FName, Remark, BName) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(m_kind.recordTable, m_kind.keyColumn),
           id, input.date, amount, input.account, input.member, input.remark, m_dm.book());
    db.touch(m_kind.recordTable);
    // Read before the balance and log calls, which may insert rows of their own; the log row needs
    // this id to point at the record.
    const qint64 recordId = db.lastInsertId();
    db.run(QStringLiteral("UPDATE %1 SET %2 = %2 - ?, RMoney = RMoney + ? WHERE ID = ? AND BName = ?")
               .arg(m_kind.table, m_kind.moneyColumn),
           amount, amount, id, m_dm.book());
    db.touch(m_kind.table);
    // A repaid debt sends money out of the account; a collected credit brings it in.
    const bool in = m_kind.sign < 0;
    if (in)
        m_dm.AccountUp(amount, input.account);
    else
        m_dm.AccountDown(amount, input.account);
    // One of the two money fields is filled, on the side the balance moved: collecting 30 logs 30
    // and 0, repaying 30 logs 0 and 30.
    m_dm.List_Add({input.date, m_kind.recordWord, input.remark, in ? amount : Money(), in ? Money() : amount,
                   input.account, input.member, m_kind.recordTable, recordId, Added});
    // Comes before the commit, so whatever the op writes to the database belongs to the same
    // transaction as the money.
    op.finish([&] { return OpenAmountOps::recordArgs(op, m_kind, row, input, amount); });
    tx.commit();
    return recordId;
}

// Principal lowers TMoney while profit goes into RMoney, so the two columns change by different
// amounts, unlike in repay(). With 1000 invested, a return of 400 with a loss of 50 leaves TMoney
// at 600, RMoney lower by 50 and the account 350 higher.
qint64 OpenAmountRecords::giveReturn(qint64 id, const ReturnInput &raw)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::Return));
    // The row's name is kept because it becomes the category of the income or expense entry booked
    // at the end.
    const QString category = requireOpen(id).name;
    if (raw.principal.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("principal"), QStringLiteral("收回本金 不能为空！"));
    const Money principal =
        readAmount(raw.principal, QStringLiteral("principal"), QStringLiteral("收回本金 必须是数字！"));
    // Zero passes, so a return may consist of profit alone; the loop below then skips the
    // principal. Profit gets no such lower bound, as a negative value is a loss.
    if (principal < Money())
        throw ValidationError(QStringLiteral("principal"), QStringLiteral("收回本金 不能小于零！"));
    const Money profit = readAmount(raw.profit, QStringLiteral("profit"), QStringLiteral("收益金额 必须是数字！"));
    // The return is recast as a RecordInput so that the name check of repay() can be used; its
    // amount field holds the principal text, and the profit travels separately.
    RecordInput input{raw.date, raw.principal, raw.account, raw.member, raw.remark};
    RecordChecks::requireKnownNames(m_dm, input, m_kind.recordNoAccount, QStringLiteral("请选择 家庭成员！"));
    TextLimits::requireAtMost(input.remark, TextLimits::ShortRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    const QCborValue row = parentRef(op, id);

    // The tables are named outright here instead of through m_kind, so this method fits the
    // investment kind alone.
    db.run(QStringLiteral("INSERT INTO TTableR (TID, RDate, RMoney, SMoney, AName, FName, Remark, BName) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           id, input.date, principal, profit, input.account, input.member, input.remark, m_dm.book());
    db.touch(QStringLiteral("TTableR"));
    const qint64 returnId = db.lastInsertId();
    db.run(QStringLiteral("UPDATE TTable SET TMoney = TMoney - ?, RMoney = RMoney + ? WHERE ID = ? AND BName = ?"),
           principal, profit, id, m_dm.book());
    db.touch(QStringLiteral("TTable"));
    // Principal and profit are moved and logged apart, both pointing at the same return. For 400
    // and -50 the log gets 400 and then -50 as incoming amounts.
    for (const auto &[amount, type] : {std::pair{principal, PrincipalBack}, std::pair{profit, Profit}}) {
        // A part of zero leaves neither a balance move nor a log row.
        if (amount.isZero())
            continue;
        m_dm.AccountUp(amount, input.account); // a loss lowers the balance
        m_dm.List_Add({input.date, type, input.remark, amount, Money(), input.account, input.member,
                       QStringLiteral("TTableR"), returnId, Added});
    }
    // The profit or loss shows in the income and expense figures; its money moved above.
    if (!profit.isZero())
        bookProfitEntry(input.date, category, profit, input.account, input.member,
                        profit > Money() ? ReturnEntry::Profit : ReturnEntry::Loss, profit > Money());
    op.finish([&] { return OpenAmountOps::returnArgs(op, m_kind, row, input, principal, profit); });
    tx.commit();
    return returnId;
}

// Writes the entry and moves no balance; callers move the money themselves. The table is picked by
// asIncome, not by the sign of profit, because remove() books the undoing of a loss as income.
void OpenAmountRecords::bookProfitEntry(const QString &date, const QString &category, Money profit,
                                        const QString &account, const QString &member, const QString &remark,
                                        bool asIncome)
{
    // Entries hold the size of the amount: a loss of 50 goes into OutTable as 50, not -50.
    const Money amount = profit < Money() ? -profit : profit;
    const QString sql = asIncome
        ? QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) VALUES (?, ?, ?, ?, ?, ?, ?)")
        : QStringLiteral("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) VALUES (?, ?, ?, ?, ?, ?, ?)");
    m_dm.db().run(sql, m_dm.book(), date, category, amount, account, member, remark);
    m_dm.db().touch(asIncome ? QStringLiteral("InTable") : QStringLiteral("OutTable"));
}

// Does not ask requireOpen(), so a record on a settled row can be deleted too: if a repayment of
// 70 brought the row to 0, removing it opens 70 again.
void OpenAmountRecords::remove(qint64 recordId)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::DeleteRecord));
    const auto found = record(recordId);
    if (!found)
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    const Record r = *found;
    op.edited(m_kind.recordTable, recordId);
    // Taken while the record is still stored, since the DELETE comes before op.finish() uses it.
    const QCborValue row = op.active() ? op.rowRef(m_kind.recordTable, recordId) : QCborValue();
    const QString today = m_dm.values().TodayText;
    // The account may have been deleted since; the money moved back must not be lost.
    m_dm.NewAccount(r.account, r.member);
    if (m_kind.id == OpenAmountKind::Investment) {
        const QString category = OpenAmounts(m_dm, m_kind).requireRow(r.parent).name;
        // The mirror of giveReturn(): for principal 400 and profit -50, TMoney rises by 400 and
        // RMoney by 50.
        db.run(QStringLiteral("UPDATE TTable SET TMoney = TMoney + ?, RMoney = RMoney - ? WHERE ID = ? AND BName = ?"),
               r.amount, r.profit, r.parent, m_dm.book());
        db.touch(QStringLiteral("TTable"));
        // The earlier entry stays and an opposite one is added under today's date: a profit of 50
        // gets an expense of 50, a loss of 50 an income of 50, so the two cancel out.
        if (!r.profit.isZero())
            bookProfitEntry(today, category, r.profit, r.account, r.member, ReturnEntry::Deleted,
                            r.profit < Money());
        // Each move is logged, so the balance keeps equal to what the log says.
        for (const auto &[amount, type] : {std::pair{r.amount, PrincipalBack}, std::pair{r.profit, Profit}}) {
            // The stored sign is kept in the move: for 400 and -50 the account goes down by 400
            // and then by -50, which is 350 in all.
            if (amount.isZero())
                continue;
            m_dm.AccountDown(amount, r.account);
            m_dm.List_Add({today, type, ReturnEntry::Deleted, Money(), amount, r.account, r.member,
                           QStringLiteral("TTableR"), r.id, Deleted});
        }
    } else {
        // Shifts the amount from RMoney back to the open amount: 70 open and 30 repaid return to
        // 100 and 0.
        db.run(QStringLiteral("UPDATE %1 SET %2 = %2 + ?, RMoney = RMoney - ? WHERE ID = ? AND BName = ?")
                   .arg(m_kind.table, m_kind.moneyColumn),
               r.amount, r.amount, r.parent, m_dm.book());
        db.touch(m_kind.table);
        // A deleted repayment comes back into its account; a deleted collection goes out again.
        const bool in = m_kind.sign > 0;
        if (in)
            m_dm.AccountUp(r.amount, r.account);
        else
            m_dm.AccountDown(r.amount, r.account);
        m_dm.List_Add({today, m_kind.recordWord, m_kind.recordWord + QStringLiteral(" 删除"), in ? r.amount : Money(),
                       in ? Money() : r.amount, r.account, r.member, m_kind.recordTable, r.id, Deleted});
    }
    // The log rows written above keep r.id, although the record itself is gone from here on.
    db.run(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND BName = ?").arg(m_kind.recordTable), recordId, m_dm.book());
    db.touch(m_kind.recordTable);
    op.finish([&] { return OpenAmountOps::rowOf(m_kind, row); });
    tx.commit();
}

// RMoney is left alone, so the collected total stays true: 30 collected and 70 open become 30
// collected and 0 open. No log row is written, and a row already at zero passes, since the test is
// only that it exists.
void OpenAmountRecords::writeOff(qint64 id)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(OpenAmountOps::WriteOff));
    OpenAmounts(m_dm, m_kind).requireRow(id);
    // Giving up the open amount is the user's change of the row itself.
    op.edited(m_kind.table, id);
    const QCborValue row = parentRef(op, id);
    db.run(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE ID = ? AND BName = ?").arg(m_kind.table, m_kind.moneyColumn), id,
           m_dm.book());
    db.touch(m_kind.table);
    op.finish([&] { return OpenAmountOps::rowOf(m_kind, row); });
    tx.commit();
}

std::optional<OpenAmountRecords::Record> OpenAmountRecords::record(qint64 recordId)
{
    const bool returns = m_kind.id == OpenAmountKind::Investment;
    // Kinds without a profit select the literal 0 in its place, so the column numbers below hold
    // for both forms. They follow the field order of Record, which has to change together with
    // this list.
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT ID, %2, RDate, RMoney, %3, AName, FName, Remark FROM %1 WHERE BName = ? AND ID = ?")
            .arg(m_kind.recordTable, m_kind.keyColumn, returns ? QStringLiteral("SMoney") : QStringLiteral("0")));
    st.bindAll(m_dm.book(), recordId);
    if (!st.next())
        return std::nullopt;
    return Record{st.integer(0), st.integer(1), st.text(2), st.money(3), st.money(4), st.text(5), st.text(6), st.text(7)};
}

// An id without records gives an empty list. Records of the same date are ordered by ID, the
// higher one first, so their order is stable.
QList<OpenAmountRecords::Record> OpenAmountRecords::records(qint64 id)
{
    const bool returns = m_kind.id == OpenAmountKind::Investment;
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT ID, %2, RDate, RMoney, %3, AName, FName, Remark FROM %1 WHERE BName = ? AND %2 = ? "
                       "ORDER BY RDate DESC, ID DESC")
            .arg(m_kind.recordTable, m_kind.keyColumn, returns ? QStringLiteral("SMoney") : QStringLiteral("0")));
    st.bindAll(m_dm.book(), id);
    QList<Record> result;
    while (st.next())
        result << Record{st.integer(0), st.integer(1), st.text(2), st.money(3),
                         st.money(4),   st.text(5),    st.text(6), st.text(7)};
    return result;
}

// Describes for a list view what records() loads: same table, filter and order. The two need to
// change together to keep showing the same records.
ListQuery OpenAmountRecords::recordsQuery(qint64 id) const
{
    using Kind = ListQuery::Kind;
    const bool returns = m_kind.id == OpenAmountKind::Investment;
    ListQuery q;
    q.table = m_kind.recordTable;
    q.columns = {{QStringLiteral("RDate"), returns ? QStringLiteral("收益日期") : QStringLiteral("日期")},
                 {QStringLiteral("RMoney"), returns ? PrincipalBack : m_kind.recordWord + QStringLiteral("金额"),
                  Kind::Money}};
    // Added between the principal and the account column for investments alone, the kind whose
    // record table is read with SMoney.
    if (returns)
        q.columns.append({QStringLiteral("SMoney"), QStringLiteral("收益金额"), Kind::Money});
    q.columns += QList<ListQuery::Column>{{QStringLiteral("AName"), QStringLiteral("账户名称"), Kind::Name},
                                          {QStringLiteral("FName"), QStringLiteral("家庭成员"), Kind::Name},
                                          {QStringLiteral("Remark"), QStringLiteral("备注")},
                                          {QStringLiteral("ID"), QStringLiteral("ID"), Kind::Integer, true}};
    q.where = QStringLiteral("BName = ? AND %1 = ?").arg(m_kind.keyColumn);
    // Bound in the order of the question marks in where: the book first, then the id as text.
    q.parameters = {m_dm.book(), QString::number(id)};
    q.orderBy = QStringLiteral(" ORDER BY RDate DESC, ID DESC");
    return q;
}

} // namespace orvalo
