#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of income and expense postings: their kinds and how each replays.
struct PostingOps
{
    static constexpr const char *Save = "posting.save";
    static constexpr const char *Modify = "posting.modify";
    static constexpr const char *Delete = "posting.delete";
    static constexpr const char *DeleteListed = "posting.deleteListed";

    static void applySave(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
};

} // namespace orvalo
