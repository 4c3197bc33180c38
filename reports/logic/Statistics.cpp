#include "reports/logic/Statistics.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"

#include <QMap>

namespace orvalo {

namespace {

struct SideColumns
{
    const char *table, *date, *amount, *name;
};

SideColumns columns(EntrySide side)
{
    return side == EntrySide::Income ? SideColumns{"InTable", "IDate", "IMoney", "IName"}
                                     : SideColumns{"OutTable", "ODate", "OMoney", "OName"};
}

// The book and the filter's conditions on a table whose date, account, member and name columns are
// given; the values in the order of their placeholders.
struct Where
{
    QString sql;
    QStringList values;

    Where(const QString &book, const ReportFilter &f, const QString &date, const QString &name)
        : sql(QStringLiteral(" WHERE BName = ?")), values{book}
    {
        if (!f.from.isEmpty() || !f.to.isEmpty())
            add(date + QStringLiteral(" BETWEEN ? AND ?"), {f.from, f.to});
        if (!f.category.isEmpty())
            add(name + QStringLiteral(" = ?"), {f.category});
        if (!f.account.isEmpty())
            add(QStringLiteral("AName = ?"), {f.account});
        if (!f.member.isEmpty())
            add(QStringLiteral("FName = ?"), {f.member});
    }
    void add(const QString &condition, const QStringList &bound)
    {
        sql += QStringLiteral(" AND ") + condition;
        values += bound;
    }
    void bindTo(Statement &st) const
    {
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
    }
};

QList<GroupRow> groupRows(Database &db, const QString &sql, const Where &where)
{
    Statement st = db.prepare(sql);
    where.bindTo(st);
    QList<GroupRow> rows;
    while (st.next())
        rows.append({st.text(0), st.integer(1), st.money(2)});
    return rows;
}

GroupTotals groupTotals(Database &db, const QString &table, const QString &amount, const Where &where)
{
    Statement st = db.prepare(QStringLiteral("SELECT count(*), sum(%1) FROM %2").arg(amount, table) + where.sql);
    where.bindTo(st);
    st.next();
    GroupTotals t{st.integer(0), std::nullopt};
    if (!st.isNull(1))
        t.amount = st.money(1);
    return t;
}

// The group expression of the item at index i of a six-item list: name, account, member, day, month, year.
QString groupExpression(int i, const SideColumns &c)
{
    const QString date = QLatin1String(c.date);
    switch (i) {
    case 0: return QLatin1String(c.name);
    case 1: return QStringLiteral("AName");
    case 2: return QStringLiteral("FName");
    case 3: return date;
    case 4: return QStringLiteral("substr(%1, 1, 7)").arg(date);
    default: return QStringLiteral("substr(%1, 1, 4)").arg(date);
    }
}

int itemIndex(const QStringList &items, const QString &item)
{
    const int i = items.indexOf(item);
    if (i < 0)
        throw ValidationError(QStringLiteral("group"),
                              QStringLiteral("统计的项只能是：") + items.join(QStringLiteral("、")));
    return i;
}

QString dayAfter(const QString &date)
{
    return QDate::fromString(date, Qt::ISODate).addDays(1).toString(Qt::ISODate);
}

} // namespace

const QStringList &Statistics::groupItems()
{
    static const QStringList items{QStringLiteral("收支类别"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"),
                                   QStringLiteral("日期"),     QStringLiteral("月份"),     QStringLiteral("年份")};
    return items;
}

const QStringList &Statistics::sortItems()
{
    static const QStringList items{QStringLiteral("金额降序"), QStringLiteral("金额升序"), QStringLiteral("笔数降序"),
                                   QStringLiteral("笔数升序"), QStringLiteral("名称降序"), QStringLiteral("名称升序")};
    return items;
}

QStringList Statistics::analysisItems(EntrySide side)
{
    const QString kind = side == EntrySide::Income ? QStringLiteral("收入") : QStringLiteral("支出");
    return {kind + QStringLiteral("类别"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"),
            QStringLiteral("日") + kind,  QStringLiteral("月") + kind,  QStringLiteral("年") + kind};
}

QString Statistics::groupTitle(EntrySide side, const QString &groupItem)
{
    if (groupItem == groupItems().first())
        return side == EntrySide::Income ? QStringLiteral("收入名称") : QStringLiteral("支出名称");
    return groupItem;
}

QList<GroupRow> Statistics::groups(EntrySide side, const QString &groupItem, const QString &sortItem,
                                   const ReportFilter &filter) const
{
    const SideColumns c = columns(side);
    const QString expr = groupExpression(itemIndex(groupItems(), groupItem), c);
    const Where where(m_dm.book(), filter, QLatin1String(c.date), QLatin1String(c.name));
    // Ties of a sum or a count keep the names' order, so the rows come the same way every time.
    static const char *const orders[] = {"sum(%1) DESC, %2", "sum(%1), %2", "count(*) DESC, %2",
                                         "count(*), %2",     "%2 DESC",     "%2"};
    const int sort = sortItems().indexOf(sortItem);
    const QString order = sort < 0 ? QString()
                                   : QStringLiteral(" ORDER BY ") + QString::fromLatin1(orders[sort])
                                                                 .replace(QStringLiteral("%1"), QLatin1String(c.amount))
                                                                 .replace(QStringLiteral("%2"), expr);
    return groupRows(m_dm.db(),
                     QStringLiteral("SELECT %1, count(*), coalesce(sum(%2), 0) FROM %3").arg(expr, QLatin1String(c.amount), QLatin1String(c.table))
                         + where.sql + QStringLiteral(" GROUP BY ") + expr + order,
                     where);
}

GroupTotals Statistics::totals(EntrySide side, const ReportFilter &filter) const
{
    const SideColumns c = columns(side);
    return groupTotals(m_dm.db(), QLatin1String(c.table), QLatin1String(c.amount),
                       Where(m_dm.book(), filter, QLatin1String(c.date), QLatin1String(c.name)));
}

QList<GroupRow> Statistics::openAmounts(bool debts, const ReportFilter &filter) const
{
    const QString table = debts ? QStringLiteral("Borrow") : QStringLiteral("Debt");
    const QString who = debts ? QStringLiteral("BPro") : QStringLiteral("DPro");
    const QString amount = debts ? QStringLiteral("BMoney") : QStringLiteral("DMoney");
    ReportFilter f = filter;
    f.category.clear();
    const Where where(m_dm.book(), f, debts ? QStringLiteral("BDate") : QStringLiteral("DDate"), who);
    return groupRows(m_dm.db(),
                     QStringLiteral("SELECT %1, count(*), coalesce(sum(%2), 0) FROM %3").arg(who, amount, table) + where.sql
                         + QStringLiteral(" GROUP BY %1 ORDER BY sum(%2) DESC, %1").arg(who, amount),
                     where);
}

GroupTotals Statistics::openAmountTotals(bool debts, const ReportFilter &filter) const
{
    ReportFilter f = filter;
    f.category.clear();
    return groupTotals(m_dm.db(), debts ? QStringLiteral("Borrow") : QStringLiteral("Debt"),
                       debts ? QStringLiteral("BMoney") : QStringLiteral("DMoney"),
                       Where(m_dm.book(), f, debts ? QStringLiteral("BDate") : QStringLiteral("DDate"), QString()));
}

Money Statistics::balanceAt(const QString &account, const QString &date) const
{
    // Log dates may carry a time, so "on or before the day" is "before the next day".
    Statement st = m_dm.db().prepare(QStringLiteral(
        "SELECT AMoney FROM UList WHERE BName = ? AND AName = ? AND theDate < ? ORDER BY ID DESC LIMIT 1"));
    st.bindAll(m_dm.book(), account, dayAfter(date));
    return st.next() ? st.money(0) : Money();
}

QList<PeriodRow> Statistics::periods(bool yearly, const QDate &from, const QDate &to, const ReportFilter &filter) const
{
    if (from > to)
        throw ValidationError(QStringLiteral("date"), QStringLiteral("日期选择错误，请重新选择！"));
    const QDate first = yearly ? QDate(from.year(), 1, 1) : QDate(from.year(), from.month(), 1);
    const QDate end = yearly ? QDate(to.year() + 1, 1, 1) : QDate(to.year(), to.month(), 1).addMonths(1);
    const int keyLength = yearly ? 4 : 7;
    QList<PeriodRow> rows;
    for (QDate d = first; d < end; d = yearly ? d.addYears(1) : d.addMonths(1))
        rows.append({d.toString(Qt::ISODate).left(keyLength)});

    ReportFilter f;
    f.account = filter.account;
    f.member = filter.member;
    for (const EntrySide side : {EntrySide::Income, EntrySide::Expense}) {
        const SideColumns c = columns(side);
        const QString date = QLatin1String(c.date);
        Where where(m_dm.book(), f, date, QString());
        where.add(date + QStringLiteral(" >= ? AND ") + date + QStringLiteral(" < ?"),
                  {first.toString(Qt::ISODate), end.toString(Qt::ISODate)});
        const QString key = QStringLiteral("substr(%1, 1, %2)").arg(date).arg(keyLength);
        const QList<GroupRow> sums = groupRows(
            m_dm.db(),
            QStringLiteral("SELECT %1, count(*), coalesce(sum(%2), 0) FROM %3").arg(key, QLatin1String(c.amount), QLatin1String(c.table))
                + where.sql + QStringLiteral(" GROUP BY 1"),
            where);
        for (const GroupRow &g : sums)
            for (PeriodRow &r : rows)
                if (r.period == g.group) {
                    (side == EntrySide::Income ? r.income : r.expense) = g.amount;
                    (side == EntrySide::Income ? r.incomeCount : r.expenseCount) = g.count;
                }
    }
    for (PeriodRow &r : rows) {
        r.surplus = r.income - r.expense;
        r.ratioHundredths = r.income.isZero() || r.expense.isZero() ? 0 : ratioHundredths(r.expense, r.income);
    }
    return rows;
}

CrossTab Statistics::crossTab(EntrySide side, const QString &by) const
{
    const SideColumns c = columns(side);
    const QStringList bys{QStringLiteral("category"), QStringLiteral("account"), QStringLiteral("member")};
    const int i = bys.indexOf(by);
    if (i < 0)
        throw ValidationError(QStringLiteral("by"), QStringLiteral("--by must be category, account or member"));
    const QString group = groupExpression(i, c);
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT substr(%1, 1, 7), %2, sum(%3) FROM %4 WHERE BName = ? GROUP BY 1, 2")
                                         .arg(QLatin1String(c.date), group, QLatin1String(c.amount), QLatin1String(c.table)));
    st.bind(1, m_dm.book());
    QMap<QString, QMap<QString, Money>> sums;
    QMap<QString, bool> groups;
    while (st.next()) {
        sums[st.text(0)][st.text(1)] = st.money(2);
        groups[st.text(1)] = true;
    }
    CrossTab t;
    t.months = sums.keys();
    t.groups = groups.keys();
    t.groupTotals = QList<Money>(t.groups.size());
    for (const QString &month : t.months) {
        QList<Money> row;
        Money monthTotal;
        for (int g = 0; g < t.groups.size(); ++g) {
            const Money m = sums[month].value(t.groups.at(g));
            row << m;
            monthTotal += m;
            t.groupTotals[g] += m;
        }
        t.cells << row;
        t.monthTotals << monthTotal;
        t.total += monthTotal;
    }
    return t;
}

QList<GroupRow> Statistics::analysis(EntrySide side, const QString &item, const ReportFilter &filter) const
{
    const SideColumns c = columns(side);
    const QString expr = groupExpression(itemIndex(analysisItems(side), item), c);
    const Where where(m_dm.book(), filter, QLatin1String(c.date), QLatin1String(c.name));
    return groupRows(m_dm.db(),
                     QStringLiteral("SELECT %1, count(*), coalesce(sum(%2), 0) FROM %3").arg(expr, QLatin1String(c.amount), QLatin1String(c.table))
                         + where.sql + QStringLiteral(" GROUP BY 1 ORDER BY 1"),
                     where);
}

QString shareText(Money part, Money whole)
{
    if (whole.isZero())
        return QStringLiteral("0");
    return formatHundredths(percentHundredths(part, whole)) + QLatin1Char('%');
}

} // namespace orvalo
