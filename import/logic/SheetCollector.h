#pragma once

#include "import/logic/WorkbookSheet.h"

#include <functional>
#include <map>

namespace orvalo {

// Gathers the cells of a sheet in any order, within the workbook limits, and gives the sheet.
// What it keeps is counted in bytes as it grows, so a hostile sheet is refused before it is held.
class SheetCollector
{
public:
    // Streaming: each row with any cell goes to the sink once the reader has passed it, so only the
    // row being read is held. Rows must come in order; one that goes back throws Unordered.
    using RowSink = std::function<void(SheetRow &&row)>;
    struct Unordered
    {
    };
    SheetCollector() = default;
    explicit SheetCollector(RowSink sink) : m_sink(std::move(sink)) {}
    // The reader has read every cell: a streaming collector gives its last row.
    void finish();

    // row from 1, column from 0
    void put(int row, int column, const QString &text);
    // A formula cell without a stored result.
    void markUncomputed(int row, int column);
    // Whether a cell was given a text or marked (of the row being read, for a streaming collector).
    bool holds(int row, int column) const;
    // The first row with any text is the heading row (the whole sheet; not for a streaming collector).
    WorkbookSheet sheet() const;

private:
    struct Row
    {
        QStringList cells;
        QList<int> uncomputed;
    };
    Row &rowAt(int row, int column);
    void spend(qint64 bytes);
    // Streaming: gives the rows before this one to the sink.
    void passRowsBefore(int row);

    std::map<int, Row> m_rows;
    qint64 m_bytes = 0;
    RowSink m_sink;
};

} // namespace orvalo
