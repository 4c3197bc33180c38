/*
 * Fixes TfrmSZ to PeriodKind::yearlyKind(), which the base keeps by reference, without adding
 * behaviour.
 */
#pragma once

#include "reports/TfrmSZ.h"

namespace orvalo {

// "收支年报表".
class TfrmSZ_Y : public TfrmSZ
{
    Q_OBJECT
public:
    explicit TfrmSZ_Y(WindowContext &ctx, QWidget *parent = nullptr) : TfrmSZ(ctx, PeriodKind::yearlyKind(), parent) {}
};

} // namespace orvalo
