/*
 * Turns a query into a print preview in two steps: printList counts the rows and binds the query
 * to its window's layout as a report factory, then printReport picks the printer and runs the
 * preview. The factory can run several times, so it holds its own copy of the query but borrows
 * the context, which must outlive the preview.
 */
#include "reports/PrintCommand.h"

#include "BuildSettings.h"
#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/RowProgress.h"
#include "core/ui/WindowContext.h"
#include "reports/ReportPreview.h"
#include "reports/paint/ReportPainter.h"
#include "reports/logic/ReportLayout.h"

#include <QDateTime>
#include <QPrinter>

namespace orvalo {

void printList(WindowContext &ctx, QWidget *parent, const QString &window, const ListQuery &query)
{
    const ReportLayout &layout = ReportLayout::of(window);
    qint64 rows = 0;
    if (!guarded(parent, [&] { rows = PagedQuery(ctx.dm.db(), query).count(); }))
        return;
    // Made anew for every repaint of the preview: rows can be read only once.
    const auto makeReport = [&ctx, query, &layout, parent, rows] {
        ListReport report = layout.describe(ctx.values.CurrentBook, QDateTime::currentDateTime(),
                                            QString::fromUtf8(build::WebSite), ctx.dm.db(), query);
        // The count taken once above is the progress total, so a repaint does not count again.
        report.nextRow = withProgress(parent, QStringLiteral("正在生成报表……"), rows, std::move(report.nextRow));
        return report;
    };
    printReport(ctx, parent, makeReport);
}

void printReport(WindowContext &ctx, QWidget *parent, const std::function<ListReport()> &makeReport)
{
    QPrinter fallback(QPrinter::HighResolution);
    QPrinter *printer = ctx.printer ? ctx.printer() : &fallback;
    try {
        // A failure while painting is rethrown here after the dialog has closed, so it reaches the
        // catch below.
        ReportPreview::show(makeReport, *printer, parent);
    } catch (const std::exception &e) {
        Messages::error(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace orvalo
