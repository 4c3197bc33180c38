#pragma once

#include <QStringList>

namespace orvalo::sync {

// The tables whose rows travel between a household's devices: each row has a GID and a theVer. In the
// order genesis and every op number the rows they create (the schema's order).
QStringList replicatedTables();

// The book tables that stay on one computer: the remembered book and the per-book defaults with the
// remembered password; settings that travel are carried by ops.
const QStringList &localBookTables();

// A log row's place in the merged log: the op's order key (HLC, device, seq) and the row's ordinal,
// big-endian, so byte order is log order.
QByteArray logOrderKey(quint64 hlc, const QByteArray &opId, quint32 ordinal);

} // namespace orvalo::sync
