/*
 * Runs the shared TfrmQueryList window with the query kind found under the key "TfrmP_B", adding
 * no behaviour.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "债务查询".
class TfrmP_B : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmP_B(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmP_B")), parent)
    {
    }
};

} // namespace orvalo
