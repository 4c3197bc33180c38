#pragma once

#include "reports/logic/ListExport.h"

#include <QList>
#include <QMap>
#include <QString>
#include <utility>

namespace orvalo {

// A workbook sheet laid out cell by cell, for the exports whose layout is more than one list:
// texts, merged ranges, looks over ranges, column widths and the page set-up. Rows and columns
// count from 0 (row 0 is the sheet's row 1, column 0 is A).
struct SheetExport
{
    // A cell's text and what it stands for.
    struct Cell
    {
        Cell(const QString &text = {}, CellKind kind = CellKind::Text) : text(text), kind(kind) {}
        Cell(const char *text) : text(QString::fromUtf8(text)) {}
        QString text;
        CellKind kind = CellKind::Text;
    };

    struct Range
    {
        int top = 0, left = 0, bottom = 0, right = 0; // inclusive
    };

    // A look laid over a range adds to the looks laid before it: flags add up, a font name or size replaces.
    struct Look
    {
        QString font = {};
        double size = 0; // points; 0 keeps the default
        bool bold = false;
        bool centred = false;  // horizontally and vertically
        bool bordered = false; // thin lines on every side of every cell

        bool operator==(const Look &) const = default;
    };

    QString book;        // the file is named after the book and the suffix
    QString titleSuffix; // "-收支统计表"
    QList<double> widths; // in characters, from column A; columns beyond keep the default
    ListExport::PageSetup page;

    void set(int row, int column, const Cell &cell) { m_cells.insert({row, column}, cell); }
    QString text(int row, int column) const { return m_cells.value({row, column}).text; }
    CellKind kind(int row, int column) const { return m_cells.value({row, column}).kind; }
    void merge(const Range &range) { m_merges.append(range); }
    void lay(const Range &range, const Look &look) { m_looks.append({range, look}); }

    // The look of one cell: every look laid over it, in order.
    Look lookAt(int row, int column) const;
    // Every written or styled cell, in row order.
    QList<std::pair<int, int>> cells() const;
    const QList<Range> &merges() const { return m_merges; }

private:
    QMap<std::pair<int, int>, Cell> m_cells;
    QList<Range> m_merges;
    QList<std::pair<Range, Look>> m_looks;
};

} // namespace orvalo
