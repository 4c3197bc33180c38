/*
 * Supplies the two fixed configurations of the analysis window and the order in which it offers
 * its groupings.
 */
#include "reports/logic/AnalysisKind.h"

namespace orvalo {

// Both objects are function statics, so the returned reference stays valid for callers that keep
// it. A side other than Income gets the expense configuration.
const AnalysisKind &AnalysisKind::of(EntrySide side)
{
    static const AnalysisKind income{
        .window = QStringLiteral("TfrmE_I"),
        .side = EntrySide::Income,
        .caption = QStringLiteral("收入分析"),
        .dateTick = QStringLiteral("收入日期"),
        .categoryTick = QStringLiteral("收入类别"),
        .categories = LookupKind::IncomeCategories,
        .categoryTable = QStringLiteral("InD"),
        .categoryColumn = QStringLiteral("IName"),
        .titleSuffix = QStringLiteral("-收入分析表"),
    };
    static const AnalysisKind expense{
        .window = QStringLiteral("TfrmE_O"),
        .side = EntrySide::Expense,
        .caption = QStringLiteral("支出分析"),
        .dateTick = QStringLiteral("支出日期"),
        .categoryTick = QStringLiteral("支出类别"),
        .categories = LookupKind::ExpenseCategories,
        .categoryTable = QStringLiteral("OutD"),
        .categoryColumn = QStringLiteral("OName"),
        .titleSuffix = QStringLiteral("-支出分析表"),
    };
    return side == EntrySide::Income ? income : expense;
}

QStringList AnalysisKind::items() const
{
    // The logic lists them category, account, member, day, month, year.
    const QStringList items = Statistics::analysisItems(side);
    // The indexes depend on the order Statistics::analysisItems() returns: its items 3, 4 and 5
    // (day, month, year) move to the front, followed by member, category and account.
    return {items[3], items[4], items[5], items[2], items[0], items[1]};
}

QString AnalysisKind::firstItem() const
{
    // Index 1 is the month only in the reordered list; in the logic's own list it is the account.
    return items().at(1);
}

} // namespace orvalo
