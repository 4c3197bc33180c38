/*
 * Lists, totals, exports, edits and rebalances the UList rows of the current book. A LogFilter
 * yields an SQL tail and its parameters, which the queries put after the BName condition and the
 * book. Changes run in a Transaction. Except for the bulk delete of a book that does not sync,
 * they also open a SyncOpScope inside it, and finish that op before the commit so that the data
 * and its record go together.
 */
#include "reports/logic/FundFlowLog.h"

#include "core/AmountInput.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "reports/logic/ExportLayout.h"
#include "reports/logic/FundFlowLogOps.h"
#include "reports/logic/ListRows.h"
#include "sync/journal/LogOrder.h"
#include "sync/journal/SyncOpScope.h"

#include <QCborArray>

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UList");

// The sort items and the columns they order by.
const std::pair<const char *, const char *> SortColumns[] = {
    {"日期", "theDate"}, {"收支类别", "theType"}, {"账户名称", "AName"}, {"本次余额", "AMoney"}, {"家庭成员", "FName"},
};

// Adds with a range check; an overflow becomes a ValidationError. In recomputeRows() that leaves
// the loop before the commit.
Money sum(Money a, Money b)
{
    const auto result = Money::checkedAdd(a, b);
    if (!result)
        throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
    return *result;
}

} // namespace

// Each part starts with AND, so the result can follow an existing condition and is empty when
// nothing is set. The order of the placeholders is dates, account, member, remark, type;
// parameters() must give the values in that same order.
QString LogFilter::sql() const
{
    QString where;
    if (dates)
        where += QStringLiteral(" AND theDate >= ? AND theDate <= ?");
    if (account)
        where += QStringLiteral(" AND AName = ?");
    if (member)
        where += QStringLiteral(" AND FName = ?");
    if (remark) // instr keeps % and _ in the typed text literal
        where += QStringLiteral(" AND instr(lower(Remark), lower(?)) > 0");
    if (type)
        where += QStringLiteral(" AND theType = ?");
    return where;
}

QStringList LogFilter::parameters() const
{
    QStringList values;
    if (dates)
        values << dates->first << dates->second;
    // Keep this sequence in step with sql(): the values are bound by position, and a swap would
    // silently compare, say, a member with an account.
    for (const auto *value : {&account, &member, &remark, &type})
        if (*value)
            values << **value;
    return values;
}

// The rows come from the listed query and the totals from the filter, so both have to describe the
// same selection for the sums and rowCount to fit the rows.
ListExport FundFlowLog::workbook(const ListQuery &listed, const LogFilter &filter,
                                 const std::pair<QString, QString> &dateRange) const
{
    const Totals t = totals(filter);
    // These are the TfrmPage3 layout's columns in order, without the leading 序号.
    const QStringList columns = {QStringLiteral("theDate"), QStringLiteral("theType"), QStringLiteral("Remark"),
                                 QStringLiteral("theIn"),   QStringLiteral("theOut"),  QStringLiteral("AName"),
                                 QStringLiteral("AMoney"),  QStringLiteral("FName")};
    ListExport e = ExportLayout::of(QStringLiteral("TfrmPage3"))
                       .describe(m_dm.book(), dateRange, listRows(m_dm.db(), listed, columns),
                                 {plainOrEmpty(t.in), plainOrEmpty(t.out)});
    e.rowCount = t.count;
    return e;
}

const QStringList &FundFlowLog::sortItems()
{
    static const QStringList items = [] {
        QStringList texts;
        for (const auto &[text, column] : SortColumns)
            texts << QString::fromUtf8(text);
        return texts;
    }();
    return items;
}

ListQuery FundFlowLog::listQuery(const LogFilter &filter, bool sorted, const QString &sortItem) const
{
    using Kind = ListQuery::Kind;
    ListQuery q;
    q.table = Table;
    q.columns = {{QStringLiteral("theDate"), QStringLiteral("日期")},
                 // Types are category names mostly, so they sort as names.
                 {QStringLiteral("theType"), QStringLiteral("收支类别"), Kind::Name},
                 {QStringLiteral("Remark"), QStringLiteral("摘要")},
                 {QStringLiteral("theIn"), QStringLiteral("收入"), Kind::Money},
                 {QStringLiteral("theOut"), QStringLiteral("支出"), Kind::Money},
                 {QStringLiteral("AName"), QStringLiteral("账户名称"), Kind::Name},
                 {QStringLiteral("AMoney"), QStringLiteral("本次余额"), Kind::Money},
                 {QStringLiteral("FName"), QStringLiteral("家庭成员"), Kind::Name},
                 {QStringLiteral("theE"), QStringLiteral("事件")},
                 {QStringLiteral("ID"), QStringLiteral("ID"), Kind::Integer, true}};
    const sync::LogOrder order = sync::LogOrder::of(m_dm.db(), m_dm.book());
    // Parameters are bound for the book and the filter only, so order.where must not contain
    // placeholders.
    q.where = QStringLiteral("BName = ?") + filter.sql() + order.where;
    q.parameters = QStringList{m_dm.book()} + filter.parameters();
    // Every condition of a filter adds at least one parameter, so an empty list means the whole
    // book, whose count is kept ready. The lambda holds the database by reference and must not
    // outlive it.
    if (filter.parameters().isEmpty()) {
        Database &db = m_dm.db();
        q.count = [&db, book = m_dm.book()] { return int(Schema::bookTotals(db, book, Table).first); };
    }
    // The log's own order is the default. It also stays when sorting is off or the sort item is
    // not in SortColumns.
    q.orderBy = order.ascending;
    for (const auto &[text, column] : SortColumns)
        if (sorted && sortItem == QString::fromUtf8(text))
            q.orderBy = q.orderOn(QLatin1String(column), false);
    return q;
}

// Both paths give the same kind of result: when no row matches, the count is 0 and the sums stay
// unset, not zero. The first path leaves them unset itself, the second because SQL's sum over no
// rows is NULL.
FundFlowLog::Totals FundFlowLog::totals(const LogFilter &filter) const
{
    if (filter.parameters().isEmpty()) { // the whole log: its running totals, not a scan
        const auto [count, in] = Schema::bookTotals(m_dm.db(), m_dm.book(), Table);
        Totals t{count, std::nullopt, std::nullopt};
        if (count > 0) {
            t.in = Money::fromUnits(in);
            // The totals kept under the table's name carry the count and the sum of theIn; the sum
            // of theOut has a key of its own.
            t.out = Money::fromUnits(Schema::bookTotals(m_dm.db(), m_dm.book(), QStringLiteral("UList.theOut")).second);
        }
        return t;
    }
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT count(*), sum(theIn), sum(theOut) FROM UList WHERE BName = ?") + filter.sql());
    st.bindTexts(QStringList{m_dm.book()} + filter.parameters());
    Totals t;
    if (st.next()) {
        t.count = st.integer(0);
        if (!st.isNull(1))
            t.in = st.money(1);
        if (!st.isNull(2))
            t.out = st.money(2);
    }
    return t;
}

// The tail goes straight after the book condition, so it must begin with its own space and AND or
// ORDER BY. Its parameters are bound after the book.
QList<qint64> FundFlowLog::ids(const QString &tail, const QStringList &parameters) const
{
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT ID FROM UList WHERE BName = ?") + tail);
    st.bindTexts(QStringList{m_dm.book()} + parameters);
    QList<qint64> found;
    while (st.next())
        found << st.integer(0);
    return found;
}

void FundFlowLog::removeRow(qint64 id)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(FundFlowLogOps::Delete));
    op.edited(Table, id);
    // The reference has to be taken while the row still exists, before the DELETE.
    const QCborValue row = op.active() ? op.rowRef(Table, id) : QCborValue();
    m_dm.db().run(QStringLiteral("DELETE FROM UList WHERE ID = ? AND BName = ?"), id, m_dm.book());
    // Read directly after the DELETE, so that the count is that statement's. A row that is already
    // gone is no error: the op is left unfinished and the transaction still commits.
    const bool removed = m_dm.db().changes() > 0;
    m_dm.db().touch(Table);
    if (removed)
        op.finish([&] { return QCborMap{{QStringLiteral("row"), row}}; });
    tx.commit();
}

// Returns the number of rows removed. Without syncing one DELETE does the work; with it, the
// matching ids are collected first and handed to removeRows().
int FundFlowLog::removeAll(const LogFilter &filter)
{
    // A book that syncs deletes the rows one by one so that its op names each (never the filter).
    if (sync::SyncJournal::state(m_dm.db(), m_dm.book()))
        return removeRows(ids(filter.sql() + QStringLiteral(" ORDER BY ID"), filter.parameters()));
    Transaction tx(m_dm.db());
    Statement st = m_dm.db().prepare(QStringLiteral("DELETE FROM UList WHERE BName = ?") + filter.sql());
    st.bindTexts(QStringList{m_dm.book()} + filter.parameters());
    st.run();
    const int removed = int(m_dm.db().changes());
    m_dm.db().touch(Table);
    tx.commit();
    return removed;
}

// Removes the rows in one transaction and under one op that lists them all. The result is the
// number of ids passed in. An empty list finishes no op.
int FundFlowLog::removeRows(const QList<qint64> &ids)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(FundFlowLogOps::DeleteListed));
    QCborArray rows;
    Statement remove = db.prepare(QStringLiteral("DELETE FROM UList WHERE ID = ? AND BName = ?"));
    for (const qint64 id : ids) {
        // Marking and referencing come before the delete of the same row, as both need its id to
        // be present still.
        op.edited(Table, id);
        if (op.active())
            rows.append(op.rowRef(Table, id));
        remove.bindAll(id, m_dm.book());
        remove.run();
        remove.reset();
    }
    db.touch(Table);
    if (!ids.isEmpty())
        op.finish([&] { return QCborMap{{QStringLiteral("rows"), rows}}; });
    tx.commit();
    return int(ids.size());
}

// Replaces the user's fields of one row. AMoney is not among them, so a changed amount reaches the
// stored balances only through a recompute.
void FundFlowLog::edit(qint64 id, const LogEdit &e)
{
    // Both amounts are parsed before the transaction opens, so a text that is no number is refused
    // before anything is touched.
    const Money in = readAmount(e.in, QStringLiteral("in"), QStringLiteral("收入 必须是数字！请重新录入！"));
    const Money out = readAmount(e.out, QStringLiteral("out"), QStringLiteral("支出 必须是数字！请重新录入！"));
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(FundFlowLogOps::Modify));
    // An UPDATE that matches no row would pass without notice, so a vanished row is reported here.
    if (!m_dm.db().scalarInt(QStringLiteral("SELECT 1 FROM UList WHERE ID = ? AND BName = ?"), id, m_dm.book()))
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    op.edited(Table, id);
    m_dm.db().run(QStringLiteral("UPDATE UList SET theDate = ?, theType = ?, Remark = ?, theIn = ?, theOut = ?, "
                                 "AName = ?, FName = ? WHERE ID = ? AND BName = ?"),
                  e.date, e.type, e.remark, in, out, e.account, e.member, id, m_dm.book());
    m_dm.db().touch(Table);
    // The op records amounts as integer units, and the account and member as references built from
    // their names.
    op.finish([&] {
        return QCborMap{
            {QStringLiteral("row"), op.rowRef(Table, id)},
            {QStringLiteral("date"), e.date},
            {QStringLiteral("type"), e.type},
            {QStringLiteral("remark"), e.remark},
            {QStringLiteral("in"), in.units()},
            {QStringLiteral("out"), out.units()},
            {QStringLiteral("account"), op.nameRef(QStringLiteral("SAccount"), QStringLiteral("AName"), e.account)},
            {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), e.member)},
        };
    });
    tx.commit();
}

// The account is required because a running balance has meaning within one account only. If the
// filter already names a different account, no row matches and the result is 0.
int FundFlowLog::recompute(const LogFilter &filter, bool sorted, const QString &sortItem, const QString &account)
{
    if (account.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("account"), QStringLiteral("请选择 账户名称！"));
    // The listed rows in list order; only those of the chosen account take part.
    return recomputeRows(ids(filter.sql() + QStringLiteral(" AND AName = ?") + listQuery(filter, sorted, sortItem).orderBy,
                             filter.parameters() + QStringList{account}));
}

// Rebuilds AMoney as a running balance, so the order of the ids decides the result. From a balance
// of 0, rows with in 100, out 30 and neither store 100, 70 and 70. A missing row or an overflow
// throws before the commit.
int FundFlowLog::recomputeRows(const QList<qint64> &ids)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    // The balance after is the engine's figure, not the user's entry: the rows' versions stay.
    sync::SyncOpScope op(m_dm, QLatin1String(FundFlowLogOps::Recompute));
    Statement read = db.prepare(QStringLiteral("SELECT theIn, theOut FROM UList WHERE ID = ? AND BName = ?"));
    Statement update = db.prepare(QStringLiteral("UPDATE UList SET AMoney = ? WHERE ID = ?"));
    QCborArray rows;
    Money running;
    for (const qint64 id : ids) {
        read.bindAll(id, m_dm.book());
        if (!read.next())
            throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
        const Money in = read.money(0), out = read.money(1);
        // The amounts are copied out first; the statement must then be reset before the next id
        // can be bound.
        read.reset();
        // A row that moves nothing leaves the balance as it found it; its stored one may be stale.
        Money balance = running;
        if (!in.isZero())
            balance = sum(running, in);
        // Income is added before expense, and each step is range-checked by itself: in 50 and out
        // 20 on a balance of 70 go through 120 to 100.
        if (!out.isZero())
            balance = sum(running, -out);
        running = balance;
        // The id alone is enough here, since the read above has confirmed that the row belongs to
        // the book.
        update.bindAll(balance, id);
        update.run();
        update.reset();
        if (op.active())
            rows.append(op.rowRef(Table, id));
    }
    db.touch(Table);
    if (!ids.isEmpty())
        op.finish([&] { return QCborMap{{QStringLiteral("rows"), rows}}; });
    tx.commit();
    return int(ids.size());
}

} // namespace orvalo
