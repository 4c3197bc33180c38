#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <compare>
#include <optional>

namespace orvalo::sync {

// A device's 8 random bytes; they open every op id and GID the device mints.
struct DeviceId
{
    static constexpr int Size = 8;
    std::array<quint8, Size> bytes{};

    static DeviceId random();
    static std::optional<DeviceId> fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
    QString toHex() const;
    bool isNull() const;

    auto operator<=>(const DeviceId &) const = default;
};

} // namespace orvalo::sync
