#pragma once

#include "core/WideMoney.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvalo {

class TfrmDM;

enum class EntrySide { Income, Expense };

// What a statistics or an analysis groups its sums by, in the order the windows offer them.
enum class Grouping { Name, Account, Member, Day, Month, Year };
// How the statistics orders its groups, in the order the window offers them.
enum class GroupSort { AmountDescending, AmountAscending, CountDescending, CountAscending, NameDescending, NameAscending };

// The conditions of a statistics, report or analysis window; an empty category is no condition,
// an account or member is one whenever its box was ticked, empty or not.
struct ReportFilter
{
    QString from, to; // "yyyy-mm-dd", both inclusive; both empty for the whole book
    std::optional<QString> account = {}, member = {};
    QString category = {};
};

// Sums are computed on reading, wide: sums of amounts that each fit may not fit together.
struct GroupRow
{
    QString group;
    qint64 count = 0;
    WideMoney amount;
};

struct GroupTotals
{
    qint64 count = 0;
    std::optional<WideMoney> amount; // nothing over no rows
};

struct PeriodRow
{
    QString period; // "yyyy-mm" or "yyyy"
    WideMoney income = {};
    qint64 incomeCount = 0;
    WideMoney expense = {};
    qint64 expenseCount = 0;
    WideMoney surplus = {};
    WideMoney::Units ratioHundredths = 0; // expense / income, 0 when either is 0
};

struct CrossTab
{
    QStringList months, groups;         // months ascending, groups by pinyin
    QList<QList<WideMoney>> cells;      // [month][group]
    QList<WideMoney> monthTotals, groupTotals;
    WideMoney total;
};

// The aggregations of the statistics, period reports, cross-tabs and analyses of the open book.
// Each returns plain rows; the SQL sums and counts, values only ever bound.
class Statistics
{
public:
    explicit Statistics(TfrmDM &dm) : m_dm(dm) {}

    // The windows' texts of the groupings and sorts, each mapped once here.
    static const QStringList &groupItems();    // 收支类别 … 年份
    static const QStringList &sortItems();     // 金额降序 …
    static QStringList analysisItems(EntrySide side); // 收入类别 … 年收入
    static std::optional<Grouping> groupingOf(const QString &groupItem);
    static std::optional<GroupSort> sortOf(const QString &sortItem);
    static std::optional<Grouping> analysisGroupingOf(EntrySide side, const QString &item);
    // The grid's first column title of a grouping on one side.
    static QString groupTitle(EntrySide side, Grouping grouping);
    static QString groupTitle(EntrySide side, const QString &groupItem);

    // Without a sort the groups come in no particular order.
    QList<GroupRow> groups(EntrySide side, Grouping grouping, std::optional<GroupSort> sort,
                           const ReportFilter &filter) const;
    // The same by the window's texts: a group item that is none of the items is refused
    // (ValidationError naming them); a sort item that is none of them orders by nothing.
    QList<GroupRow> groups(EntrySide side, const QString &groupItem, const QString &sortItem,
                           const ReportFilter &filter) const;
    GroupTotals totals(EntrySide side, const ReportFilter &filter) const;

    // Outstanding debts by creditor (debts) or credits by debtor, the largest sum first.
    QList<GroupRow> openAmounts(bool debts, const ReportFilter &filter) const;
    GroupTotals openAmountTotals(bool debts, const ReportFilter &filter) const;

    // The account's logged balance after its last movement dated on or before the day; 0 without one.
    Money balanceAt(const QString &account, const QString &date) const;

    // Every calendar month (year) from the first date's to the second's, each summed over its whole
    // month (year) under the account and member conditions. The dates in the wrong order are refused.
    QList<PeriodRow> periods(bool yearly, const QDate &from, const QDate &to, const ReportFilter &filter) const;

    // The whole book's months against categories ("category"), accounts or members.
    CrossTab crossTab(EntrySide side, const QString &by) const;

    // Sums per group, ascending by the group; by the window's text, an unknown item is refused as
    // groups() refuses.
    QList<GroupRow> analysis(EntrySide side, Grouping grouping, const ReportFilter &filter) const;
    QList<GroupRow> analysis(EntrySide side, const QString &item, const ReportFilter &filter) const;

private:
    TfrmDM &m_dm;
};

// A share in percent with two decimals and "%", or "0" when the divisor is 0.
QString shareText(WideMoney part, WideMoney whole);

} // namespace orvalo
