/*
 * Selects the TfrmQueryList configuration by its key; the base keeps the returned kind by
 * reference.
 */
#pragma once

#include "reports/TfrmQueryList.h"

namespace orvalo {

// "收益记录查询".
class TfrmTR_Q : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmTR_Q(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmTR_Q")), parent)
    {
    }
};

} // namespace orvalo
