#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the corrections every master-data list shares: a row's quick code, its use count and
// its state; "table" and "row" name the row.
struct MasterRowOps
{
    static constexpr const char *QuickCode = "master.quickcode";
    static constexpr const char *UseCount = "master.usecount";
    static constexpr const char *State = "master.state";

    static void applyQuickCode(sync::ReplayContext &op);
    static void applyUseCount(sync::ReplayContext &op);
    static void applyState(sync::ReplayContext &op);
};

} // namespace orvalo
