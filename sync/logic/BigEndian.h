#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace orvalo::sync {

// Fixed-width big-endian fields, so that byte order of an identifier is its numeric order.
inline void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

inline quint64 readBigEndian(QByteArrayView bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

} // namespace orvalo::sync
