/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmP_In", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "收入查询".
class TfrmP_In : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmP_In(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmP_In")), parent)
    {
    }
};

} // namespace orvalo
