#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvalo::gb18030 {

// GB18030 (bills saved by Chinese Windows programs; GBK is its two-byte part) by one table built
// from Debian's own data, so every system reads a bill alike.

// The text of bytes, strictly: nothing when a byte sequence is not GB18030.
std::optional<QString> decode(QByteArrayView bytes);

// The bytes of text; nothing when it holds a lone surrogate, which no encoding can carry.
std::optional<QByteArray> encode(QStringView text);

} // namespace orvalo::gb18030
