/*
 * Each function reads the fields of one op from the replay context and hands them to a temporary
 * BillSettings on that context's data module, so a replayed change obeys the same checks and
 * refusals as a direct one. Nothing is kept between ops.
 */
#include "import/logic/BillSettingsOps.h"

#include "import/logic/BillSettings.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

void BillSettingsOps::applySetAccount(sync::ReplayContext &op)
{
    BillSettings(op.dm()).setAccount({.method = op.text("method"), .account = op.name("account"), .member = op.name("member")});
}

void BillSettingsOps::applyRemoveAccount(sync::ReplayContext &op)
{
    BillSettings(op.dm()).removeAccount(op.text("method"));
}

void BillSettingsOps::applySetRule(sync::ReplayContext &op)
{
    BillSettings(op.dm()).setRule({.word = op.text("word"), .income = op.flag("income"), .category = op.name("category")});
}

void BillSettingsOps::applyRemoveRule(sync::ReplayContext &op)
{
    BillSettings(op.dm()).removeRule(op.text("word"), op.flag("income"));
}

} // namespace orvalo
