/*
 * Opens the shared plan list window in its viewing form.
 */
#include "plans/TfrmPlan_V.h"

namespace orvalo {

TfrmPlan_V::TfrmPlan_V(WindowContext &ctx, QWidget *parent) : TfrmPlanList(ctx, view(), parent) {}

} // namespace orvalo
