#pragma once

#include <QString>
#include <optional>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// Two copies of a synced book compared as replay must leave them: every replicated row by GID, with
// the local IDs it holds of other rows read as their GIDs, the balances, the log and its
// balances-after, the kept totals and the aggregates. Local IDs themselves may differ.
class BookDump
{
public:
    // The first difference, in words; nothing when the two are the same book.
    static std::optional<QString> firstDifference(Database &a, const QString &bookA, Database &b, const QString &bookB);
};

} // namespace orvalo::sync
