#pragma once

#include "sync/logic/Gid.h"

#include <QByteArray>

namespace orvalo {
class Database;
class TfrmDM;
} // namespace orvalo

namespace orvalo::sync {

// The synced book as it stands, with every op held and how replay took each: where a new device
// starts once every device has acknowledged all of it, so it loads the book instead of replaying
// the household's whole history. Nothing can sort before a point every device has acknowledged, so
// the ops it carries are never rewound; a rebuild still starts from the genesis snapshot.
class Checkpoint
{
public:
    // The picture, compressed.
    static QByteArray take(Database &db, const Gid &book);
    // How many ops a picture holds; std::runtime_error when it is damaged.
    static qint64 opsIn(const QByteArray &checkpoint);
    // Makes this database a new device's copy of the book from a picture and the book's genesis
    // snapshot (kept for rebuilds), written as this device. The ops after it come by merge().
    static void join(TfrmDM &dm, const QByteArray &checkpoint, const QByteArray &genesisSnapshot, const Gid &book,
                     const DeviceId &device);
};

} // namespace orvalo::sync
