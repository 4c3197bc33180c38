#pragma once

#include "core/LookupKind.h"
#include "reports/logic/Statistics.h"

namespace orvalo {

// What the income and the expense analysis differ in.
struct AnalysisKind
{
    QString window;         // "TfrmE_I"
    EntrySide side;
    QString caption;        // "收入分析", also the charts' title
    QString dateTick;       // "收入日期"
    QString categoryTick;   // "收入类别"
    LookupKind categories;
    QString categoryTable;  // typing a category completes from it
    QString categoryColumn;
    QString titleSuffix;    // "-收入分析表"

    static const AnalysisKind &of(EntrySide side);

    // The group list in the window's order (day, month, year, member, category, account) and the
    // item it starts with (the month).
    QStringList items() const;
    QString firstItem() const;
};

} // namespace orvalo
