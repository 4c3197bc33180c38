/*
 * Runs the queries behind one press of a window's button and bundles them, so that grids, labels
 * and workbooks share one set of figures. Groups and totals come from separate queries given the
 * same filter.
 */
#include "reports/logic/StatisticsResults.h"

namespace orvalo {

IncomeExpenseResult IncomeExpenseResult::compute(const Statistics &s, const QString &groupItem,
                                                 const QString &sortItem, const ReportFilter &filter)
{
    IncomeExpenseResult r;
    r.groupItem = groupItem;
    // The income groups refuse an unknown item before any total is read.
    r.income.groups = s.groups(EntrySide::Income, groupItem, sortItem, filter);
    r.income.totals = s.totals(EntrySide::Income, filter);
    r.expense.groups = s.groups(EntrySide::Expense, groupItem, sortItem, filter);
    r.expense.totals = s.totals(EntrySide::Expense, filter);
    return r;
}

OpenAmountResult OpenAmountResult::compute(const Statistics &s, const ReportFilter &filter)
{
    OpenAmountResult r;
    r.debts = {s.openAmounts(true, filter), s.openAmountTotals(true, filter)};
    r.credits = {s.openAmounts(false, filter), s.openAmountTotals(false, filter)};
    return r;
}

AnalysisResult AnalysisResult::compute(const Statistics &s, EntrySide side, const QString &item,
                                       const ReportFilter &filter)
{
    AnalysisResult r;
    r.side = side;
    // An unknown item yields an empty optional, which compares unequal to Day, so daily is false
    // here and the refusal comes from analysis() on the next line.
    r.daily = Statistics::analysisGroupingOf(side, item) == Grouping::Day;
    r.sums.groups = s.analysis(side, item, filter);
    r.sums.totals = s.totals(side, filter);
    return r;
}

} // namespace orvalo
