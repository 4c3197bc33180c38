#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of a synced book's settings: its sort orders (SBook) and its default items. The default
// items' row also holds the remembered password, which stays on its computer: the op carries the
// items only and writes only them.
struct BookSettingsOps
{
    static constexpr const char *SortOrders = "book.sortorders";
    static constexpr const char *DefaultItems = "book.defaultitems";

    static void applySortOrders(sync::ReplayContext &op);
    static void applyDefaultItems(sync::ReplayContext &op);
};

} // namespace orvalo
