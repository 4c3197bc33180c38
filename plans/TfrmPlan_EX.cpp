/*
 * Opens the shared plan list window in its executing form.
 */
#include "plans/TfrmPlan_EX.h"

namespace orvalo {

TfrmPlan_EX::TfrmPlan_EX(WindowContext &ctx, QWidget *parent) : TfrmPlanList(ctx, execution(), parent) {}

} // namespace orvalo
