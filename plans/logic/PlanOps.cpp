/*
 * Packs plan changes into sync ops and replays such ops through the same Plans methods that local
 * changes use. saveArgs stores a checked plan, and applySave rebuilds the input and passes it to
 * Plans::save with the recorded dates. The other apply methods turn the named rows into local IDs
 * for remove, removeRows or execute. Those methods call requireEveryRow before they commit, so a
 * replay throws when fewer rows were handled than were handed over.
 */
#include "plans/logic/PlanOps.h"

#include "core/RunTimeValues.h"
#include "core/ValidationError.h"
#include "entries/logic/RowsStillHere.h"
#include "plans/logic/PlanKind.h"
#include "plans/logic/Plans.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncOpScope.h"

#include <QCborArray>
#include <stdexcept>

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UPlan");

// A rule's kind as ops name it: part of the op format.
constexpr struct
{
    PlanRule::Kind kind;
    const char *word;
} RuleKinds[] = {
    {PlanRule::Kind::Daily, "daily"},
    {PlanRule::Kind::EveryDays, "everyDays"},
    {PlanRule::Kind::Monthly, "monthly"},
    {PlanRule::Kind::Yearly, "yearly"},
    {PlanRule::Kind::EveryMonths, "everyMonths"},
};

QCborMap ruleArgs(const PlanRule &rule)
{
    // All three numbers are written whatever the kind: monthly(15) becomes kind "monthly", every
    // 0, month 0, day 15.
    for (const auto &r : RuleKinds)
        if (r.kind == rule.kind)
            return {{QStringLiteral("kind"), QLatin1String(r.word)},
                    {QStringLiteral("every"), rule.every},
                    {QStringLiteral("month"), rule.month},
                    {QStringLiteral("day"), rule.day}};
    // Reached when a value was added to PlanRule::Kind without its word in RuleKinds.
    throw std::logic_error("a plan rule without its op word");
}

PlanRule ruleOf(const sync::ReplayContext &op)
{
    const QCborMap args = op.map("rule");
    const QString word = args.value(QStringLiteral("kind")).toString();
    // A number absent from the map reads as 0; the ranges are left to PlanRule::valid(), which
    // Plans::save checks.
    for (const auto &r : RuleKinds)
        if (word == QLatin1String(r.word))
            return {r.kind, int(args.value(QStringLiteral("every")).toInteger()),
                    int(args.value(QStringLiteral("month")).toInteger()),
                    int(args.value(QStringLiteral("day")).toInteger())};
    throw std::invalid_argument("a plan op of no known rule");
}

} // namespace

QCborMap PlanOps::saveArgs(sync::SyncOpScope &op, const PlanKind &kind, const PlanInput &input, Money amount,
                           const QList<QDate> &dates)
{
    QCborArray dateTexts;
    for (const QDate &date : dates)
        dateTexts << RunTimeValues::dateText(date);
    // The amount travels as whole units and the dates as text; applySave reverses both. The keys
    // here must match the ones it reads.
    return {
        {QStringLiteral("kind"), kind.commandWord},
        {QStringLiteral("name"), op.nameRef(kind.nameTable, kind.nameTableColumn, input.name)},
        {QStringLiteral("amount"), amount.units()},
        {QStringLiteral("account"), op.nameRef(QStringLiteral("SAccount"), QStringLiteral("AName"), input.account)},
        {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member)},
        {QStringLiteral("remark"), input.remark},
        {QStringLiteral("rule"), ruleArgs(input.rule)},
        {QStringLiteral("start"), input.start},
        {QStringLiteral("end"), input.end},
        {QStringLiteral("dates"), dateTexts},
    };
}

void PlanOps::requireEveryRow(const sync::SyncOpScope &op, qsizetype done, qsizetype named)
{
    // A local run may skip rows that are gone or executed. In a replay, 3 named rows with 2 done
    // throws before the caller reaches tx.commit().
    if (op.replaying() && done != named)
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该计划已执行或已删除，不能再执行或删除！"));
}

void PlanOps::applySave(sync::ReplayContext &op)
{
    const PlanKind *kind = PlanKind::byCommandWord(op.text("kind"));
    if (!kind)
        throw std::invalid_argument("a plan op of no known kind");
    // The amount goes back to text because Plans::save takes its input as typed and runs all its
    // checks again.
    const PlanInput input{.name = op.name("name"),
                    .amount = Money::fromUnits(op.integer("amount")).toPlain(),
                    .account = op.name("account"),
                    .member = op.name("member"),
                    .remark = op.text("remark"),
                    .rule = ruleOf(op),
                    .start = op.text("start"),
                    .end = op.text("end")};
    QList<QDate> dates;
    // Text in another form gives an invalid QDate, which Plans::save refuses as lying outside the
    // plan's span.
    for (const QCborValue &date : op.list("dates"))
        dates << QDate::fromString(date.toString(), QStringLiteral("yyyy-MM-dd"));
    Plans(op.dm()).save(*kind, input, dates);
}

void PlanOps::applyDelete(sync::ReplayContext &op)
{
    Plans(op.dm()).remove(op.row(Table, "row"));
}

void PlanOps::applyDeleteListed(sync::ReplayContext &op)
{
    Plans(op.dm()).removeRows(rowsStillHere(op, Table, "rows"));
}

void PlanOps::applyExecute(sync::ReplayContext &op)
{
    // All IDs are collected and checked before the single execute() call, so one mismatch throws
    // before anything is booked.
    QList<qint64> ids;
    Plans plans(op.dm());
    for (const QCborValue &ran : op.list("rows")) {
        const QCborArray pair = ran.toArray();
        const qint64 id = op.row(Table, pair.at(0));
        // The occurrence the origin ran, and no other.
        const auto row = plans.row(id);
        if (!row || row->date != pair.at(1).toString())
            throw std::invalid_argument("a plan op of another plan date");
        ids << id;
    }
    plans.execute(ids);
}

} // namespace orvalo
