#pragma once

#include "entries/TfrmPostings.h"

namespace orvalo {

// "支出": the expense postings.
class TfrmOutTable : public TfrmPostings
{
    Q_OBJECT
public:
    explicit TfrmOutTable(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmPostings(ctx, PostingWindowKind::expense(), parent)
    {
    }
};

} // namespace orvalo
