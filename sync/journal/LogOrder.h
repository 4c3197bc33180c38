#pragma once

#include <QString>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// The order the fund-flow log is read in. A book of one computer keeps the order its rows were
// written in (ID). A synced book's rows keep their local IDs when a merge replays them after an
// earlier op, so ID order differs between devices; it is read in the merged order (theSeq) instead,
// one order everywhere, which is also the order its balances-after were computed in.
struct LogOrder
{
    QString where;      // to AND onto the query: lets the partial index on theSeq serve it
    QString ascending;  // " ORDER BY ..."
    QString descending; // the same, newest first

    static LogOrder of(Database &db, const QString &book);
};

} // namespace orvalo::sync
