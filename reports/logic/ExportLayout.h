#pragma once

#include "reports/logic/ListExport.h"

namespace orvalo {

// The workbook layout of one window's list: what its export differs in from the others.
struct ExportLayout
{
    QString window;       // "TfrmP_In"
    QString titleSuffix;  // "-收入表"
    bool dated = true;    // the title names the date range
    QList<ListExport::Column> columns;
    bool boldHeader = false;
    QList<int> totalColumns; // where the window's totals go, in the order it gives them
    ListExport::PageSetup page;

    // The page of most reports: the spreadsheet's own settings but an 18 mm bottom margin.
    static const ListExport::PageSetup &bottomMarginOnly();

    // The layout of a window; throws std::out_of_range for a window without one.
    static const ExportLayout &of(const QString &window);
    static const QList<ExportLayout> &all();

    // The export of a list laid out this way.
    ListExport describe(const QString &book, const std::pair<QString, QString> &dateRange,
                        std::function<bool(QStringList &)> nextRow, const QStringList &totals) const;
};

} // namespace orvalo
