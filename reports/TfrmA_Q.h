#pragma once

#include "reports/TfrmQueryList.h"

#include <QCheckBox>
#include <QComboBox>

namespace orvalo {

// "账户查询": the enabled accounts with their balances.
class TfrmA_Q : public TfrmQueryList
{
    Q_OBJECT
public:
    explicit TfrmA_Q(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmQueryList(ctx, QueryKind::of(QStringLiteral("TfrmA_Q")), parent)
    {
    }

    // Opened from an account-kind picture: that kind, listed at once; Excel waits for 查询.
    TfrmA_Q(WindowContext &ctx, const QString &accountKind, QWidget *parent = nullptr) : TfrmA_Q(ctx, parent)
    {
        box(QStringLiteral("kind"))->setCurrentText(accountKind);
        tick(QStringLiteral("kind"))->setChecked(true);
        refresh();
    }
};

} // namespace orvalo
