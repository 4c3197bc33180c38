#pragma once

#include "reports/logic/SheetExport.h"
#include "reports/logic/StatisticsResults.h"

#include <utility>

namespace orvalo {

class TfrmDM;

// The workbooks of the statistics and analysis windows, written from their last result. The dates
// are the pickers' ("yyyy-mm-dd"), named in the titles whether or not the date condition was on.
class StatisticsWorkbooks
{
public:
    explicit StatisticsWorkbooks(TfrmDM &dm) : m_dm(dm) {}

    // Income, expense, the surplus of the two, and every account of the book with its balance at
    // the second date (read now) and its share of their sum.
    SheetExport incomeExpense(const IncomeExpenseResult &r, const std::pair<QString, QString> &dates) const;
    // Debts and credits side by side, the total row under the longer list.
    SheetExport openAmounts(const OpenAmountResult &r, const std::pair<QString, QString> &dates) const;
    // The analysis groups and their total, without formatting.
    SheetExport analysis(const AnalysisResult &r) const;

private:
    TfrmDM &m_dm;
};

} // namespace orvalo
