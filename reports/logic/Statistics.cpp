#include "reports/logic/Statistics.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "core/platform/PinyinCollator.h"
#include "sync/journal/LogOrder.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <numeric>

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
        if (f.account)
            add(QStringLiteral("AName = ?"), {*f.account});
        if (f.member)
            add(QStringLiteral("FName = ?"), {*f.member});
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

QList<GroupRow> groupRows(Database &db, const QString &sql, const QStringList &values)
{
    Statement st = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    QList<GroupRow> rows;
    while (st.next())
        rows.append({st.text(0), st.integer(1), WideMoney::fromHalves(st.integer(2), st.integer(3))});
    return rows;
}

QList<GroupRow> groupRows(Database &db, const QString &sql, const Where &where)
{
    return groupRows(db, sql, where.values);
}

GroupTotals groupTotals(Database &db, const QString &sql, const QStringList &values)
{
    Statement st = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.next();
    GroupTotals t{st.integer(0), std::nullopt};
    if (!st.isNull(1))
        t.amount = WideMoney::fromHalves(st.integer(1), st.integer(2));
    return t;
}

GroupTotals groupTotals(Database &db, const QString &table, const QString &amount, const Where &where)
{
    return groupTotals(db, QStringLiteral("SELECT count(*), %1 FROM %2").arg(splitSum(amount), table) + where.sql, where.values);
}

// The group expression over an entry table's columns.
QString groupExpression(Grouping g, const SideColumns &c)
{
    const QString date = QLatin1String(c.date);
    switch (g) {
    case Grouping::Name: return QLatin1String(c.name);
    case Grouping::Account: return QStringLiteral("AName");
    case Grouping::Member: return QStringLiteral("FName");
    case Grouping::Day: return date;
    case Grouping::Month: return QStringLiteral("substr(%1, 1, 7)").arg(date);
    case Grouping::Year: return QStringLiteral("substr(%1, 1, 4)").arg(date);
    }
    Q_UNREACHABLE();
}

// The groupings by a name, each with the aggregates' key of that name; the filter's conditions on
// category, account and member are on the same keys.
struct NamedGrouping
{
    Grouping grouping;
    const char *key;
};
const NamedGrouping NamedGroupings[] = {
    {.grouping = Grouping::Name, .key = "theName"},
    {.grouping = Grouping::Account, .key = "AName"},
    {.grouping = Grouping::Member, .key = "FName"},
};

bool byName(std::optional<Grouping> g)
{
    return g == Grouping::Name || g == Grouping::Account || g == Grouping::Member;
}

// The group column as ordered: names by pinyin, dates as written.
QString groupOrder(Grouping g)
{
    return byName(g) ? QStringLiteral("g COLLATE PINYIN") : QStringLiteral("g");
}

Grouping requireItem(std::optional<Grouping> g, const QStringList &items)
{
    if (!g)
        throw ValidationError(QStringLiteral("group"),
                              QStringLiteral("统计的项只能是：") + items.join(QStringLiteral("、")));
    return *g;
}

// The windows' texts of the sorts, with the order each gives. Ties of a sum or a count keep the
// names' order, so the rows come the same way every time; amounts are ordered after reading
// (sortByAmount), names by the group's own order.
struct SortItem
{
    GroupSort sort;
    const char *text;
    const char *order;
};
const SortItem SortItems[] = {
    {.sort = GroupSort::AmountDescending, .text = "金额降序", .order = "%1"},
    {.sort = GroupSort::AmountAscending, .text = "金额升序", .order = "%1"},
    {.sort = GroupSort::CountDescending, .text = "笔数降序", .order = "n DESC, %1"},
    {.sort = GroupSort::CountAscending, .text = "笔数升序", .order = "n, %1"},
    {.sort = GroupSort::NameDescending, .text = "名称降序", .order = "%1 DESC"},
    {.sort = GroupSort::NameAscending, .text = "名称升序", .order = "%1"},
};

const SortItem &sortItem(GroupSort sort)
{
    for (const SortItem &item : SortItems)
        if (item.sort == sort)
            return item;
    Q_UNREACHABLE();
}

// The statistics window's texts of the groupings.
struct GroupItem
{
    Grouping grouping;
    const char *text;
};
const GroupItem GroupItems[] = {
    {.grouping = Grouping::Name, .text = "收支类别"}, {.grouping = Grouping::Account, .text = "账户名称"},
    {.grouping = Grouping::Member, .text = "家庭成员"}, {.grouping = Grouping::Day, .text = "日期"},
    {.grouping = Grouping::Month, .text = "月份"},     {.grouping = Grouping::Year, .text = "年份"},
};

// The analysis window's text of a grouping, which names the side.
QString analysisText(EntrySide side, Grouping g)
{
    const QString kind = side == EntrySide::Income ? QStringLiteral("收入") : QStringLiteral("支出");
    switch (g) {
    case Grouping::Name: return kind + QStringLiteral("类别");
    case Grouping::Account: return QStringLiteral("账户名称");
    case Grouping::Member: return QStringLiteral("家庭成员");
    case Grouping::Day: return QStringLiteral("日") + kind;
    case Grouping::Month: return QStringLiteral("月") + kind;
    case Grouping::Year: return QStringLiteral("年") + kind;
    }
    Q_UNREACHABLE();
}

QString dayAfter(const QString &date)
{
    return QDate::fromString(date, Qt::ISODate).addDays(1).toString(Qt::ISODate);
}

// Where the sums of one report come from: a subquery yielding rows of g (the group), c (a count) and
// h and l (the sums of the high and low halves of the amounts, see splitSum()), to be summed per group. It reads the smallest running aggregate that has every key the
// group and the conditions need; a date range is read from the aggregate for its whole months and
// from the entry table for the days of the months at its edges. What no aggregate serves (a day
// grouping under a category, account or member condition; a range that is not two dates) is read
// from the entry table.
struct Source
{
    QString sql;
    QStringList values;
    bool grouped = false; // one row per group already
};

QString firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1).toString(Qt::ISODate); }

// Rows straight from the entry table, grouped, under the conditions and the extra one given.
QString entryPart(const SideColumns &c, std::optional<Grouping> group, const Where &where, bool byDate, QStringList &values)
{
    values += where.values;
    const QString expr = group ? groupExpression(*group, c) : QStringLiteral("''");
    const QString indexed = byDate ? QStringLiteral(" INDEXED BY %1_Date").arg(QLatin1String(c.table)) : QString();
    return QStringLiteral("SELECT %1 AS g, count(*) AS c, sum(%2 >> 32) AS h, sum(%2 & 4294967295) AS l FROM %3%4")
               .arg(expr, QLatin1String(c.amount), QLatin1String(c.table), indexed)
        + where.sql + QStringLiteral(" GROUP BY 1");
}

Source source(const QString &book, EntrySide side, std::optional<Grouping> group, const ReportFilter &f)
{
    const SideColumns c = columns(side);
    const QString date = QLatin1String(c.date), name = QLatin1String(c.name);
    Source src;

    QStringList needed;
    const std::optional<QString> conditions[] = {f.category.isEmpty() ? std::nullopt : std::optional(f.category),
                                                 f.account, f.member};
    for (int i = 0; i < 3; ++i)
        if (conditions[i] || group == NamedGroupings[i].grouping)
            needed << QLatin1String(NamedGroupings[i].key);
    if (group == Grouping::Day)
        needed << QStringLiteral("theDay");

    const bool dated = !f.from.isEmpty() || !f.to.isEmpty();
    const QDate from = QDate::fromString(f.from, Qt::ISODate), to = QDate::fromString(f.to, Qt::ISODate);
    // The whole months of the range: from the first that starts on or after the first date to the
    // last that ends on or before the second.
    const QDate firstWhole = !dated ? QDate() : from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QDate afterWhole = !dated ? QDate() : QDate(to.year(), to.month(), 1).addMonths(to.day() == to.daysInMonth() ? 1 : 0);
    const bool wholeMonths = dated && from.isValid() && to.isValid() && firstWhole < afterWhole;
    const bool edges = wholeMonths && (firstWhole != from || afterWhole != to.addDays(1));

    const Schema::Aggregate *level = nullptr;
    if (!dated || (from.isValid() && to.isValid())) {
        const Schema::Aggregate *firstDaily = nullptr;
        for (const Schema::Aggregate &a : Schema::aggregates()) {
            bool covers = true;
            for (const QString &k : needed)
                covers = covers && std::any_of(a.keys.begin(), a.keys.end(), [&](const char *key) { return k == QLatin1String(key); });
            if (!covers)
                continue;
            if (!level)
                level = &a; // the first (smallest) will do
            if (!firstDaily && QLatin1String(a.keys.first()) == QLatin1String("theDay"))
                firstDaily = &a;
        }
        // A range within a month is best read day by day, and so is one with edge days, from the day
        // aggregate alone: a finer daily one holds more rows over the months than a month one and the
        // edge days hold.
        if (firstDaily && dated && (!wholeMonths || (edges && firstDaily->keys.size() == 1)))
            level = firstDaily;
    }
    const bool daily = level && QLatin1String(level->keys.first()) == QLatin1String("theDay");
    if (level && dated && !daily && !wholeMonths)
        level = nullptr; // no whole month to read from the aggregate

    if (!level) {
        src.sql = entryPart(c, group, Where(book, f, date, name), false, src.values);
        src.grouped = true;
        return src;
    }

    const QString period = daily ? QStringLiteral("theDay") : QStringLiteral("theMonth");
    QString expr = QStringLiteral("''");
    for (const NamedGrouping &n : NamedGroupings)
        if (group == n.grouping)
            expr = QLatin1String(n.key);
    if (group == Grouping::Day)
        expr = period;
    else if (group == Grouping::Month)
        expr = daily ? QStringLiteral("substr(theDay, 1, 7)") : period;
    else if (group == Grouping::Year)
        expr = QStringLiteral("substr(%1, 1, 4)").arg(period);
    src.sql = QStringLiteral("SELECT %1 AS g, theCount AS c, theSum >> 32 AS h, theSum & 4294967295 AS l FROM %2 "
                             "WHERE theBook = ? AND theTable = ?")
                  .arg(expr, QLatin1String(level->table));
    src.values = {book, QLatin1String(c.table)};
    for (int i = 0; i < 3; ++i)
        if (conditions[i]) {
            src.sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(NamedGroupings[i].key));
            src.values << *conditions[i];
        }
    if (dated && daily) {
        src.sql += QStringLiteral(" AND theDay BETWEEN ? AND ?");
        src.values << f.from << f.to;
    } else if (dated) {
        src.sql += QStringLiteral(" AND theMonth >= ? AND theMonth < ?");
        src.values << firstWhole.toString(Qt::ISODate).left(7) << afterWhole.toString(Qt::ISODate).left(7);
        ReportFilter undated = f;
        undated.from.clear();
        undated.to.clear();
        // The days before the first whole month and after the last, read by the date index.
        if (firstWhole != from) {
            Where where(book, undated, date, name);
            where.add(date + QStringLiteral(" >= ? AND ") + date + QStringLiteral(" < ?"), {f.from, firstOfMonth(firstWhole)});
            src.sql += QStringLiteral(" UNION ALL ") + entryPart(c, group, where, true, src.values);
        }
        if (afterWhole != to.addDays(1)) {
            Where where(book, undated, date, name);
            where.add(date + QStringLiteral(" >= ? AND ") + date + QStringLiteral(" <= ?"), {firstOfMonth(afterWhole), f.to});
            src.sql += QStringLiteral(" UNION ALL ") + entryPart(c, group, where, true, src.values);
        }
    }
    return src;
}

// The source's rows summed per group: g, the count, and the two half sums.
QString summed(const Source &src)
{
    // Grouped once already (in the order of the index it read, often): not again.
    if (src.grouped)
        return QStringLiteral("SELECT g, c AS n, coalesce(h, 0), coalesce(l, 0) FROM (") + src.sql + QLatin1Char(')');
    return QStringLiteral("SELECT g, sum(c) AS n, coalesce(sum(h), 0), coalesce(sum(l), 0) FROM (") + src.sql
        + QStringLiteral(") GROUP BY g");
}

// Orders rows (already in the groups' order) by amount, exactly: SQL cannot order by a sum that
// leaves its range.
void sortByAmount(QList<GroupRow> &rows, bool descending)
{
    std::stable_sort(rows.begin(), rows.end(), [descending](const GroupRow &a, const GroupRow &b) {
        return descending ? b.amount < a.amount : a.amount < b.amount;
    });
}

} // namespace

const QStringList &Statistics::groupItems()
{
    static const QStringList items = [] {
        QStringList texts;
        for (const GroupItem &item : GroupItems)
            texts << QString::fromUtf8(item.text);
        return texts;
    }();
    return items;
}

const QStringList &Statistics::sortItems()
{
    static const QStringList items = [] {
        QStringList texts;
        for (const SortItem &item : SortItems)
            texts << QString::fromUtf8(item.text);
        return texts;
    }();
    return items;
}

QStringList Statistics::analysisItems(EntrySide side)
{
    QStringList texts;
    for (const GroupItem &item : GroupItems)
        texts << analysisText(side, item.grouping);
    return texts;
}

std::optional<Grouping> Statistics::groupingOf(const QString &groupItem)
{
    for (const GroupItem &item : GroupItems)
        if (groupItem == QString::fromUtf8(item.text))
            return item.grouping;
    return std::nullopt;
}

std::optional<GroupSort> Statistics::sortOf(const QString &text)
{
    for (const SortItem &item : SortItems)
        if (text == QString::fromUtf8(item.text))
            return item.sort;
    return std::nullopt;
}

std::optional<Grouping> Statistics::analysisGroupingOf(EntrySide side, const QString &text)
{
    for (const GroupItem &item : GroupItems)
        if (text == analysisText(side, item.grouping))
            return item.grouping;
    return std::nullopt;
}

QString Statistics::groupTitle(EntrySide side, Grouping grouping)
{
    if (grouping == Grouping::Name)
        return side == EntrySide::Income ? QStringLiteral("收入名称") : QStringLiteral("支出名称");
    for (const GroupItem &item : GroupItems)
        if (item.grouping == grouping)
            return QString::fromUtf8(item.text);
    Q_UNREACHABLE();
}

QString Statistics::groupTitle(EntrySide side, const QString &groupItem)
{
    const std::optional<Grouping> grouping = groupingOf(groupItem);
    return grouping ? groupTitle(side, *grouping) : groupItem;
}

QList<GroupRow> Statistics::groups(EntrySide side, Grouping grouping, std::optional<GroupSort> sort,
                                   const ReportFilter &filter) const
{
    const Source src = source(m_dm.book(), side, grouping, filter);
    const QString order =
        sort ? QStringLiteral(" ORDER BY ") + QLatin1String(sortItem(*sort).order).arg(groupOrder(grouping)) : QString();
    QList<GroupRow> rows = groupRows(m_dm.db(), summed(src) + order, src.values);
    if (sort == GroupSort::AmountDescending || sort == GroupSort::AmountAscending)
        sortByAmount(rows, sort == GroupSort::AmountDescending);
    return rows;
}

QList<GroupRow> Statistics::groups(EntrySide side, const QString &groupItem, const QString &sortItem,
                                   const ReportFilter &filter) const
{
    return groups(side, requireItem(groupingOf(groupItem), groupItems()), sortOf(sortItem), filter);
}

GroupTotals Statistics::totals(EntrySide side, const ReportFilter &filter) const
{
    const Source src = source(m_dm.book(), side, std::nullopt, filter);
    return groupTotals(m_dm.db(), QStringLiteral("SELECT coalesce(sum(c), 0), sum(h), sum(l) FROM (") + src.sql + QLatin1Char(')'),
                       src.values);
}

QList<GroupRow> Statistics::openAmounts(bool debts, const ReportFilter &filter) const
{
    const QString table = debts ? QStringLiteral("Borrow") : QStringLiteral("Debt");
    const QString who = debts ? QStringLiteral("BPro") : QStringLiteral("DPro");
    const QString amount = debts ? QStringLiteral("BMoney") : QStringLiteral("DMoney");
    ReportFilter f = filter;
    f.category.clear();
    const Where where(m_dm.book(), f, debts ? QStringLiteral("BDate") : QStringLiteral("DDate"), who);
    QList<GroupRow> rows = groupRows(m_dm.db(),
                                     QStringLiteral("SELECT %1, count(*), %2 FROM %3").arg(who, splitSum(amount), table)
                                         + where.sql + QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(who),
                                     where);
    sortByAmount(rows, true);
    return rows;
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
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT AMoney FROM UList WHERE BName = ? AND AName = ? AND theDate < ?") +
        sync::LogOrder::of(m_dm.db(), m_dm.book()).descending + QStringLiteral(" LIMIT 1"));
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
    f.from = first.toString(Qt::ISODate);
    f.to = end.addDays(-1).toString(Qt::ISODate);
    for (const EntrySide side : {EntrySide::Income, EntrySide::Expense}) {
        const Source src = source(m_dm.book(), side, yearly ? Grouping::Year : Grouping::Month, f);
        for (const GroupRow &g : groupRows(m_dm.db(), summed(src), src.values))
            for (PeriodRow &r : rows)
                if (r.period == g.group) {
                    (side == EntrySide::Income ? r.income : r.expense) = g.amount;
                    (side == EntrySide::Income ? r.incomeCount : r.expenseCount) = g.count;
                }
    }
    for (PeriodRow &r : rows) {
        r.surplus = r.income - r.expense;
        r.ratioHundredths = r.income.isZero() || r.expense.isZero() ? 0 : *WideMoney::quotient(r.expense, r.income, 100);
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
    // The month aggregate of the one key (the first that has it) holds the whole table.
    const QLatin1String key(NamedGroupings[i].key);
    const Schema::Aggregate *level = nullptr;
    for (const Schema::Aggregate &a : Schema::aggregates())
        if (!level && a.keys.size() == 2 && key == QLatin1String(a.keys.at(1)))
            level = &a;
    // The aggregate's rows in its own key order, months ascending, read once; the groups are then put
    // in pinyin order (names that sort alike by the month they first come in), each name sorted once
    // rather than with every row.
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT theMonth, %1, theSum FROM %2 WHERE theBook = ? AND theTable = ? "
                                                    "ORDER BY theMonth, %1")
                                         .arg(key, QLatin1String(level->table)));
    st.bindAll(m_dm.book(), QLatin1String(c.table));
    struct Cell
    {
        qsizetype month, group;
        WideMoney sum;
    };
    QList<Cell> read;
    QHash<QString, qsizetype> seen; // name -> place in the order the names first come in
    QStringList firstSeen;
    CrossTab t;
    QByteArray month;
    while (st.next()) {
        if (t.months.isEmpty() || st.utf8(0) != month) {
            month = st.utf8(0).toByteArray();
            t.months << st.text(0);
        }
        const QString name = st.text(1);
        auto found = seen.constFind(name);
        if (found == seen.cend()) {
            found = seen.insert(name, firstSeen.size());
            firstSeen << name;
        }
        read.append({t.months.size() - 1, *found, WideMoney(st.money(2))});
    }
    QList<qsizetype> order(firstSeen.size());
    std::iota(order.begin(), order.end(), 0);
    platform::PinyinCollator pinyin;
    QList<QByteArray> utf8;
    for (const QString &name : std::as_const(firstSeen))
        utf8 << name.toUtf8();
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return pinyin.compare(utf8[a], utf8[b]) < 0; });
    QList<qsizetype> place(order.size());
    for (qsizetype g = 0; g < order.size(); ++g) {
        place[order[g]] = g;
        t.groups << firstSeen[order[g]];
    }
    t.cells = QList<QList<WideMoney>>(t.months.size(), QList<WideMoney>(t.groups.size()));
    t.monthTotals = QList<WideMoney>(t.months.size());
    t.groupTotals = QList<WideMoney>(t.groups.size());
    for (const Cell &cell : std::as_const(read)) {
        t.cells[cell.month][place[cell.group]] = cell.sum;
        t.monthTotals[cell.month] += cell.sum;
        t.groupTotals[place[cell.group]] += cell.sum;
        t.total += cell.sum;
    }
    return t;
}

QList<GroupRow> Statistics::analysis(EntrySide side, Grouping grouping, const ReportFilter &filter) const
{
    const Source src = source(m_dm.book(), side, grouping, filter);
    return groupRows(m_dm.db(), summed(src) + QStringLiteral(" ORDER BY ") + groupOrder(grouping), src.values);
}

QList<GroupRow> Statistics::analysis(EntrySide side, const QString &item, const ReportFilter &filter) const
{
    return analysis(side, requireItem(analysisGroupingOf(side, item), analysisItems(side)), filter);
}

QString shareText(WideMoney part, WideMoney whole)
{
    const auto share = WideMoney::quotient(part, whole, 10000);
    return share ? WideMoney::formatHundredths(*share) + QLatin1Char('%') : QStringLiteral("0");
}

} // namespace orvalo
