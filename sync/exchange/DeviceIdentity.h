#pragma once

#include "sync/logic/DeviceKeys.h"
#include "sync/logic/SecretKey.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace orvalo::sync {

// Who this program folder is on this computer: its device id and signing keys, and the household
// it syncs with. Kept in the user's config folder, one file per program folder (named by a hash of
// its path), mode 0600 and sealed by the per-user secret box, which mixes in the machine's identity.
// So a program folder copied to another path or another computer finds no identity of its own and
// gets a new one: its book's device (SyncBook) is then not this identity's, and it must join anew.
struct DeviceIdentity
{
    struct Household
    {
        QString folder; // the folder the user picked; orvalo-sync/ is inside it
        QByteArray id;
        SecretKey key;
    };

    QString programFolder; // canonical path this identity is bound to
    DeviceKeys keys;
    std::optional<Household> household;
    // Public keys of the household's devices as first seen; a record naming one of them with
    // another key is not believed.
    std::map<DeviceId, QByteArray> pinned;

    // The identity of the program folder at root; a new one, saved, when it has none here.
    static DeviceIdentity ofProgramFolder(const QString &root);
    static QString storePath(const QString &root);
    // Throws std::runtime_error when the file cannot be written.
    void save() const;
};

} // namespace orvalo::sync
