/*
 * Binds the shared open-amounts window to the debt table, adding no behaviour of its own.
 */
#pragma once

#include "debts/TfrmOpenAmounts.h"

namespace orvalo {

// "债务".
class TfrmBorrow : public TfrmOpenAmounts
{
    Q_OBJECT
public:
    explicit TfrmBorrow(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmOpenAmounts(ctx, OpenAmountWindowKind::debt(), parent)
    {
    }
};

} // namespace orvalo
