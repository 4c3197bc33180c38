#include "reports/logic/FundFlowLog.h"

#include "core/AmountInput.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "reports/logic/ExportLayout.h"
#include "reports/logic/ListRows.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UList");

// The sort items and the columns they order by.
const std::pair<const char *, const char *> SortColumns[] = {
    {"日期", "theDate"}, {"收支类别", "theType"}, {"账户名称", "AName"}, {"本次余额", "AMoney"}, {"家庭成员", "FName"},
};

Money sum(Money a, Money b)
{
    const auto result = Money::checkedAdd(a, b);
    if (!result)
        throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
    return *result;
}

} // namespace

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
    for (const auto *value : {&account, &member, &remark, &type})
        if (*value)
            values << **value;
    return values;
}

ListExport FundFlowLog::workbook(const ListQuery &listed, const LogFilter &filter,
                                 const std::pair<QString, QString> &dateRange) const
{
    const Totals t = totals(filter);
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
    q.where = QStringLiteral("BName = ?") + filter.sql();
    q.parameters = QStringList{m_dm.book()} + filter.parameters();
    if (filter.parameters().isEmpty()) {
        Database &db = m_dm.db();
        q.count = [&db, book = m_dm.book()] { return int(Schema::bookTotals(db, book, Table).first); };
    }
    q.orderBy = QStringLiteral(" ORDER BY ID");
    for (const auto &[text, column] : SortColumns)
        if (sorted && sortItem == QString::fromUtf8(text))
            q.orderBy = q.orderOn(QLatin1String(column), false);
    return q;
}

FundFlowLog::Totals FundFlowLog::totals(const LogFilter &filter) const
{
    if (filter.parameters().isEmpty()) { // the whole log: its running totals, not a scan
        const auto [count, in] = Schema::bookTotals(m_dm.db(), m_dm.book(), Table);
        Totals t{count, std::nullopt, std::nullopt};
        if (count > 0) {
            t.in = Money::fromUnits(in);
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

void FundFlowLog::removeRow(qint64 id)
{
    Transaction tx(m_dm.db());
    m_dm.db().run(QStringLiteral("DELETE FROM UList WHERE ID = ? AND BName = ?"), id, m_dm.book());
    m_dm.db().touch(Table);
    tx.commit();
}

int FundFlowLog::removeAll(const LogFilter &filter)
{
    Transaction tx(m_dm.db());
    Statement st = m_dm.db().prepare(QStringLiteral("DELETE FROM UList WHERE BName = ?") + filter.sql());
    st.bindTexts(QStringList{m_dm.book()} + filter.parameters());
    st.run();
    const int removed = int(m_dm.db().changes());
    m_dm.db().touch(Table);
    tx.commit();
    return removed;
}

void FundFlowLog::edit(qint64 id, const LogEdit &e)
{
    const Money in = readAmount(e.in, QStringLiteral("in"), QStringLiteral("收入 必须是数字！请重新录入！"));
    const Money out = readAmount(e.out, QStringLiteral("out"), QStringLiteral("支出 必须是数字！请重新录入！"));
    Transaction tx(m_dm.db());
    if (!m_dm.db().scalarInt(QStringLiteral("SELECT 1 FROM UList WHERE ID = ? AND BName = ?"), id, m_dm.book()))
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    m_dm.db().run(QStringLiteral("UPDATE UList SET theDate = ?, theType = ?, Remark = ?, theIn = ?, theOut = ?, "
                                 "AName = ?, FName = ? WHERE ID = ? AND BName = ?"),
                  e.date, e.type, e.remark, in, out, e.account, e.member, id, m_dm.book());
    m_dm.db().touch(Table);
    tx.commit();
}

int FundFlowLog::recompute(const LogFilter &filter, bool sorted, const QString &sortItem, const QString &account)
{
    if (account.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("account"), QStringLiteral("请选择 账户名称！"));
    Database &db = m_dm.db();
    Transaction tx(db);
    // The listed rows in list order; only those of the chosen account take part.
    Statement rows = db.prepare(QStringLiteral("SELECT ID, theIn, theOut FROM UList WHERE BName = ?")
                                + filter.sql() + QStringLiteral(" AND AName = ?")
                                + listQuery(filter, sorted, sortItem).orderBy);
    rows.bindTexts(QStringList{m_dm.book()} + filter.parameters() + QStringList{account});
    QList<std::pair<qint64, Money>> balances;
    Money running;
    while (rows.next()) {
        const Money in = rows.money(1), out = rows.money(2);
        // A row that moves nothing leaves the balance as it found it; its stored one may be stale.
        Money balance = running;
        if (!in.isZero())
            balance = sum(running, in);
        if (!out.isZero())
            balance = sum(running, -out);
        running = balance;
        balances.append({rows.integer(0), balance});
    }
    Statement update = db.prepare(QStringLiteral("UPDATE UList SET AMoney = ? WHERE ID = ?"));
    for (const auto &[id, balance] : balances) {
        update.bindAll(balance, id);
        update.run();
        update.reset();
    }
    db.touch(Table);
    tx.commit();
    return int(balances.size());
}

} // namespace orvalo
