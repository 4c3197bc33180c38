#pragma once

#include <QByteArray>
#include <QCborValue>
#include <optional>

namespace orvalo::sync {

// Deterministic CBOR: shortest heads, definite lengths, map keys in bytewise order of their
// encodings, no duplicate keys. Only integers, byte strings, text, arrays, maps, booleans and null
// are allowed (no floats: money is integral), so the same op is the same bytes on every device.
namespace CanonicalCbor {

// Empty when the value holds a kind that is not allowed or a map with duplicate keys.
std::optional<QByteArray> encode(const QCborValue &value);
// The value, when the bytes are exactly one item in canonical form and nothing else.
std::optional<QCborValue> decode(const QByteArray &bytes);

} // namespace CanonicalCbor
} // namespace orvalo::sync
