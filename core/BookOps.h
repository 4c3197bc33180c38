#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of the synced book itself: its rename and its password change. The password op carries
// the hash the origin made (its salt and cost inside), never the password. Creating a book is no op
// (a book exists before it syncs), and deleting the synced book is this device leaving: it is no op
// either, so no other device's book is deleted.
struct BookOps
{
    static constexpr const char *Rename = "book.rename";
    static constexpr const char *Password = "book.password";

    static void applyRename(sync::ReplayContext &op);
    static void applyPassword(sync::ReplayContext &op);
};

} // namespace orvalo
