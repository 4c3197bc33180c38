#pragma once

#include <QString>

namespace orvalo::sync {

class ReplayContext;

// Replays one op through the use case that recorded it.
using Applier = void (*)(ReplayContext &);

// The applier of an op kind; nullptr for a kind this program does not know.
Applier applierFor(const QString &kind);

} // namespace orvalo::sync
