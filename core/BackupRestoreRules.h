#pragma once

#include "core/Schema.h"

#include <QString>

namespace orvalo::BackupRestoreRules {

// What a value of a column of a backup must be, as an SQL condition on the column: the type our
// declaration gives it, a real calendar date for the dates of a book's rows, and no longer than
// any writer of this program makes it (names as the windows, imports and bills allow; remarks as the
// longest of theirs).
QString valueCondition(const Schema::Table &table, const Schema::Column &column);

// The highest ID a backup's table or counter may hold: beyond it the book could not take a new row
// for long.
inline constexpr qint64 HighestId = qint64(1) << 62;

} // namespace orvalo::BackupRestoreRules
