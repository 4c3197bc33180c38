#pragma once

#include "core/Money.h"
#include "debts/logic/OpenAmountInput.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace orvalo {

struct OpenAmountKind;
namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// The ops of debts, credits and investments, their records, amount changes and write-offs. The twins
// share one set of kinds; the args name the twin ("debt", "credit", "investment").
struct OpenAmountOps
{
    static constexpr const char *Save = "openamount.save";
    static constexpr const char *Modify = "openamount.modify";
    static constexpr const char *Delete = "openamount.delete";
    static constexpr const char *DeleteListed = "openamount.deleteListed";
    static constexpr const char *Increase = "openamount.increase";
    static constexpr const char *Decrease = "openamount.decrease";
    static constexpr const char *Repay = "openamount.repay";
    static constexpr const char *Return = "openamount.return";
    static constexpr const char *DeleteRecord = "openamount.deleteRecord";
    static constexpr const char *WriteOff = "openamount.writeOff";

    // What the ops carry, as the use cases record them: names by GID and text, amounts in units,
    // rows by GID.
    static QCborMap rowArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const OpenAmountInput &input,
                            Money amount);
    static QCborMap recordArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const QCborValue &row,
                               const RecordInput &input, Money amount);
    static QCborMap returnArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const QCborValue &row,
                               const RecordInput &input, Money principal, Money profit);
    static QCborMap rowOf(const OpenAmountKind &kind, const QCborValue &row);
    static QCborMap rowsOf(const OpenAmountKind &kind, const QCborArray &rows);

    static void applySave(sync::ReplayContext &op);
    static void applyModify(sync::ReplayContext &op);
    static void applyDelete(sync::ReplayContext &op);
    static void applyDeleteListed(sync::ReplayContext &op);
    static void applyIncrease(sync::ReplayContext &op);
    static void applyDecrease(sync::ReplayContext &op);
    static void applyRepay(sync::ReplayContext &op);
    static void applyReturn(sync::ReplayContext &op);
    static void applyDeleteRecord(sync::ReplayContext &op);
    static void applyWriteOff(sync::ReplayContext &op);
};

} // namespace orvalo
