/*
 * Picks its TfrmQueryList configuration by key, and the base holds that kind by reference.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "投资查询".
class TfrmTZ_Qu : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmTZ_Qu(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmTZ_Qu")), parent)
    {
    }
};

} // namespace orvalo
