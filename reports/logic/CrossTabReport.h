#pragma once

#include "reports/logic/ListExport.h"
#include "reports/logic/Statistics.h"

namespace orvalo {

// One of the month-by-group workbooks of the report menu.
struct CrossTabKind
{
    QString menu;      // "收入月报表 &C"
    QString command;   // "按收入类别 &T"
    QString titlePart; // "收入月报表-按收入类别"
    EntrySide side;
    QString by;        // "category", "account" or "member"

    static const QList<CrossTabKind> &all();
    // Throws std::out_of_range for a side and group that have no workbook.
    static const CrossTabKind &of(EntrySide side, const QString &by);
};

// The workbook of a cross-tab: months down, the groups across, a total column and a total row.
// The title, the headers' format and the borders reach column H at least.
ListExport crossTabWorkbook(const QString &book, const CrossTabKind &kind, const CrossTab &table);

} // namespace orvalo
