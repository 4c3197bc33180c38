#pragma once

#include "sync/logic/DeviceId.h"

#include <QByteArray>

namespace orvalo::sync {

// A device's identity: its id and the Ed25519 pair that signs its segments.
struct DeviceKeys
{
    DeviceId id;
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes; never leaves the device

    static DeviceKeys generate();
    QByteArray sign(const QByteArray &message) const;
    static bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);
};

} // namespace orvalo::sync
