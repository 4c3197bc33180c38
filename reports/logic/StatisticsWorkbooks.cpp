/*
 * Lays out statistics results as sheets of text cells, each tagged with the kind that
 * WorkbookWriter later uses to store it as a number, date, share or text. The small helpers tag
 * and place cells, and the three public methods stack sections by carrying a running row number,
 * counted from 0 like the columns. Groups and totals come ready-made in the result; only the
 * account section of the income and expense sheet reads the book again.
 */
#include "reports/logic/StatisticsWorkbooks.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "reports/logic/AnalysisKind.h"

namespace orvalo {

namespace {

using Look = SheetExport::Look;
using Range = SheetExport::Range;
using Cell = SheetExport::Cell;

const Look Title{.font = QStringLiteral("宋体"), .size = 16, .bold = true, .centred = true};
const Look Bordered{.bordered = true};
const ListExport::PageSetup BottomMargin{ListExport::PageSetup::Orientation::Unchanged, {}, {}, {}, 18 / 0.35};

SheetExport sheet(const QString &book, const QString &suffix, const QList<double> &widths)
{
    SheetExport s;
    s.book = book;
    s.titleSuffix = suffix;
    s.widths = widths;
    s.page = BottomMargin;
    return s;
}

QString dated(const QString &title, const std::pair<QString, QString> &dates)
{
    return title + QStringLiteral("（") + dates.first + QStringLiteral("至") + dates.second + QStringLiteral("）");
}

// A text merged over a whole line of columns.
void mergedLine(SheetExport &s, int row, int lastColumn, const QString &text)
{
    // The text must sit in the first cell, because the writer takes a merged range's text and look
    // from its top left cell and writes the whole range again.
    s.set(row, 0, text);
    s.merge({row, 0, row, lastColumn});
}

void setRow(SheetExport &s, int row, const QList<Cell> &cells, int firstColumn = 0)
{
    for (int c = 0; c < cells.size(); ++c)
        s.set(row, firstColumn + c, cells[c]);
}

Cell count(qint64 n)
{
    // Also used for serial numbers. The kind, not the text, makes the writer store a number.
    return {QString::number(n), CellKind::Count};
}

Cell amount(const QString &plain)
{
    // Takes the exact decimal text rather than a double, so a figure of more than 15 significant
    // digits can still reach the workbook unrounded, as text.
    return {plain, CellKind::Amount};
}

Cell share(const QString &text)
{
    return {text, CellKind::Share};
}

// A group's name, a date when the groups are days.
Cell group(const QString &name, bool daily)
{
    return {name, daily ? CellKind::Date : CellKind::Text};
}

// A share of a whole; 0 written as a share when the part is 0, "0" when only the whole is.
Cell accountShare(Money part, WideMoney whole)
{
    // Balances of 5 and -5 add up to 0, so both shares read "0", while an account holding nothing
    // is still shown as a percentage.
    if (part.isZero())
        return share(formatHundredths(0) + QLatin1Char('%'));
    return share(shareText(part, whole));
}

// One side of the income and expense workbook from its heading row: heading, header, groups with
// their shares of the side's total, the total row, borders from the header to the total row.
// Returns the total row.
int incomeExpenseSection(SheetExport &s, int row, const QString &heading, const QString &title, const GroupedSide &side,
                         bool daily)
{
    mergedLine(s, row, 4, heading);
    // With the heading in row 1 and three groups, the header is row 2, the groups are rows 3 to 5
    // and the total is row 6, which is returned. Without groups the total follows the header
    // directly.
    const int header = row + 1;
    setRow(s, header, {QStringLiteral("序号"), title, QStringLiteral("笔数"), QStringLiteral("金额"), QStringLiteral("所占比例")});
    // A missing total counts as zero here, for which shareText gives "0" instead of dividing.
    const WideMoney whole = side.totals.amount.value_or(WideMoney());
    int r = header + 1;
    for (const GroupRow &g : side.groups) {
        setRow(s, r, {count(r - header), group(g.group, daily), count(g.count), amount(g.amount.toPlain()), share(shareText(g.amount, whole))});
        ++r;
    }
    setRow(s, r, {QStringLiteral("合计"), QString(), count(side.totals.count), amount(plainOrEmpty(side.totals.amount))});
    s.lay({header, 0, r, 4}, Bordered);
    return r;
}

struct AccountRow
{
    QString type, name, member;
};

} // namespace

SheetExport StatisticsWorkbooks::incomeExpense(const IncomeExpenseResult &r, const std::pair<QString, QString> &dates) const
{
    SheetExport s = sheet(m_dm.book(), QStringLiteral("-收支统计表"), {4, 40, 10, 10, 10});
    mergedLine(s, 0, 4, dated(s.book + s.titleSuffix, dates));
    s.lay({0, 0, 0, 4}, Title);
    s.lay({1, 0, 1, 4}, Look{.size = 12, .centred = true});

    // Day groups are tagged as dates so that the writer stores real dates; other groupings, months
    // and years included, stay text.
    const bool daily = Statistics::groupingOf(r.groupItem) == Grouping::Day;
    int row = incomeExpenseSection(s, 1, QStringLiteral("收入"), Statistics::groupTitle(EntrySide::Income, r.groupItem),
                                   r.income, daily);
    // Adding 2 to the returned total row leaves one blank row between sections: an income total in
    // row 6 puts this heading in row 8.
    row = incomeExpenseSection(s, row + 2, QStringLiteral("支出"), Statistics::groupTitle(EntrySide::Expense, r.groupItem),
                               r.expense, daily);

    // The surplus: income less expense, and the expense's share of the income.
    const WideMoney income = r.income.totals.amount.value_or(WideMoney());
    const WideMoney expense = r.expense.totals.amount.value_or(WideMoney());
    // An expense total in row 12 puts this heading in row 14, the titles in 15, the figures in 16
    // and, after the 4 added below, the accounts heading in 18.
    row += 2;
    mergedLine(s, row, 4, QStringLiteral("结余"));
    for (int line : {row + 1, row + 2})
        s.merge({line, 0, line, 2});
    setRow(s, row + 1, {QStringLiteral("收入减支出"), QStringLiteral("支出占收入")}, 3);
    // The figures sit under the amount and share columns of the sections above. Without income the
    // share is "0".
    setRow(s, row + 2, {amount((income - expense).toPlain()), share(shareText(expense, income))}, 3);
    s.lay({row + 1, 0, row + 2, 4}, Bordered);

    // The accounts with their balances at the second date, the largest current balance first.
    row += 4;
    mergedLine(s, row, 4, QStringLiteral("账户"));
    const int header = row + 1;
    setRow(s, header, {QStringLiteral("序号"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"), QStringLiteral("账户余额"),
                       QStringLiteral("所占比例")});
    QList<AccountRow> accounts;
    // The order follows the balance stored with the account, while the sheet shows the one at the
    // second date, so the printed column need not descend. Pinyin and then ID settle ties.
    Statement st = m_dm.db().prepare(QStringLiteral(
        "SELECT theType, AName, FName FROM SAccount WHERE BName = ? ORDER BY AMoney DESC, AName COLLATE PINYIN, ID"));
    st.bind(1, m_dm.book());
    while (st.next())
        accounts.append({st.text(0), st.text(1), st.text(2)});
    const Statistics statistics(m_dm);
    // Filled in the order of accounts and read by the same index. The shares need the complete
    // sum, so no row can be written until every balance has been read.
    QList<Money> balances;
    WideMoney all; // balances near the limit add up past it
    for (const AccountRow &a : accounts) {
        // An account without a movement up to that date gives 0 and still gets its row.
        balances << statistics.balanceAt(a.name, dates.second);
        all += balances.last();
    }
    row = header + 1;
    for (int i = 0; i < accounts.size(); ++i, ++row)
        setRow(s, row, {count(i + 1), accounts[i].type + QStringLiteral("  ") + accounts[i].name, accounts[i].member,
                        amount(balances[i].toPlain()), accountShare(balances[i], all)});
    setRow(s, row, {QStringLiteral("合计"), QString(), QString(), amount(all.toPlain())});
    s.lay({header, 0, row, 4}, Bordered);
    return s;
}

SheetExport StatisticsWorkbooks::openAmounts(const OpenAmountResult &r, const std::pair<QString, QString> &dates) const
{
    SheetExport s = sheet(m_dm.book(), QStringLiteral("-债务债权统计表"), {4, 15, 6, 10, 4, 15, 6, 10});
    mergedLine(s, 0, 7, dated(s.book + s.titleSuffix, dates));
    s.lay({0, 0, 0, 7}, Title);
    s.lay({1, 0, 1, 7}, Look{.size = 12, .bold = true, .centred = true});
    setRow(s, 1, {QStringLiteral("序号"), QStringLiteral("债权人"), QStringLiteral("笔数"), QStringLiteral("未还金额"),
                  QStringLiteral("序号"), QStringLiteral("债务人"), QStringLiteral("笔数"), QStringLiteral("未收金额")});
    // Each list from row 3 in its own four columns; the total row under the longer one.
    const auto list = [&s](const QList<GroupRow> &groups, int firstColumn) {
        for (int i = 0; i < groups.size(); ++i)
            setRow(s, 2 + i, {count(i + 1), groups[i].group, count(groups[i].count), amount(groups[i].amount.toPlain())},
                   firstColumn);
    };
    list(r.debts.groups, 0);
    list(r.credits.groups, 4);
    // The lists start in row 2, so three debts and five credits put the total in row 7, with rows
    // 5 and 6 blank on the debt side.
    const int total = 2 + int(std::max(r.debts.groups.size(), r.credits.groups.size()));
    // The second column of each half counts the people and the third their entries: two creditors
    // with five debts between them give 2 and 5.
    setRow(s, total, {QStringLiteral("合计"), count(r.debts.groups.size()), count(r.debts.totals.count),
                      amount(plainOrEmpty(r.debts.totals.amount)), QString(), count(r.credits.groups.size()),
                      count(r.credits.totals.count), amount(plainOrEmpty(r.credits.totals.amount))});
    s.lay({1, 0, total, 7}, Bordered);
    return s;
}

SheetExport StatisticsWorkbooks::analysis(const AnalysisResult &r) const
{
    SheetExport s = sheet(m_dm.book(), AnalysisKind::of(r.side).titleSuffix, {});
    s.set(0, 0, s.book + s.titleSuffix);
    setRow(s, 1, {QStringLiteral("序号"), QStringLiteral("统计的项"), QStringLiteral("金额")});
    int row = 2;
    for (const GroupRow &g : r.sums.groups) {
        // The first group is in row 2, so row - 1 numbers the groups from 1.
        setRow(s, row, {count(row - 1), group(g.group, r.daily), amount(g.amount.toPlain())});
        ++row;
    }
    // The count here is of groups, not of the entries behind them.
    setRow(s, row, {QStringLiteral("合计"), count(r.sums.groups.size()), amount(plainOrEmpty(r.sums.totals.amount))});
    return s;
}

} // namespace orvalo
