/*
 * Writes changes to open amounts as op arguments and replays such ops through the use cases. The
 * argument builders produce CBOR maps; the apply functions read the twin, resolve row references
 * in that kind's tables, rebuild the input and call OpenAmounts or OpenAmountRecords. Keys written
 * by the builders must match those read on replay. Amounts travel as integer units and names as
 * references, and both become text again before the use case sees them.
 */
#include "debts/logic/OpenAmountOps.h"

#include "debts/logic/OpenAmountKind.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/RowsStillHere.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncOpScope.h"

#include <stdexcept>

namespace orvalo {

namespace {

// The twin as ops name it: part of the op format, never a caption.
constexpr struct
{
    OpenAmountKind::Id id;
    const char *word;
} Twins[] = {
    {OpenAmountKind::Debt, "debt"},
    {OpenAmountKind::Credit, "credit"},
    {OpenAmountKind::Investment, "investment"},
};

// Matches by id, since the kind's own word is a caption. A kind missing from Twins throws as soon
// as an op is to be written for it, so an op never goes out without a valid twin.
QString twinWord(const OpenAmountKind &kind)
{
    for (const auto &twin : Twins)
        if (twin.id == kind.id)
            return QLatin1String(twin.word);
    throw std::logic_error("an open amount kind without its op word");
}

// The reverse of twinWord: "credit" finds OpenAmountKind::Credit and so the credit record. The
// match is exact, and an unknown word throws instead of falling back to some kind, which would
// send the op to the wrong tables.
const OpenAmountKind &twinOf(const sync::ReplayContext &op)
{
    const QString word = op.text("twin");
    for (const auto &twin : Twins)
        if (word == QLatin1String(twin.word))
            return OpenAmountKind::get(twin.id);
    throw std::invalid_argument("an open amount op of no known twin");
}

// The input structs hold amounts as text, as the dialogs gather them, so the stored units are
// turned back into plain text.
QString plain(const sync::ReplayContext &op, const char *key)
{
    return Money::fromUnits(op.integer(key)).toPlain();
}

// Accounts and members live in fixed tables whatever the twin, unlike the row's name, whose table
// comes from the kind.
QCborArray account(sync::SyncOpScope &op, const QString &name)
{
    return op.nameRef(QStringLiteral("SAccount"), QStringLiteral("AName"), name);
}

QCborArray member(sync::SyncOpScope &op, const QString &name)
{
    return op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), name);
}

// Reads back what rowArgs wrote. Name, account and member go through op.name because they were
// stored as references, not as plain text.
OpenAmountInput rowInput(const sync::ReplayContext &op)
{
    return {.date = op.text("date"),
            .name = op.name("name"),
            .amount = plain(op, "amount"),
            .account = op.name("account"),
            .member = op.name("member"),
            .remark = op.text("remark")};
}

RecordInput recordInput(const sync::ReplayContext &op)
{
    return {.date = op.text("date"),
            .amount = plain(op, "amount"),
            .account = op.name("account"),
            .member = op.name("member"),
            .remark = op.text("remark")};
}

// Looks up "row" in the kind's main table, so the twin has to be known first. Not for
// applyDeleteRecord, where the same key refers to a record.
qint64 parent(const sync::ReplayContext &op, const OpenAmountKind &kind)
{
    return op.row(kind.table, "row");
}

} // namespace

// The amount is taken from the Money argument; input.amount is not read. The map has no "row" key,
// which applyModify needs, so the caller must add it for a modify op.
QCborMap OpenAmountOps::rowArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const OpenAmountInput &input,
                                Money amount)
{
    return {
        {QStringLiteral("twin"), twinWord(kind)},
        {QStringLiteral("date"), input.date},
        {QStringLiteral("name"), op.nameRef(kind.nameTable, kind.nameTableColumn, input.name)},
        {QStringLiteral("amount"), amount.units()},
        {QStringLiteral("account"), account(op, input.account)},
        {QStringLiteral("member"), member(op, input.member)},
        {QStringLiteral("remark"), input.remark},
    };
}

// Nothing in the map tells a repayment from an increase or a decrease; all three are read back by
// recordInput, and only the kind of op separates them.
QCborMap OpenAmountOps::recordArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const QCborValue &row,
                                   const RecordInput &input, Money amount)
{
    return {
        {QStringLiteral("twin"), twinWord(kind)},
        {QStringLiteral("row"), row},
        {QStringLiteral("date"), input.date},
        {QStringLiteral("amount"), amount.units()},
        {QStringLiteral("account"), account(op, input.account)},
        {QStringLiteral("member"), member(op, input.member)},
        {QStringLiteral("remark"), input.remark},
    };
}

QCborMap OpenAmountOps::returnArgs(sync::SyncOpScope &op, const OpenAmountKind &kind, const QCborValue &row,
                                   const RecordInput &input, Money principal, Money profit)
{
    // The principal stands in as the amount just to reuse the shared keys, and is then moved to
    // its own key. With principal 500 and profit -20 in units, "amount" is 500 for a moment, and
    // the finished map holds "principal" 500 and "profit" -20 without "amount".
    QCborMap args = recordArgs(op, kind, row, input, principal);
    args.remove(QStringLiteral("amount"));
    args.insert(QStringLiteral("principal"), principal.units());
    args.insert(QStringLiteral("profit"), profit.units());
    return args;
}

QCborMap OpenAmountOps::rowOf(const OpenAmountKind &kind, const QCborValue &row)
{
    return {{QStringLiteral("twin"), twinWord(kind)}, {QStringLiteral("row"), row}};
}

// Lists the rows themselves, not the filter that chose them, so a replay works from the rows named
// when the op was written.
QCborMap OpenAmountOps::rowsOf(const OpenAmountKind &kind, const QCborArray &rows)
{
    return {{QStringLiteral("twin"), twinWord(kind)}, {QStringLiteral("rows"), rows}};
}

void OpenAmountOps::applySave(sync::ReplayContext &op)
{
    OpenAmounts(op.dm(), twinOf(op)).save(rowInput(op));
}

// The kind is kept in a variable because it is needed twice, for the table that resolves the row
// and for the use case; the other functions with a row reference do the same.
void OpenAmountOps::applyModify(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmounts(op.dm(), kind).modify(parent(op, kind), rowInput(op));
}

void OpenAmountOps::applyDelete(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmounts(op.dm(), kind).remove(parent(op, kind));
}

void OpenAmountOps::applyDeleteListed(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmounts(op.dm(), kind).removeRows(rowsStillHere(op, kind.table, "rows"));
}

void OpenAmountOps::applyIncrease(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmounts(op.dm(), kind).increase(parent(op, kind), recordInput(op));
}

void OpenAmountOps::applyDecrease(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmounts(op.dm(), kind).decrease(parent(op, kind), recordInput(op));
}

void OpenAmountOps::applyRepay(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmountRecords(op.dm(), kind).repay(parent(op, kind), recordInput(op));
}

void OpenAmountOps::applyReturn(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    // Principal and profit are converted separately, so a negative profit, meaning a loss, keeps
    // its own sign.
    const ReturnInput input{.date = op.text("date"),
                            .principal = plain(op, "principal"),
                            .profit = plain(op, "profit"),
                            .account = op.name("account"),
                            .member = op.name("member"),
                            .remark = op.text("remark")};
    OpenAmountRecords(op.dm(), kind).giveReturn(parent(op, kind), input);
}

void OpenAmountOps::applyDeleteRecord(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    // Resolved in the record table, for example BorrowR and not Borrow for a debt, because remove
    // here expects a record's id.
    OpenAmountRecords(op.dm(), kind).remove(op.row(kind.recordTable, "row"));
}

// Needs only the twin and the row; no amount is read from the op.
void OpenAmountOps::applyWriteOff(sync::ReplayContext &op)
{
    const OpenAmountKind &kind = twinOf(op);
    OpenAmountRecords(op.dm(), kind).writeOff(parent(op, kind));
}

} // namespace orvalo
