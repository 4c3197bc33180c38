#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the category and contact lists; "table" names the list. A modify that changes the
// name is the rename ("was" and "name"); its cascade runs again at replay.
struct NameListOps
{
    static constexpr const char *Create = "namelist.create";
    static constexpr const char *Modify = "namelist.modify";
    static constexpr const char *Delete = "namelist.delete";

    static void applyCreate(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
};

} // namespace orvalo
