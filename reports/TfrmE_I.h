/*
 * Sets the shared TfrmAnalysis window to the income side; computing, charts and export are all
 * inherited.
 */
#pragma once

#include "reports/TfrmAnalysis.h"

namespace orvalo {

// "收入分析".
class TfrmE_I : public TfrmAnalysis
{
    Q_OBJECT
public:
    explicit TfrmE_I(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmAnalysis(ctx, AnalysisKind::of(EntrySide::Income), parent)
    {
    }
};

} // namespace orvalo
