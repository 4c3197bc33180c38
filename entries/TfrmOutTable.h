/*
 * Binds the shared posting window to the expense kind; the query dialog lives on the stack while
 * it runs and filters this very window.
 */
#pragma once

#include "core/ui/WindowContext.h"
#include "entries/TfrmOutTable_Q.h"
#include "entries/TfrmPostings.h"

namespace orvalo {

// "支出": the expense postings, queried through TfrmOutTable_Q.
class TfrmOutTable : public TfrmPostings
{
    Q_OBJECT
public:
    explicit TfrmOutTable(WindowContext &ctx, QWidget *parent = nullptr)
        : TfrmPostings(ctx, PostingWindowKind::expense(), parent)
    {
    }

protected:
    void openQuery() override { TfrmOutTable_Q(m_ctx.dm, *this).exec(); }
};

} // namespace orvalo
