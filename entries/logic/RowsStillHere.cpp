/*
 * Resolves an op's GIDs to local row IDs one by one, so a RowMissing drops its own entry and no
 * other.
 */
#include "entries/logic/RowsStillHere.h"

#include "sync/journal/ReplayContext.h"

namespace orvalo {

QList<qint64> rowsStillHere(const sync::ReplayContext &op, const QString &table, const char *key)
{
    QList<qint64> ids;
    for (const QCborValue &gid : op.list(key)) {
        try {
            ids << op.row(table, gid);
        } catch (const sync::RowMissing &) {
        }
    }
    return ids;
}

} // namespace orvalo
