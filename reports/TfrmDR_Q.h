/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmDR_Q", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "收债记录查询".
class TfrmDR_Q : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmDR_Q(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmDR_Q")), parent)
    {
    }
};

} // namespace orvalo
