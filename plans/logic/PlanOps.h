#pragma once

#include "core/Money.h"

#include <QCborMap>
#include <QList>
#include <QtGlobal>

namespace orvalo {

struct PlanInput;
struct PlanKind;
namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// The ops of plans: writing a plan's rows, deleting them, and executing them.
struct PlanOps
{
    static constexpr const char *Save = "plan.save";
    static constexpr const char *Delete = "plan.delete";
    static constexpr const char *DeleteListed = "plan.deleteListed";
    static constexpr const char *Execute = "plan.execute";

    // A saved plan as its op carries it: the checked input, names by GID, and the dates the rule gave.
    static QCborMap saveArgs(sync::SyncOpScope &op, const PlanKind &kind, const PlanInput &input, Money amount,
                             const QList<QDate> &dates);
    // At replay every row an op names must be deleted or executed here: a row executed or deleted
    // meanwhile (by another device's op that sorts first) refuses the op whole, so a plan runs once.
    static void requireEveryRow(const sync::SyncOpScope &op, qsizetype done, qsizetype named);

    static void applySave(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
    static void applyExecute(sync::ReplayContext &op);
};

} // namespace orvalo
