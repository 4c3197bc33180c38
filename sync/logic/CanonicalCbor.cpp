/*
 * Turns a QCborValue into one fixed byte form and accepts only that form back. append() walks the
 * value recursively, writing each item's head through appendHead(), and gives up on the first item
 * it cannot express. decode() leans on the encoder: it parses, encodes again and compares, so a
 * change to the encoder also changes which stored bytes are accepted.
 */
#include "sync/logic/CanonicalCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <algorithm>
#include <utility>
#include <vector>

namespace orvalo::sync::CanonicalCbor {

namespace {

enum Major : quint8 { Unsigned = 0, Negative = 1, Bytes = 2, Text = 3, Array = 4, Map = 5, Simple = 7 };

// Picks the shortest head that fits: 10 goes into the first byte itself, while 500 needs two more,
// giving 0x19 0x01 0xf4.
void appendHead(QByteArray &out, Major major, quint64 value)
{
    const quint8 m = quint8(major << 5);
    if (value < 24) {
        out.append(char(m | value));
        return;
    }
    int width = 8;
    quint8 info = 27;
    if (value <= 0xff) {
        width = 1;
        info = 24;
    } else if (value <= 0xffff) {
        width = 2;
        info = 25;
    } else if (value <= 0xffffffffu) {
        width = 4;
        info = 26;
    }
    out.append(char(m | info));
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

bool append(QByteArray &out, const QCborValue &value, int depth)
{
    // The outermost value has depth 0, so 64 levels of nesting below it pass and the next one
    // fails.
    if (depth > 64) // ops are shallow; a deep value is a fault, not data
        return false;
    switch (value.type()) {
    case QCborValue::Integer: {
        const qint64 n = value.toInteger();
        if (n >= 0)
            appendHead(out, Unsigned, quint64(n));
        else
            appendHead(out, Negative, quint64(-(n + 1)));
        return true;
    }
    case QCborValue::ByteArray: {
        const QByteArray b = value.toByteArray();
        appendHead(out, Bytes, quint64(b.size()));
        out.append(b);
        return true;
    }
    case QCborValue::String: {
        // The head counts UTF-8 bytes, not characters, so the text is converted before its size is
        // taken.
        const QByteArray t = value.toString().toUtf8();
        appendHead(out, Text, quint64(t.size()));
        out.append(t);
        return true;
    }
    case QCborValue::Array: {
        const QCborArray a = value.toArray();
        appendHead(out, Array, quint64(a.size()));
        for (const QCborValue &item : a)
            if (!append(out, item, depth + 1))
                return false;
        return true;
    }
    case QCborValue::Map: {
        const QCborMap m = value.toMap();
        // Keys are sorted by their encoded bytes, which differs from text order: "b" (61 62) comes
        // before "aa" (62 61 61) because the head holds the length.
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        entries.reserve(size_t(m.size()));
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
            QByteArray k, v;
            if (!append(k, it.key(), depth + 1) || !append(v, it.value(), depth + 1))
                return false;
            entries.emplace_back(std::move(k), std::move(v));
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        // Sorting puts equal keys side by side, so comparing neighbours finds every duplicate.
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].first == entries[i - 1].first)
                return false;
        appendHead(out, Map, quint64(entries.size()));
        for (const auto &[k, v] : entries) {
            out.append(k);
            out.append(v);
        }
        return true;
    }
    case QCborValue::False:
        out.append(char(0xf4));
        return true;
    case QCborValue::True:
        out.append(char(0xf5));
        return true;
    case QCborValue::Null:
        out.append(char(0xf6));
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QByteArray> encode(const QCborValue &value)
{
    QByteArray out;
    // A failure deep inside leaves partial bytes in out, which are dropped here.
    if (!append(out, value, 0))
        return std::nullopt;
    return out;
}

std::optional<QCborValue> decode(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        return std::nullopt;
    // Re-encoding gives back the same bytes only for a canonical item with nothing after it.
    const auto again = encode(value);
    // For example, 18 05 parses as 5 but encodes again as the single byte 05, so it is refused.
    if (!again || *again != bytes)
        return std::nullopt;
    return value;
}

} // namespace orvalo::sync::CanonicalCbor
