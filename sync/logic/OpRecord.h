#pragma once

#include "sync/logic/Gid.h"
#include "sync/logic/HlcStamp.h"
#include "sync/logic/OpId.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <map>
#include <optional>

namespace orvalo::sync {

// One write use case as it travels: who and when (id, hlc), what it had seen (deps: per device the
// highest seq), its format, the book, the kind ("posting.save"), the "today" it saw, its checked
// input (args, names as GIDs plus the typed text) and the versions of the rows the user edited.
struct OpRecord
{
    static constexpr int CurrentFormat = 1;

    OpId id;
    HlcStamp hlc;
    std::map<DeviceId, quint64> deps;
    int fmt = CurrentFormat;
    Gid book;
    QString kind;
    QString today; // yyyy-mm-dd
    QCborMap args;
    std::map<Gid, OpId> base;

    // The canonical bytes; throws std::invalid_argument for args that cannot be encoded canonically
    // (a float, a tag) or an id out of range.
    QByteArray encode() const;
    // Refuses anything but the canonical bytes of a well-formed record.
    static std::optional<OpRecord> decode(const QByteArray &bytes);

    // The same op: the same canonical bytes (a map's order of insertion does not count).
    bool operator==(const OpRecord &other) const { return encode() == other.encode(); }
};

// The one order every device replays in: HLC, then device, then seq.
struct CanonicalOrder
{
    bool operator()(const OpRecord &a, const OpRecord &b) const;
};

} // namespace orvalo::sync
