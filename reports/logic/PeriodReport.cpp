/*
 * Turns already computed rows into three outputs: the cell texts of a grid row, a workbook
 * description and a print description. The constructor adds up the rows once, and the workbook
 * takes its sums from that result. Both exports hand on a function that yields one row per call
 * from its own copy of the rows, so it stays valid after the report is gone. The kind's window
 * name picks the layout in each case.
 */
#include "reports/logic/PeriodReport.h"

#include "reports/logic/ExportLayout.h"
#include "reports/logic/ReportLayout.h"

#include <stdexcept>

namespace orvalo {

namespace {

// The ratio as the print formats it: a fraction with two decimals.
WideMoney ratioAmount(WideMoney::Units hundredths)
{
    // A ratio of 50 becomes Scale / 2 units, which is 0.50. The factor is exact only while
    // Money::Scale is a multiple of 100.
    return WideMoney::fromUnits(hundredths * (Money::Scale / 100));
}

} // namespace

const PeriodKind &PeriodKind::monthly()
{
    static const PeriodKind kind{QStringLiteral("TfrmSZ_M"), QStringLiteral("收支月报表"), false, QStringLiteral("月份")};
    return kind;
}

const PeriodKind &PeriodKind::yearlyKind()
{
    static const PeriodKind kind{QStringLiteral("TfrmSZ_Y"), QStringLiteral("收支年报表"), true, QStringLiteral("年份")};
    return kind;
}

std::pair<QDate, QDate> PeriodKind::initialPeriod(const QDate &today) const
{
    // On 2024-05-17 this gives 2023-01-01 to 2024-12-31.
    if (yearly)
        return {QDate(today.year() - 1, 1, 1), QDate(today.year(), 12, 31)};
    // On 2024-05-17 this gives 2023-06-01 to 2024-05-31. Counting back from day 1 keeps addMonths
    // from clamping the day in a shorter month.
    return {QDate(today.year(), today.month(), 1).addMonths(-11), QDate(today.year(), today.month(), today.daysInMonth())};
}

QStringList PeriodKind::headers() const
{
    return {periodTitle,          QStringLiteral("收入金额"), QStringLiteral("收入笔数"), QStringLiteral("支出金额"),
            QStringLiteral("支出笔数"), QStringLiteral("结余金额"), QStringLiteral("支出占收入")};
}

// The kind is held by reference and must outlive the report, as the two static kinds do.
PeriodReport::PeriodReport(const PeriodKind &kind, QList<PeriodRow> rows) : m_kind(kind), m_rows(std::move(rows))
{
    for (const PeriodRow &r : std::as_const(m_rows)) {
        m_totals.income += r.income;
        m_totals.incomeCount += r.incomeCount;
        m_totals.expense += r.expense;
        m_totals.expenseCount += r.expenseCount;
        m_totals.surplus += r.surplus;
    }
}

QStringList PeriodReport::displayed(int row) const
{
    const PeriodRow &r = m_rows.at(row);
    return {r.period,
            r.income.toDisplay(),
            QString::number(r.incomeCount),
            r.expense.toDisplay(),
            QString::number(r.expenseCount),
            r.surplus.toDisplay(),
            WideMoney::formatHundredths(r.ratioHundredths)};
}

ListExport PeriodReport::workbook(const QString &book) const
{
    const Totals &t = m_totals;
    auto next = [rows = m_rows, i = qsizetype(0)](QStringList &row) mutable {
        // At the end the caller's row is left untouched.
        if (i == rows.size())
            return false;
        const PeriodRow &r = rows.at(i++);
        row = {r.period,
               r.income.toPlain(),
               QString::number(r.incomeCount),
               r.expense.toPlain(),
               QString::number(r.expenseCount),
               r.surplus.toPlain(),
               WideMoney::formatHundredths(r.ratioHundredths)};
        return true;
    };
    ListExport e = ExportLayout::of(m_kind.window)
                       .describe(book, {}, std::move(next),
                                 {t.income.toPlain(), QString::number(t.incomeCount), t.expense.toPlain(),
                                  QString::number(t.expenseCount), t.surplus.toPlain()});
    e.rowCount = m_rows.size();
    return e;
}

ListReport PeriodReport::report(const QDateTime &printedAt, const QString &webAddress) const
{
    // "序号" runs 1…n over the rows of this computation.
    auto next = [rows = m_rows, i = qsizetype(0)](QList<ReportValue> &row) mutable {
        if (i == rows.size())
            return false;
        const PeriodRow &r = rows.at(i++);
        // The index was advanced when the row was read, so the first row is numbered 1.
        row = {qint64(i), r.period, r.income, r.incomeCount, r.expense, r.expenseCount, r.surplus,
               ratioAmount(r.ratioHundredths)};
        return true;
    };
    return ReportLayout::of(m_kind.window).describe({}, printedAt, webAddress, std::move(next));
}

} // namespace orvalo
