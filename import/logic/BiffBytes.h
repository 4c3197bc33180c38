#pragma once

#include "import/logic/WorkbookReader.h"

#include <QByteArrayView>
#include <QtEndian>

namespace orvalo::BiffBytes {

// A little-endian value of an .xls file's bytes; a value past the end is a damaged file.
template <typename T>
T at(QByteArrayView b, qsizetype offset)
{
    if (offset < 0 || offset + qsizetype(sizeof(T)) > b.size())
        throw WorkbookError(WorkbookReader::damagedMessage());
    return qFromLittleEndian<T>(b.data() + offset);
}

inline quint16 u16(QByteArrayView b, qsizetype offset) { return at<quint16>(b, offset); }
inline quint32 u32(QByteArrayView b, qsizetype offset) { return at<quint32>(b, offset); }

} // namespace orvalo::BiffBytes
