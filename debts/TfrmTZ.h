/*
 * A TfrmOpenAmounts window fixed to the investment kind; its commands and storage are inherited.
 */
#pragma once

#include "debts/TfrmOpenAmounts.h"

namespace orvalo {

// "投资".
class TfrmTZ : public TfrmOpenAmounts
{
    Q_OBJECT
public:
    explicit TfrmTZ(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmOpenAmounts(ctx, OpenAmountWindowKind::investment(), parent)
    {
    }
};

} // namespace orvalo
