/*
 * Sets the shared TfrmAnalysis window to the expense side; computing, charts and export are all
 * inherited.
 */
#pragma once

#include "reports/TfrmAnalysis.h"

namespace orvalo {

// "支出分析".
class TfrmE_O : public TfrmAnalysis
{
    Q_OBJECT
public:
    explicit TfrmE_O(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmAnalysis(ctx, AnalysisKind::of(EntrySide::Expense), parent)
    {
    }
};

} // namespace orvalo
