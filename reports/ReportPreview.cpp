#include "reports/ReportPreview.h"

#include "reports/logic/PdfTextLayer.h"
#include "reports/paint/ReportPainter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <exception>
#include <optional>

namespace orvalo {

void ReportPreview::show(const std::function<ListReport()> &makeReport, QPrinter &printer, QWidget *parent)
{
    // The first report gives the page and the first painting; later repaints make their own.
    std::optional<ListReport> first = makeReport();
    ReportPainter::applyPage(first->page, printer);
    QPrintPreviewDialog dialog(&printer, parent);
    // An error must not unwind through Qt's event loop: close the preview and pass it on after.
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        try {
            ListReport report = first ? std::move(*first) : makeReport();
            first.reset();
            // Printing to a PDF file writes it when the painting ends; the preview's own paintings write none.
            const bool toPdf = target->outputFormat() == QPrinter::PdfFormat && !target->outputFileName().isEmpty();
            const QDateTime before = toPdf ? QFileInfo(target->outputFileName()).lastModified() : QDateTime();
            ReportPainter::paint(std::move(report), *target);
            if (toPdf && QFileInfo::exists(target->outputFileName())
                && QFileInfo(target->outputFileName()).lastModified() != before)
                PdfTextLayer::mend(target->outputFileName());
        } catch (...) {
            failure = std::current_exception();
            // Queued: the first painting comes while the dialog is shown, before its loop runs.
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    // Wide enough for its whole toolbar, so the print button is not folded away behind "»".
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        const int wanted = bar->sizeHint().width() + 24;
        const int room = dialog.screen() ? dialog.screen()->availableGeometry().width() : wanted;
        dialog.resize(qMax(dialog.sizeHint().width(), qMin(wanted, room)), qMax(dialog.sizeHint().height(), 600));
    }
    dialog.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvalo
