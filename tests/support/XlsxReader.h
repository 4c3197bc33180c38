#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo::test {

// Reads back what a test needs of an .xlsx file: the first sheet's cells (shared or inline
// strings, numbers), merges, column widths, page set-up and footer, and each cell's font, border
// and number format.
struct XlsxSheet
{
    struct Font
    {
        QString name;
        double size = 0;
        bool bold = false;
    };
    struct Style
    {
        Font font;
        bool thinBorderAllSides = false;
        bool centred = false; // horizontally and vertically
        QString numberFormat = QStringLiteral("General"); // the format code
    };

    // "B3" -> text as a spreadsheet shows it: a number through its cell's number format (those
    // the exports use: "0", "0.00", "#,##0.00", "0.00%", "yyyy-mm-dd"; others as stored).
    QHash<QString, QString> cells;
    QHash<QString, QString> types;      // "B3" -> the cell's t attribute: "s", "inlineStr", "str", or "n" for a number; none when blank
    QHash<QString, double> numbers;     // "B3" -> the stored value of a numeric cell
    QHash<QString, int> cellStyles;     // "B3" -> index into styles
    QList<Style> styles;
    QStringList merges;                 // "A1:G1"
    QHash<int, double> widths;          // column number (1 is A) -> stored width
    QString orientation;                // "landscape", "portrait" or empty
    QHash<QString, double> margins;     // "left", "right", "top", "bottom" in inches
    QString footer;                     // the odd-page footer as stored
    int lastRow = 0;

    Style style(const QString &cell) const { return styles.value(cellStyles.value(cell)); }
    bool isNumber(const QString &cell) const { return types.value(cell) == QLatin1String("n"); }
    QStringList row(int row, int columns) const;
    // What each cell of a row holds, one letter a cell: t text, - blank or absent, and numbers by
    // their format: c "0", a "#,##0.00", r "0.00", p "0.00%", d "yyyy-mm-dd", n any other.
    QString kinds(int row, int columns) const;

    // Empty (lastRow 0, no cells) when the file cannot be read.
    static XlsxSheet read(const QString &path);
};

} // namespace orvalo::test
