#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of transfers between accounts: their kinds and how each replays.
struct TransferOps
{
    static constexpr const char *Save = "transfer.save";
    static constexpr const char *Modify = "transfer.modify";
    static constexpr const char *Delete = "transfer.delete";
    static constexpr const char *DeleteListed = "transfer.deleteListed";

    static void applySave(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
};

} // namespace orvalo
