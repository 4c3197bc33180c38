#pragma once

#include "import/logic/WorkbookSheet.h"

#include <map>

namespace orvalo {

// Gathers the cells of a sheet in any order, within the workbook limits, and gives the sheet.
// What it keeps is counted in bytes as it grows, so a hostile sheet is refused before it is held.
class SheetCollector
{
public:
    // row from 1, column from 0
    void put(int row, int column, const QString &text);
    // A formula cell without a stored result.
    void markUncomputed(int row, int column);
    // Whether a cell was given a text or marked.
    bool holds(int row, int column) const;
    // The first row with any text is the heading row.
    WorkbookSheet sheet() const;

private:
    struct Row
    {
        QStringList cells;
        QList<int> uncomputed;
    };
    Row &rowAt(int row, int column);
    void spend(qint64 bytes);

    std::map<int, Row> m_rows;
    qint64 m_bytes = 0;
};

} // namespace orvalo
