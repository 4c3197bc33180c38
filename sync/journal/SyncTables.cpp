/*
 * Names the tables that sync and those that stay local, and builds the sort key of log rows.
 */
#include "sync/journal/SyncTables.h"

#include "core/Schema.h"
#include "sync/logic/BigEndian.h"
#include "sync/logic/OpId.h"

namespace orvalo::sync {

const QStringList &localBookTables()
{
    static const QStringList all{QStringLiteral("SMRX"), QStringLiteral("SMRB"), QStringLiteral("SyncBook")};
    return all;
}

QStringList replicatedTables()
{
    return Schema::replicatedTables();
}

// With a 13-byte op id the key is 24 bytes; only the ordinal's low 24 bits are kept.
QByteArray logOrderKey(quint64 hlc, const QByteArray &opId, quint32 ordinal)
{
    QByteArray key;
    appendBigEndian(key, hlc, 8);
    key.append(opId);
    appendBigEndian(key, ordinal, 3);
    return key;
}

} // namespace orvalo::sync
