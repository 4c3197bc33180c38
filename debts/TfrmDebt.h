/*
 * A TfrmOpenAmounts window fixed to the credit kind; its commands and storage are inherited.
 */
#pragma once

#include "debts/TfrmOpenAmounts.h"

namespace orvalo {

// "债权".
class TfrmDebt : public TfrmOpenAmounts
{
    Q_OBJECT
public:
    explicit TfrmDebt(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmOpenAmounts(ctx, OpenAmountWindowKind::credit(), parent)
    {
    }
};

} // namespace orvalo
