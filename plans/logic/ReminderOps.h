#pragma once

namespace orvalo {
namespace sync {
class ReplayContext;
}

// The ops of reminders: their kinds and how each replays.
struct ReminderOps
{
    static constexpr const char *Create = "reminder.create";
    static constexpr const char *Modify = "reminder.modify";
    static constexpr const char *Delete = "reminder.delete";
    static constexpr const char *SetEnabled = "reminder.setEnabled";

    static void applyCreate(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applySetEnabled(sync::ReplayContext &op);
};

} // namespace orvalo
