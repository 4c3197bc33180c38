#include "import/logic/SheetCollector.h"

#include "import/logic/WorkbookReader.h"

namespace orvalo {

bool SheetRow::isBlank() const
{
    for (const QString &c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

int WorkbookSheet::column(const QString &heading) const
{
    for (int i = 0; i < headings.size(); ++i)
        if (headings[i].trimmed() == heading)
            return i;
    return -1;
}

void SheetCollector::put(int row, int column, const QString &text)
{
    if (row < 1 || row > WorkbookLimits::Rows || column < 0 || column >= WorkbookLimits::Columns)
        throw WorkbookError(WorkbookReader::damagedMessage());
    if (text.size() > WorkbookLimits::TextLength)
        throw WorkbookError(WorkbookReader::tooLargeMessage());
    if (text.isEmpty())
        return;
    QStringList &cells = m_rows[row];
    if (cells.size() <= column) {
        m_cells += column + 1 - cells.size();
        if (m_cells > WorkbookLimits::Cells)
            throw WorkbookError(WorkbookReader::tooLargeMessage());
        cells.resize(column + 1);
    }
    cells[column] = text;
}

WorkbookSheet SheetCollector::sheet() const
{
    WorkbookSheet sheet;
    auto blank = [](const QStringList &cells) { return SheetRow{0, cells}.isBlank(); };
    auto it = m_rows.begin();
    while (it != m_rows.end() && blank(it->second))
        ++it;
    if (it == m_rows.end())
        return sheet;
    sheet.headings = it->second;
    const int headingRow = it->first;
    int lastRow = headingRow;
    for (auto r = m_rows.rbegin(); r != m_rows.rend() && r->first > headingRow; ++r) {
        if (!blank(r->second)) {
            lastRow = r->first;
            break;
        }
    }
    int width = int(sheet.headings.size());
    sheet.rows.reserve(lastRow - headingRow);
    for (int number = headingRow + 1; number <= lastRow; ++number) {
        const auto found = m_rows.find(number);
        sheet.rows.append({number, found == m_rows.end() ? QStringList() : found->second});
        width = std::max(width, int(sheet.rows.last().cells.size()));
    }
    sheet.headings.resize(width);
    return sheet;
}

} // namespace orvalo
