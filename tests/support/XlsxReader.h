#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo::test {

// Reads back what a test needs of an .xlsx file: the first sheet's cells (shared or inline
// strings), merges, column widths, page set-up and footer, and each cell's font and border.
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
    };

    QHash<QString, QString> cells;      // "B3" -> text
    QHash<QString, int> cellStyles;     // "B3" -> index into styles
    QList<Style> styles;
    QStringList merges;                 // "A1:G1"
    QHash<int, double> widths;          // column number (1 is A) -> stored width
    QString orientation;                // "landscape", "portrait" or empty
    QHash<QString, double> margins;     // "left", "right", "top", "bottom" in inches
    QString footer;                     // the odd-page footer as stored
    int lastRow = 0;

    Style style(const QString &cell) const { return styles.value(cellStyles.value(cell)); }
    QStringList row(int row, int columns) const;

    // Empty (lastRow 0, no cells) when the file cannot be read.
    static XlsxSheet read(const QString &path);
};

} // namespace orvalo::test
