#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of accounts: their kinds and how each replays. A modify that changes the name is the
// rename: its op carries the row, the name it had ("was") and the new one, and the rename's cascade
// over the other tables runs again at replay.
struct AccountOps
{
    static constexpr const char *Create = "account.create";
    static constexpr const char *Modify = "account.modify";
    static constexpr const char *Adjust = "account.adjust";
    static constexpr const char *Delete = "account.delete";

    static void applyCreate(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyAdjust(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
};

} // namespace orvalo
