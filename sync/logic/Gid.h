#pragma once

#include "sync/logic/OpId.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <compare>
#include <optional>

namespace orvalo::sync {

// A replicated row's global id: the op that created it (device 8 bytes, seq 5) and the row's
// ordinal within that op (3 bytes). Every device replaying the op mints the same GID.
class Gid
{
public:
    static constexpr int Size = OpId::Size + 3;
    static constexpr quint32 MaxOrdinal = (1u << 24) - 1;

    Gid() = default;
    // Throws std::out_of_range for an ordinal beyond 24 bits or an invalid op id.
    Gid(const OpId &op, quint32 ordinal);

    static std::optional<Gid> fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
    QString toHex() const;
    static std::optional<Gid> fromHex(const QString &hex);

    OpId op() const;
    quint32 ordinal() const;
    bool isNull() const { return m_bytes == std::array<quint8, Size>{}; }

    auto operator<=>(const Gid &) const = default;

private:
    std::array<quint8, Size> m_bytes{};
};

} // namespace orvalo::sync
