/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmP_Out", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "支出查询".
class TfrmP_Out : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmP_Out(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmP_Out")), parent)
    {
    }
};

} // namespace orvalo
