#pragma once

#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/SyncFolder.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace orvalo::sync {

// The devices whose ops count: the book's first device (the one whose genesis named the book), and
// every device an admitted device admitted by a signed record in its own folder. A device's own
// record (its id and key, signed by that key) lets a device that has the password show that it
// wants in; it writes nothing that counts until admitted.
class Roster
{
public:
    struct Device
    {
        DeviceId id;
        QByteArray publicKey;
        QString pseudonym;
        std::optional<DeviceId> admittedBy; // none for the first device
    };

    // Reads the folder. Keys pinned before win over what the folder says; the keys of the devices
    // found are pinned (*pinsChanged tells whether any was new).
    static Roster read(const SyncFolder &folder, const DeviceIdentity::Household &household, const DeviceId &first,
                       std::map<DeviceId, QByteArray> &pinned, bool *pinsChanged = nullptr);

    const std::vector<Device> &admitted() const { return m_admitted; }
    // Devices that showed their own record and are not admitted.
    const std::vector<Device> &waiting() const { return m_waiting; }
    const Device *find(const DeviceId &id) const;

    static QByteArray devicePayload(const DeviceId &id, const QByteArray &publicKey);

private:
    std::vector<Device> m_admitted;
    std::vector<Device> m_waiting;
};

} // namespace orvalo::sync
