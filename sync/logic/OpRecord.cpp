/*
 * Writes an op as one canonical CBOR map with nine text keys and reads it back. Encoding gathers
 * deps and base into maps of their own, with ids as byte strings, and leaves the final form to
 * CanonicalCbor. Decoding runs the other way: the bytes, then the field types and ranges, then the
 * entries of the two inner maps, and the first failure drops the whole record. The order at the
 * end looks at stamp and id alone, so an op's contents play no part in it.
 */
#include "sync/logic/OpRecord.h"

#include "sync/logic/CanonicalCbor.h"

#include <QCborArray>
#include <QRegularExpression>
#include <stdexcept>
#include <tuple>

namespace orvalo::sync {

namespace {

const QString IdKey = QStringLiteral("id");
const QString HlcKey = QStringLiteral("hlc");
const QString DepsKey = QStringLiteral("deps");
const QString FmtKey = QStringLiteral("fmt");
const QString BookKey = QStringLiteral("book");
const QString KindKey = QStringLiteral("kind");
const QString TodayKey = QStringLiteral("today");
const QString ArgsKey = QStringLiteral("args");
const QString BaseKey = QStringLiteral("base");

// Checks the shape alone, not the calendar: 2024-13-45 passes, 2024-1-5 does not.
bool isDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch();
}

} // namespace

QByteArray OpRecord::encode() const
{
    QCborMap depsMap;
    for (const auto &[device, seq] : deps) {
        // Refused here because decode refuses it too: a record written with such a seq could not
        // be read back.
        if (!OpId::validSeq(seq))
            throw std::invalid_argument("dependency seq out of range");
        depsMap.insert(QCborValue(device.toBytes()), qint64(seq));
    }
    QCborMap baseMap;
    for (const auto &[gid, version] : base)
        baseMap.insert(QCborValue(gid.toBytes()), QCborValue(version.toBytes()));
    QCborMap m;
    m.insert(IdKey, QCborValue(id.toBytes()));
    // Qt holds CBOR integers as signed 64-bit values and decode refuses negative ones, so the
    // packed stamp has to stay below 2^63.
    m.insert(HlcKey, qint64(hlc.packed));
    m.insert(DepsKey, depsMap);
    m.insert(FmtKey, fmt);
    m.insert(BookKey, QCborValue(book.toBytes()));
    m.insert(KindKey, kind);
    m.insert(TodayKey, today);
    m.insert(ArgsKey, args);
    m.insert(BaseKey, baseMap);
    const auto bytes = CanonicalCbor::encode(m);
    if (!bytes)
        throw std::invalid_argument("op arguments cannot be encoded canonically");
    return *bytes;
}

std::optional<OpRecord> OpRecord::decode(const QByteArray &bytes)
{
    const auto value = CanonicalCbor::decode(bytes);
    if (!value || !value->isMap())
        return std::nullopt;
    const QCborMap m = value->toMap();
    // A tenth key is refused, so a field this code does not know cannot be dropped silently.
    if (m.size() != 9)
        return std::nullopt;
    OpRecord op;
    // A missing or wrongly typed value gives an empty array, which fails the id's size check.
    const auto id = OpId::fromBytes(m.value(IdKey).toByteArray());
    const auto book = Gid::fromBytes(m.value(BookKey).toByteArray());
    const QCborValue hlc = m.value(HlcKey);
    const QCborValue fmt = m.value(FmtKey);
    if (!id || !book || !hlc.isInteger() || hlc.toInteger() < 0 || !fmt.isInteger()
        || fmt.toInteger() < 1 || fmt.toInteger() > 0xffff || !m.value(KindKey).isString()
        || !m.value(TodayKey).isString() || !m.value(ArgsKey).isMap() || !m.value(DepsKey).isMap()
        || !m.value(BaseKey).isMap())
        return std::nullopt;
    op.id = *id;
    op.book = *book;
    op.hlc = HlcStamp{quint64(hlc.toInteger())};
    op.fmt = int(fmt.toInteger());
    op.kind = m.value(KindKey).toString();
    op.today = m.value(TodayKey).toString();
    if (op.kind.isEmpty() || !isDate(op.today))
        return std::nullopt;
    op.args = m.value(ArgsKey).toMap();
    const QCborMap depsMap = m.value(DepsKey).toMap();
    for (auto it = depsMap.constBegin(); it != depsMap.constEnd(); ++it) {
        const auto device = DeviceId::fromBytes(it.key().toByteArray());
        // A negative value becomes at least 2^63 in the cast, far beyond 40 bits, so validSeq
        // refuses it as well.
        if (!it.key().isByteArray() || !device || !it.value().isInteger()
            || !OpId::validSeq(quint64(it.value().toInteger())))
            return std::nullopt;
        op.deps[*device] = quint64(it.value().toInteger());
    }
    const QCborMap baseMap = m.value(BaseKey).toMap();
    for (auto it = baseMap.constBegin(); it != baseMap.constEnd(); ++it) {
        const auto gid = Gid::fromBytes(it.key().toByteArray());
        const auto version = OpId::fromBytes(it.value().toByteArray());
        if (!it.key().isByteArray() || !it.value().isByteArray() || !gid || !version)
            return std::nullopt;
        op.base[*gid] = *version;
    }
    return op;
}

bool CanonicalOrder::operator()(const OpRecord &a, const OpRecord &b) const
{
    // Ops with different ids never count as equivalent, so a set sorted this way keeps both even
    // at the same stamp.
    return std::tie(a.hlc, a.id.device, a.id.seq) < std::tie(b.hlc, b.id.device, b.id.seq);
}

} // namespace orvalo::sync
