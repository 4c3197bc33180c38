#pragma once

#include "entries/TfrmPostings.h"

namespace orvalo {

// "收入": the income postings.
class TfrmInTable : public TfrmPostings
{
    Q_OBJECT
public:
    explicit TfrmInTable(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmPostings(ctx, PostingWindowKind::income(), parent)
    {
    }
};

} // namespace orvalo
