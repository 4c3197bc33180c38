#pragma once

#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;
struct BillLine;
struct BookedPosting;

namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// The op of a bill import: one per run, carrying the lines the run books or links as checked, never
// the file. Args: source ("支付宝", "微信支付"), names ([GID or null, text], each once), lines (each a
// map: the trade's line, date, number and seller's order; kind, key, income, amount in units, the
// places of category, account, member and a transfer's destination, remark; a refund's original
// number, its place among these lines or -1, onRow and declared; a line linked to a posting another
// source booked: link [table, GID]; anew when the user chose to book it rather than link it). Replay
// books them through BillImport::run, which takes a trade remembered meanwhile (booked by another
// device) as booked already and settles refunds again; a line booked anew for want of a statement's
// posting is first linked to the one such posting the book holds now (BillImport::relink).
struct BillImportOps
{
    static constexpr const char *Run = "import.bill";

    // Stores the op of a run that books these lines (those that will book); right before it commits.
    static void record(TfrmDM &dm, sync::SyncOpScope &op, const QString &source, const QList<BillLine> &lines);

    static void applyRun(sync::ReplayContext &op);
};

} // namespace orvalo
