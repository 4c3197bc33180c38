#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the fund-flow log's own maintenance (edits, deletes, balance recomputes): their kinds
// and how each replays.
struct FundFlowLogOps
{
    // A whole new version of the row, as a posting's modify is.
    static constexpr const char *Modify = "log.modify";
    static constexpr const char *Delete = "log.delete";
    static constexpr const char *DeleteListed = "log.deleteListed";
    static constexpr const char *Recompute = "log.recompute";

    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
    static void applyRecompute(sync::ReplayContext &op);
};

} // namespace orvalo
