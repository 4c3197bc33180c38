#pragma once

#include "import/logic/WorkbookSheet.h"

#include <map>

namespace orvalo {

// Gathers the cells of a sheet in any order, within the workbook limits, and gives the sheet.
class SheetCollector
{
public:
    // row from 1, column from 0
    void put(int row, int column, const QString &text);
    // The first row with any text is the heading row.
    WorkbookSheet sheet() const;

private:
    std::map<int, QStringList> m_rows;
    qint64 m_cells = 0;
};

} // namespace orvalo
