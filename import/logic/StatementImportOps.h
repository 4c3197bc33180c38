#pragma once

#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;
struct StatementEntry;

namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// The op of a bank statement import: one per run, carrying the lines the run books or links as
// checked, never the file. Args: layout, account (a name's place), names ([GID or null, text], each
// once), lines (each a map: the statement's line, date, money (signed, in units), key (the once-key),
// income, amount booked in units, the places of category and member, remark; a line linked to a
// posting a bill booked: link [table, GID]; anew when the user chose to book it rather than link it).
// Replay books them through StatementImport::run, which takes a line taken meanwhile (by another
// device) as taken already; a line booked anew for want of a bill's posting is first linked to the
// one such posting the book holds now (StatementImport::relink).
struct StatementImportOps
{
    static constexpr const char *Run = "import.statement";

    // Stores the op of a run that takes these lines (those that will book); right before it commits.
    static void record(TfrmDM &dm, sync::SyncOpScope &op, const QString &layout, const QString &account,
                       const QList<StatementEntry> &lines);

    static void applyRun(sync::ReplayContext &op);
};

} // namespace orvalo
