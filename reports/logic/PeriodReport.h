#pragma once

#include "reports/logic/ListExport.h"
#include "reports/logic/ListReport.h"
#include "reports/logic/Statistics.h"

#include <QDate>

namespace orvalo {

// What the yearly report differs in from the monthly one.
struct PeriodKind
{
    QString window;      // "TfrmSZ_M"
    QString caption;     // "收支月报表"
    bool yearly = false;
    QString periodTitle; // "月份"

    static const PeriodKind &monthly();
    static const PeriodKind &yearlyKind();

    // The period a window opens with: twelve whole months up to this one, or last year and this one.
    std::pair<QDate, QDate> initialPeriod(const QDate &today) const;
    // The grid's column titles.
    QStringList headers() const;
};

// The report's rows as computed, with their totals; the grid, the workbook and the print all read it.
class PeriodReport
{
public:
    struct Totals
    {
        WideMoney income, expense, surplus;
        qint64 incomeCount = 0, expenseCount = 0;
    };

    PeriodReport(const PeriodKind &kind, QList<PeriodRow> rows);

    const PeriodKind &kind() const { return m_kind; }
    const QList<PeriodRow> &rows() const { return m_rows; }
    const Totals &totals() const { return m_totals; }

    // A row's values as the grid shows them: amounts with separators, the ratio as "0.50".
    QStringList displayed(int row) const;
    ListExport workbook(const QString &book) const;
    ListReport report(const QDateTime &printedAt, const QString &webAddress) const;

private:
    const PeriodKind &m_kind;
    QList<PeriodRow> m_rows;
    Totals m_totals;
};

} // namespace orvalo
