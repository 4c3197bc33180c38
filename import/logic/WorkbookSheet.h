#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orvalo {

// One data row of a sheet: its row number as the spreadsheet shows it, and its cells as text.
struct SheetRow
{
    int number = 0;
    QStringList cells; // may be shorter than the headings; missing cells are empty
    QList<int> uncomputed = {}; // columns holding a formula without a stored result
    QString cell(int column) const { return column >= 0 && column < cells.size() ? cells[column] : QString(); }
    bool isBlank() const;
};

// The sheet an import reads: the heading row and the rows under it, blank rows in between kept
// as they are, blank rows at the end left out.
struct WorkbookSheet
{
    QStringList headings;
    QList<SheetRow> rows;

    // The column of a heading (surrounding blanks ignored), or -1.
    int column(const QString &heading) const;
};

// A workbook that cannot be read; the message is the user's.
class WorkbookError : public std::runtime_error
{
public:
    explicit WorkbookError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// What a workbook may hold before it is refused: hostile files must not exhaust memory or time.
namespace WorkbookLimits {
inline constexpr int Rows = 1048576;           // the most a sheet can have
inline constexpr int Columns = 16384;
// What the cells kept of a sheet may take, blanks within a row and the rows between included:
// with the shared strings and the reader's own, an import stays well under 300 MB.
inline constexpr qint64 SheetMemory = 160LL << 20;
inline constexpr qint64 StringsMemory = 64LL << 20; // the shared strings as kept
inline constexpr qint64 LegacyCells = 4000000;      // an .xls's declared cell positions, all sheets
inline constexpr int TextLength = 32767;       // the longest text a cell can hold
inline constexpr qint64 SheetBytes = 512LL << 20;   // uncompressed XML of the sheet
inline constexpr qint64 StringsBytes = 256LL << 20; // uncompressed shared strings
inline constexpr qint64 PartBytes = 16LL << 20;     // workbook, relationships, styles
inline constexpr qint64 LegacyFileBytes = 64LL << 20; // an .xls file
} // namespace WorkbookLimits

} // namespace orvalo
