/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmP_D", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "债权查询".
class TfrmP_D : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmP_D(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmP_D")), parent)
    {
    }
};

} // namespace orvalo
