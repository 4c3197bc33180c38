/*
 * Stores a sheet's cells in a map ordered by row number and builds the finished sheet from it.
 * Each addition is charged to one running byte count before it is stored, and passing the memory
 * limit throws. Once all cells are in, sheet() finds the heading row, drops blank rows at the end
 * and fills the gaps between.
 */
#include "import/logic/SheetCollector.h"

#include "import/logic/WorkbookReader.h"

namespace orvalo {

// A row holding only an uncomputed formula is not blank, so it cannot be dropped or taken for the
// end of the data.
bool SheetRow::isBlank() const
{
    if (!uncomputed.isEmpty())
        return false;
    for (const QString &c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

// Spaces around the sheet's heading are ignored, but case counts. Of two equal headings the
// leftmost is found; -1 means none.
int WorkbookSheet::column(const QString &heading) const
{
    for (int i = 0; i < headings.size(); ++i)
        if (headings[i].trimmed() == heading)
            return i;
    return -1;
}

namespace {

// What the kept data costs: a slot per cell position, a text's characters and its allocation.
constexpr qint64 SlotBytes = sizeof(QString);
constexpr qint64 TextOverhead = 32;
constexpr qint64 RowBytes = sizeof(SheetRow) + 32;

} // namespace

// The count only grows: writing a cell again is charged again, though the old text is gone.
void SheetCollector::spend(qint64 bytes)
{
    m_bytes += bytes;
    if (m_bytes > WorkbookLimits::SheetMemory)
        throw WorkbookError(WorkbookReader::tooLargeMessage());
}

SheetCollector::Row &SheetCollector::rowAt(int row, int column)
{
    if (row < 1 || row > WorkbookLimits::Rows || column < 0 || column >= WorkbookLimits::Columns)
        throw WorkbookError(WorkbookReader::damagedMessage());
    const auto found = m_rows.find(row);
    if (found != m_rows.end())
        return found->second;
    spend(RowBytes);
    return m_rows[row];
}

void SheetCollector::put(int row, int column, const QString &text)
{
    if (text.size() > WorkbookLimits::TextLength)
        throw WorkbookError(WorkbookReader::tooLargeMessage());
    if (row < 1 || row > WorkbookLimits::Rows || column < 0 || column >= WorkbookLimits::Columns)
        throw WorkbookError(WorkbookReader::damagedMessage());
    // An empty text creates no row and leaves a text already stored in the cell as it is.
    if (text.isEmpty())
        return;
    // Counted before anything is allocated for it.
    const qsizetype have = m_rows.count(row) ? m_rows.at(row).cells.size() : 0;
    // Only new slots are charged: with 3 cells present, "abc" in column 5 costs 32 + 6 bytes and 3
    // slots.
    spend(TextOverhead + 2 * text.size() + (column >= have ? (column + 1 - have) * SlotBytes : 0));
    QStringList &cells = rowAt(row, column).cells;
    if (cells.size() <= column)
        cells.resize(column + 1);
    cells[column] = text;
}

void SheetCollector::markUncomputed(int row, int column)
{
    spend(sizeof(int));
    rowAt(row, column).uncomputed << column;
}

bool SheetCollector::holds(int row, int column) const
{
    const auto found = m_rows.find(row);
    if (found == m_rows.end())
        return false;
    const Row &r = found->second;
    return (column < r.cells.size() && !r.cells[column].isEmpty()) || r.uncomputed.contains(column);
}

WorkbookSheet SheetCollector::sheet() const
{
    WorkbookSheet sheet;
    auto blank = [](const Row &row) { return SheetRow{0, row.cells, row.uncomputed}.isBlank(); };
    auto it = m_rows.begin();
    while (it != m_rows.end() && blank(it->second))
        ++it;
    if (it == m_rows.end())
        return sheet;
    sheet.headings = it->second.cells;
    const int headingRow = it->first;
    int lastRow = headingRow;
    // Searches backwards for the last row with content. If there is none below the heading,
    // lastRow stays at the heading and no data rows result.
    for (auto r = m_rows.rbegin(); r != m_rows.rend() && r->first > headingRow; ++r) {
        if (!blank(r->second)) {
            lastRow = r->first;
            break;
        }
    }
    // Every row number between the heading and the last row is kept, blank or not: counted too.
    if (m_bytes + qint64(lastRow - headingRow) * RowBytes > WorkbookLimits::SheetMemory)
        throw WorkbookError(WorkbookReader::tooLargeMessage());
    int width = int(sheet.headings.size());
    sheet.rows.reserve(lastRow - headingRow);
    // With the heading in row 2 and data in rows 3 and 5, row 4 is added empty, so position and
    // row number stay in step.
    for (int number = headingRow + 1; number <= lastRow; ++number) {
        const auto found = m_rows.find(number);
        if (found == m_rows.end())
            sheet.rows.append({number, {}, {}});
        else
            sheet.rows.append({number, found->second.cells, found->second.uncomputed});
        width = std::max(width, int(sheet.rows.last().cells.size()));
    }
    // Columns beyond the heading row's own cells get empty headings, so the headings reach as far
    // as the longest row.
    sheet.headings.resize(width);
    return sheet;
}

} // namespace orvalo
