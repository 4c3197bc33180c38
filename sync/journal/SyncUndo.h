#pragma once

#include <QtGlobal>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// Before-images of every change to the synced book's replicated rows, kept by triggers, so a merge
// rewinds to where an earlier op belongs and replays from there instead of rebuilding the book. The
// triggers of derived tables (totals, aggregates) unwind with the rows they count.
class SyncUndo
{
public:
    // Creates the shadow tables and triggers (once, when a book starts to sync here).
    static void install(Database &db);
    // The position now: every change after it can be undone.
    static qint64 mark(Database &db);
    // Undoes every change after the mark, newest first; false (nothing undone) when the
    // before-images no longer reach back that far.
    static bool rewind(Database &db, qint64 mark);
    // Drops every before-image: a rebuild starts them again.
    static void forgetAll(Database &db);
    // Drops the before-images up to the mark, for changes no merge will take back any more; a
    // rewind to before it rebuilds instead.
    static void forgetUpTo(Database &db, qint64 mark);
};

} // namespace orvalo::sync
