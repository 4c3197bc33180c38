/*
 * Fixes TfrmSZ to PeriodKind::monthly(), which the base keeps by reference, without adding
 * behaviour.
 */
#pragma once

#include "reports/TfrmSZ.h"

namespace orvalo {

// "收支月报表".
class TfrmSZ_M : public TfrmSZ
{
    Q_OBJECT
public:
    explicit TfrmSZ_M(WindowContext &ctx, QWidget *parent = nullptr) : TfrmSZ(ctx, PeriodKind::monthly(), parent) {}
};

} // namespace orvalo
