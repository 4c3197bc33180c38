#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the fund-flow log's own maintenance (edits, deletes, balance recomputes): their kinds
// and how each replays.
struct FundFlowLogOps
{
    static constexpr const char *Edit = "log.edit";
    static constexpr const char *Delete = "log.delete";
    static constexpr const char *DeleteListed = "log.deleteListed";
    static constexpr const char *Recompute = "log.recompute";

    static void applyEdit(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
    static void applyRecompute(sync::ReplayContext &op);
};

} // namespace orvalo
