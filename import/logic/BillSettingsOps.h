#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the bill settings: a payment method's account, a keyword's category. Each names its
// setting by the key the user sees (the method; the word and direction), names by GID and text.
struct BillSettingsOps
{
    static constexpr const char *SetAccount = "billaccount.set";
    static constexpr const char *RemoveAccount = "billaccount.remove";
    static constexpr const char *SetRule = "billrule.set";
    static constexpr const char *RemoveRule = "billrule.remove";

    static void applySetAccount(sync::ReplayContext &op);
    static void applyRemoveAccount(sync::ReplayContext &op);
    static void applySetRule(sync::ReplayContext &op);
    static void applyRemoveRule(sync::ReplayContext &op);
};

} // namespace orvalo
