#pragma once

#include "sync/logic/OpRecord.h"

#include <QString>
#include <chrono>
#include <vector>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

// How replay took an op; every op ends in exactly one of these.
struct OpState
{
    static constexpr const char *Applied = "applied";
    // Applied over a concurrent edit of the same row: this version won, the other is kept in its op.
    static constexpr const char *Won = "won";
    // Not applied: its row moved on (a stale delete), or the engine refused it.
    static constexpr const char *Skipped = "skipped";
    static constexpr const char *Refused = "refused";
};

// Brings other devices' ops into the synced book: one transaction; ops already held are ignored, an op
// waits until every earlier op of its device is here; new ops that all sort after the book's tip are
// applied in order; otherwise the book is rewound by its before-images to where the earliest new op
// belongs and the rest replayed in the one canonical order, or, when the before-images do not reach
// back that far, rebuilt from its genesis snapshot and every op (local IDs kept either way). Derived state is always the engine's.
class SyncMerge
{
public:
    struct Result
    {
        int received = 0, applied = 0, refused = 0, waiting = 0;
        int rewound = 0; // ops taken back and replayed after the new ones
        bool rebuilt = false;
        int left = 0; // new ops that sort after the tip, left for the next call when the slice ran out
    };
    // With a slice, new ops that only append are applied in transactions of about that length, so
    // another writer waits at most that long: the call returns when a slice ends and the rest is left
    // (Result::left) for the next call. A rewind or rebuild is always one transaction.
    static Result merge(TfrmDM &dm, std::vector<OpRecord> ops, std::chrono::milliseconds slice = {});

    // Makes this database a new device's copy of a synced book: the book's genesis snapshot, written
    // as this device. The book's ops come after it by merge(). A device starting from a checkpoint
    // loads the checkpoint's rows instead and keeps the genesis snapshot for rebuilds.
    static void join(TfrmDM &dm, const QByteArray &snapshot, const Gid &book, const DeviceId &device,
                     const QByteArray &genesisSnapshot = {});

    // Replays one op in its own savepoint and stores it with its state; returns the state.
    static QString applyOne(TfrmDM &dm, const OpRecord &op);

    // Replays every op of the book in canonical order onto its genesis snapshot, in place.
    static void rebuild(TfrmDM &dm, const std::vector<OpRecord> &ops);
};

} // namespace orvalo::sync
