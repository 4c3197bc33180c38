/*
 * Works out from a sheet's stored texts, looks and merges how one cell looks and which cells hold
 * anything.
 */
#include "reports/logic/SheetExport.h"

#include <set>

namespace orvalo {

namespace {

bool inside(const SheetExport::Range &r, int row, int column)
{
    return row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
}

} // namespace

SheetExport::Look SheetExport::lookAt(int row, int column) const
{
    Look look;
    for (const auto &[range, laid] : m_looks) {
        if (!inside(range, row, column))
            continue;
        // An empty name or a size of 0 means unset, so a bold look laid over a 14-point one keeps
        // the 14.
        if (!laid.font.isEmpty())
            look.font = laid.font;
        if (laid.size > 0)
            look.size = laid.size;
        look.bold = look.bold || laid.bold;
        look.centred = look.centred || laid.centred;
        look.bordered = look.bordered || laid.bordered;
    }
    return look;
}

QList<std::pair<int, int>> SheetExport::cells() const
{
    // The set drops cells met twice, as text and under a look, and sorts by row, then column.
    std::set<std::pair<int, int>> all;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        all.insert(it.key());
    for (const auto &[range, look] : m_looks)
        for (int row = range.top; row <= range.bottom; ++row)
            for (int column = range.left; column <= range.right; ++column)
                all.insert({row, column});
    // A merge adds just its top-left cell.
    for (const Range &range : m_merges)
        all.insert({range.top, range.left});
    return {all.begin(), all.end()};
}

} // namespace orvalo
