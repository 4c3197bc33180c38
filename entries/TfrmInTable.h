/*
 * Binds the shared postings window to the income settings. Its one override runs a temporary query
 * dialog, which is destroyed as soon as exec returns.
 */
#pragma once

#include "core/ui/WindowContext.h"
#include "entries/TfrmInTable_Q.h"
#include "entries/TfrmPostings.h"

namespace orvalo {

// "收入": the income postings, queried through TfrmInTable_Q.
class TfrmInTable : public TfrmPostings
{
    Q_OBJECT
public:
    explicit TfrmInTable(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmPostings(ctx, PostingWindowKind::income(), parent)
    {
    }

protected:
    void openQuery() override { TfrmInTable_Q(m_ctx.dm, *this).exec(); }
};

} // namespace orvalo
