/*
 * Computes the cross table for the kind's side and grouping, then exports it as a workbook;
 * guarded also covers errors raised while the sums are read.
 */
#include "reports/CrossTabCommand.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/logic/CrossTabReport.h"

namespace orvalo {

void mySumReport(WindowContext &ctx, QWidget *parent, const CrossTabKind &kind)
{
    guarded(parent, [&] {
        const CrossTab table = Statistics(ctx.dm).crossTab(kind.side, kind.by);
        exportAndOpen(parent, crossTabWorkbook(ctx.values.CurrentBook, kind, table));
    });
}

} // namespace orvalo
