/*
 * Declares the plan list window whose third button executes listed plans.
 */
#pragma once

#include "plans/TfrmPlanList.h"

namespace orvalo {

// "执行计划".
class TfrmPlan_EX : public TfrmPlanList
{
    Q_OBJECT
public:
    explicit TfrmPlan_EX(WindowContext &ctx, QWidget *parent = nullptr);
};

} // namespace orvalo
