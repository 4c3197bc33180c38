#pragma once

#include "core/Progress.h"
#include "import/logic/ImportKind.h"
#include "import/logic/WorkbookSheet.h"

#include <array>

namespace orvalo {

class TfrmDM;

// Books the rows of a sheet as entries of one kind, through the engines that book entries made by
// hand. Every row is checked before anything is written, and all rows are booked in one
// transaction: a sheet is imported whole or not at all. Refusals throw ValidationError whose
// message names the sheet row, the heading and the value.
class SheetImport
{
public:
    SheetImport(TfrmDM &dm, const ImportKind &kind) : m_dm(dm), m_kind(kind) {}

    struct Row
    {
        int number = 0;                                // as the spreadsheet numbers it
        std::array<QString, ImportKind::PartCount> parts; // cut, the date as "yyyy-mm-dd"
        const QString &part(ImportKind::Part p) const { return parts[p]; }
    };

    struct Checked
    {
        QList<Row> rows;
        // The blank row that ended the data when rows with data follow it; 0 when none do.
        int endedAt = 0;
    };

    struct Result
    {
        int count = 0;
        int endedAt = 0;
        bool cancelled = false; // the progress asked to stop: nothing was booked
        // "数据导入 保存成功！" and what was imported.
        QString message() const;
    };

    Checked check(const WorkbookSheet &sheet) const;
    // The progress is told of every row booked; when it answers false the run stops and books nothing.
    Result run(const WorkbookSheet &sheet, const Progress &progress = {});
    // The same for a workbook file, its rows booked as they are read, never all held at once; the same
    // rows booked, the same refusals. The progress's total is 0: the rows are not counted before.
    Result runFile(const QString &path, const Progress &progress = {});
    // Books rows checked already (a sheet's, or those an op carries at replay) in one bulk run, with
    // the refusals of run().
    Result book(const QList<Row> &rows, const Progress &progress = {});

private:
    using Columns = std::array<int, ImportKind::PartCount>;
    // The column of each part; refused when a heading is missing.
    Columns columnsOf(const QStringList &headings) const;
    Row checkRow(const SheetRow &row, const Columns &columns) const;
    Result streamed(const QString &path, const Progress &progress);
    // Refusals name the row.
    void bookRow(const Row &row);
    void bookUnchecked(const Row &row);

    TfrmDM &m_dm;
    const ImportKind &m_kind;
};

} // namespace orvalo
