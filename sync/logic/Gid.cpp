/*
 * Packs an op id and a row ordinal into 16 bytes and takes them apart again; the ordinal sits last
 * and big-endian, so the rows of one op sort by ordinal.
 */
#include "sync/logic/Gid.h"

#include "sync/logic/BigEndian.h"

#include <stdexcept>

namespace orvalo::sync {

Gid::Gid(const OpId &op, quint32 ordinal)
{
    // Checked before packing, as three bytes would silently drop the higher bits; ordinal 5 ends
    // the GID in 00 00 05.
    if (ordinal > MaxOrdinal)
        throw std::out_of_range("GID ordinal out of range");
    QByteArray bytes = op.toBytes();
    appendBigEndian(bytes, ordinal, 3);
    for (int i = 0; i < Size; ++i)
        m_bytes[i] = quint8(bytes[i]);
}

std::optional<Gid> Gid::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return std::nullopt;
    const auto op = OpId::fromBytes(bytes.first(OpId::Size));
    if (!op)
        return std::nullopt;
    // Three bytes cannot exceed MaxOrdinal, so the constructor's range check cannot throw here.
    return Gid(*op, quint32(readBigEndian(bytes, OpId::Size, 3)));
}

QByteArray Gid::toBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), Size);
}

QString Gid::toHex() const
{
    return QString::fromLatin1(toBytes().toHex());
}

std::optional<Gid> Gid::fromHex(const QString &hex)
{
    if (hex.size() != 2 * Size)
        return std::nullopt;
    for (QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return fromBytes(QByteArray::fromHex(hex.toLatin1()));
}

OpId Gid::op() const
{
    const QByteArray bytes = toBytes();
    // The slice is exactly DeviceId::Size bytes, the one thing fromBytes() checks, so the
    // dereference holds.
    return OpId{.device = *DeviceId::fromBytes(QByteArrayView(bytes).first(DeviceId::Size)),
                .seq = readBigEndian(bytes, DeviceId::Size, OpId::SeqBytes)};
}

quint32 Gid::ordinal() const
{
    return quint32(readBigEndian(toBytes(), OpId::Size, 3));
}

} // namespace orvalo::sync
