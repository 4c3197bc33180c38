/*
 * Defines the six month-by-group workbooks and turns a computed CrossTab into a ListExport. The
 * kind supplies just the title; columns, rows and totals come from the table. Columns are counted
 * from 0 as number, month, the groups and the total, and the headers, rows and totals row must all
 * agree on that.
 */
#include "reports/logic/CrossTabReport.h"

#include "reports/logic/ExportLayout.h"

#include <stdexcept>

namespace orvalo {

namespace {

// The minimum number of columns a workbook is given, and also the bound below which columns get an
// explicit width.
constexpr int FormattedAtLeast = 8; // A to H

// A sum over no entry reads "0".
QString cellText(const WideMoney &m)
{
    return m.isZero() ? QStringLiteral("0") : m.toPlain();
}

// Keeps the order of the amounts, so that text g still belongs to group g.
QStringList plain(const QList<WideMoney> &amounts)
{
    QStringList texts;
    for (const WideMoney &m : amounts)
        texts << cellText(m);
    return texts;
}

} // namespace

const QList<CrossTabKind> &CrossTabKind::all()
{
    static const QList<CrossTabKind> kinds = {
        {"收入月报表 &C", "按收入类别 &T", "收入月报表-按收入类别", EntrySide::Income, "category"},
        {"收入月报表 &C", "按账户名称 &A", "收入月报表-按账户名称", EntrySide::Income, "account"},
        {"收入月报表 &C", "按家庭成员 &F", "收入月报表-按家庭成员", EntrySide::Income, "member"},
        {"支出月报表 &G", "按支出类别 &T", "支出月报表-按支出类别", EntrySide::Expense, "category"},
        {"支出月报表 &G", "按账户名称 &A", "支出月报表-按账户名称", EntrySide::Expense, "account"},
        {"支出月报表 &G", "按家庭成员 &F", "支出月报表-按家庭成员", EntrySide::Expense, "member"},
    };
    return kinds;
}

const CrossTabKind &CrossTabKind::of(EntrySide side, const QString &by)
{
    for (const CrossTabKind &kind : all())
        if (kind.side == side && kind.by == by)
            return kind;
    // The six kinds are the only valid pairs, so an unknown grouping is a caller's error and not
    // an empty result.
    throw std::out_of_range("no cross-tab by " + by.toStdString());
}

ListExport crossTabWorkbook(const QString &book, const CrossTabKind &kind, const CrossTab &table)
{
    ListExport e;
    e.book = book;
    e.titleSuffix = QStringLiteral("-") + kind.titlePart;
    QStringList headers = QStringList{QStringLiteral("序号"), QStringLiteral("月份")} + table.groups
        + QStringList{QStringLiteral("合计")};
    // With few groups, empty columns carry the title, formats and borders to H.
    while (headers.size() < FormattedAtLeast)
        headers << QString();
    // With two groups the five real headers are padded to eight: columns 2 to 4 are amounts, while
    // 5 to 7 are empty text columns of width 10. With seven groups there are ten headers, no
    // padding, and columns 8 and 9 get width 0.
    for (int c = 0; c < headers.size(); ++c) {
        // A 4, B 8, C to H 10; the columns past H keep the spreadsheet's width.
        const double width = c == 0 ? 4 : c == 1 ? 8 : c < FormattedAtLeast ? 10 : 0;
        // The groups' columns and the total column hold amounts; the month stays text.
        const bool amounts = c >= 2 && c < table.groups.size() + 3;
        e.columns.append({headers.at(c), width, amounts ? CellKind::Amount : CellKind::Text});
    }
    // The lambda owns a copy of the table and its position, so it outlives the caller's table but
    // gives the rows once only. A row starts with the month; the number column is not part of it.
    e.nextRow = [table, m = qsizetype(0)](QStringList &row) mutable {
        if (m == table.months.size())
            return false;
        row = QStringList{table.months.at(m)} + plain(table.cells.at(m)) + QStringList{cellText(table.monthTotals.at(m))};
        ++m;
        return true;
    };
    e.rowCount = table.months.size();
    // Unlike the rows, totals name their column explicitly, number column included, which is why
    // group g goes to g + 2 and the grand total right after the last group.
    e.totals.append({0, QString()});
    e.totals.append({1, QStringLiteral("合计")});
    const QStringList groupTotals = plain(table.groupTotals);
    for (int g = 0; g < groupTotals.size(); ++g)
        e.totals.append({g + 2, groupTotals.at(g)});
    e.totals.append({int(table.groups.size()) + 2, cellText(table.total)});
    e.page = ExportLayout::bottomMarginOnly();
    return e;
}

} // namespace orvalo
