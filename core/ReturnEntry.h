#pragma once

#include <QString>

namespace orvalo {

// The remarks of the income and expense rows an investment's returns write. Such a row moves no
// balance of its own (the return moved the money), so it changes only with the return records and
// has no fund-flow log row.
namespace ReturnEntry {
inline const QString Profit = QStringLiteral("投资收益");
inline const QString Loss = QStringLiteral("投资亏损");
inline const QString Deleted = QStringLiteral("删除投资记录");
} // namespace ReturnEntry

} // namespace orvalo
