/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmBR_Q", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "还债记录查询".
class TfrmBR_Q : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmBR_Q(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmBR_Q")), parent)
    {
    }
};

} // namespace orvalo
