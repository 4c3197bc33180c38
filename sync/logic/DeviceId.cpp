/*
 * Mints device ids from libsodium's random generator and converts them to and from raw bytes and
 * hex.
 */
#include "sync/logic/DeviceId.h"

#include "sync/logic/Sodium.h"

#include <sodium.h>

namespace orvalo::sync {

DeviceId DeviceId::random()
{
    // The library has to be ready before its random generator is used.
    requireSodium();
    DeviceId id;
    // The all-zero id marks "no device" (a first segment's missing predecessor, an empty field).
    do
        randombytes_buf(id.bytes.data(), id.bytes.size());
    while (id.isNull());
    return id;
}

std::optional<DeviceId> DeviceId::fromBytes(QByteArrayView bytes)
{
    // Size is the only check: an all-zero id is accepted here, so callers that need a real device
    // test isNull().
    if (bytes.size() != Size)
        return std::nullopt;
    DeviceId id;
    for (int i = 0; i < Size; ++i)
        id.bytes[i] = quint8(bytes[i]);
    return id;
}

QByteArray DeviceId::toBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), Size);
}

QString DeviceId::toHex() const
{
    return QString::fromLatin1(toBytes().toHex());
}

bool DeviceId::isNull() const
{
    for (quint8 b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace orvalo::sync
