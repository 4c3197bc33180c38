#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvalo {

// What a cell's text stands for, so that a spreadsheet holds a number or a date it can compute
// with: amounts and ratios with two decimals, counts whole, shares as percentages, dates
// "yyyy-mm-dd". A text that is not of its kind (an empty sum, "合计") stays text.
enum class CellKind { Text, Amount, Count, Date, Share, Ratio };

// A window's list as a workbook: everything the one writer needs, described as data. Row 1 holds
// the merged title, row 2 the headers, rows from 3 the listed rows (a running number first), and
// then the total row; borders run from the headers to the total row.
struct ListExport
{
    struct Column
    {
        QString header;
        double width = 10; // in characters; 0 keeps the spreadsheet's default
        // Of the listed rows' values; column A holds the running numbers whatever it says. A
        // total under a column of amounts or ratios is one too, any other total is a count.
        CellKind kind = CellKind::Text;
    };

    struct PageSetup
    {
        enum class Orientation { Unchanged, Portrait, Landscape };
        Orientation orientation = Orientation::Unchanged;
        // Margins in points; unset ones keep the spreadsheet's default.
        std::optional<double> left, right, top, bottom;
    };

    QString book;         // the title starts with the book's name
    QString titleSuffix;  // "-收入表"
    // "yyyy-mm-dd" from and to, named in the title whether or not the date condition is on.
    std::optional<std::pair<QString, QString>> dateRange;
    QList<Column> columns; // column A (the running number) included
    bool boldHeader = false;
    // The listed rows' values without the running number, one row per call; false when done.
    // Rows are pulled one at a time so that a long list never stands in memory whole.
    std::function<bool(QStringList &row)> nextRow;
    qint64 rowCount = 0; // how many rows nextRow gives, to show progress; 0 when not known
    // The total row's cells by column index; A holds "合计" unless given here.
    QList<std::pair<int, QString>> totals;
    PageSetup page;

    QString title() const;
};

// The page footer: "Orvalo", the web address and the page numbers, in the footer codes of a
// spreadsheet (a literal & doubled).
QString exportFooter(const QString &webAddress);

} // namespace orvalo
