#include "sync/journal/LogOrder.h"

#include "sync/journal/SyncJournal.h"

namespace orvalo::sync {

LogOrder LogOrder::of(Database &db, const QString &book)
{
    if (!SyncJournal::state(db, book))
        return {QString(), QStringLiteral(" ORDER BY ID"), QStringLiteral(" ORDER BY ID DESC")};
    // Every log row of a synced book carries its place: genesis and every op number theirs.
    return {QStringLiteral(" AND theSeq IS NOT NULL"), QStringLiteral(" ORDER BY theSeq, ID"),
            QStringLiteral(" ORDER BY theSeq DESC, ID DESC")};
}

} // namespace orvalo::sync
