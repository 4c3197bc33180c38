/*
 * Replays member ops by calling FamilyMembers with the arguments read from the context, so
 * validation, quick code and cascade run as for a direct edit.
 */
#include "masterdata/logic/MemberOps.h"

#include "masterdata/logic/FamilyMembers.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("SFamily");

MemberInput inputOf(const sync::ReplayContext &op)
{
    return {.name = op.text("name"), .relation = op.text("relation"), .birthday = op.text("birthday"),
            .remark = op.text("remark")};
}

} // namespace

void MemberOps::applyCreate(sync::ReplayContext &op)
{
    FamilyMembers(op.dm()).create(inputOf(op));
}

void MemberOps::applyModify(sync::ReplayContext &op)
{
    // The recorded "was" is not read: modify takes the old name from the row as it stands now, and
    // the cascade replaces that.
    FamilyMembers(op.dm()).modify(op.row(Table, "row"), inputOf(op));
}

void MemberOps::applyDelete(sync::ReplayContext &op)
{
    FamilyMembers(op.dm()).remove(op.row(Table, "row"));
}

} // namespace orvalo
