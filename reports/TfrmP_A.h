/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmP_A", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "转帐查询".
class TfrmP_A : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmP_A(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmP_A")), parent)
    {
    }
};

} // namespace orvalo
