#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvalo {

// What an .xls declares, read from its records before FreeXL is let at it: FreeXL allocates the
// declared dimensions of every sheet and the declared count of shared strings as they stand, so a
// tiny file could claim gigabytes. Also what FreeXL does not read at all: the results stored with
// formulas. Throws WorkbookError.
struct LegacyWorkbookScan
{
    struct Formula
    {
        int row = 0;    // from 0
        int column = 0; // from 0
        std::optional<QString> result; // none: the formula's result was not stored
    };
    QList<Formula> formulas; // of the sheet scanned for

    // Refuses a file whose declarations exceed the workbook limits or what the file holds.
    static LegacyWorkbookScan scan(const QString &path, const QString &sheetName);
};

} // namespace orvalo
