#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of family members. A modify that changes the name is the rename ("was" and "name"); its
// cascade runs again at replay.
struct MemberOps
{
    static constexpr const char *Create = "member.create";
    static constexpr const char *Modify = "member.modify";
    static constexpr const char *Delete = "member.delete";

    static void applyCreate(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
};

} // namespace orvalo
