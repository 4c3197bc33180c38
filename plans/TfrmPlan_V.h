/*
 * Declares the plan list window that can export and delete plans.
 */
#pragma once

#include "plans/TfrmPlanList.h"

namespace orvalo {

// "查看计划".
class TfrmPlan_V : public TfrmPlanList
{
    Q_OBJECT
public:
    explicit TfrmPlan_V(WindowContext &ctx, QWidget *parent = nullptr);
};

} // namespace orvalo
