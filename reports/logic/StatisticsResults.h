#pragma once

#include "reports/logic/Statistics.h"

namespace orvalo {

// One grid of a statistics window: its groups and the totals over the same rows.
struct GroupedSide
{
    QList<GroupRow> groups;
    GroupTotals totals;
};

// What "统计" of the income and expense statistics found; the grids, labels and workbook show it.
struct IncomeExpenseResult
{
    QString groupItem; // the group item it was computed by, which titles the first columns
    GroupedSide income, expense;

    // Refuses a group item that is none of the items before computing anything.
    static IncomeExpenseResult compute(const Statistics &s, const QString &groupItem, const QString &sortItem,
                                       const ReportFilter &filter);
};

// What "统计" of the debt and credit statistics found.
struct OpenAmountResult
{
    GroupedSide debts, credits;

    static OpenAmountResult compute(const Statistics &s, const ReportFilter &filter);
};

// What "统计" of an analysis window found.
struct AnalysisResult
{
    EntrySide side = EntrySide::Income;
    GroupedSide sums; // the groups' counts are not shown
    bool daily = false; // the groups are days

    static AnalysisResult compute(const Statistics &s, EntrySide side, const QString &item, const ReportFilter &filter);
};

} // namespace orvalo
