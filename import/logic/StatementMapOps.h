#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the saved statement column maps, each named by its map's name.
struct StatementMapOps
{
    static constexpr const char *Save = "statementmap.save";
    static constexpr const char *Remove = "statementmap.remove";

    static void applySave(sync::ReplayContext &op);
    static void applyRemove(sync::ReplayContext &op);
};

} // namespace orvalo
