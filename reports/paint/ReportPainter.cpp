/*
 * Paints laid-out report pages onto a paged device, and for PDFs wraps that in a file that appears
 * whole or not at all. writePdf opens a staging file, sets the page with applyPage and hands the
 * report to paint, which reads the layout back from the device, pulls one page at a time from
 * ReportPages and passes it to paintPage. Positions stay in millimetres until paintPage scales
 * them to device units. Failures are thrown, and once the staging file is open writePdf removes it
 * before passing them on.
 */
#include "reports/paint/ReportPainter.h"

#include "core/NewFile.h"
#include "core/platform/Platform.h"
#include "reports/logic/PdfTextLayer.h"
#include "reports/logic/ReportPages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <exception>
#include <optional>
#include <stdexcept>

namespace orvalo {

namespace {

// Text keeps this distance from the rules beside it.
constexpr double TextGapMm = 0.5;
constexpr double RuleWidthMm = 0.2;

QFont fontOf(const ListReport::Font &f)
{
    QFont font(f.family, f.pointSize);
    font.setBold(f.bold);
    return font;
}

// The report's page as the device lays it out now: the user may have turned it or changed margins.
ListReport::Page pageOf(const QPagedPaintDevice &device)
{
    const QPageLayout layout = device.pageLayout();
    // The size is that of the unturned sheet: A4 gives 210 by 297 in landscape too, and the turn
    // travels in the separate flag.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    return {paper.width(), paper.height(), layout.orientation() == QPageLayout::Landscape,
            margins.left(), margins.top(), margins.right(), margins.bottom()};
}

void paintPage(QPainter &painter, const ReportPage &page, double unitsPerMm)
{
    const auto mm = [unitsPerMm](double v) { return v * unitsPerMm; };
    QPen pen(Qt::black);
    pen.setWidthF(mm(RuleWidthMm));
    painter.setPen(pen);
    for (const ReportItem &item : page.items) {
        if (item.kind == ReportItem::Kind::Rule) {
            // A rule's width and height are the offsets to its end point, so a height of 0 draws a
            // horizontal line.
            painter.drawLine(QPointF(mm(item.x), mm(item.y)), QPointF(mm(item.x + item.width), mm(item.y + item.height)));
            continue;
        }
        QFont font = fontOf(item.font);
        // The gap comes off both sides: an item 30 mm wide leaves 29 mm for its text.
        const QRectF box(mm(item.x + TextGapMm), mm(item.y), mm(item.width - 2 * TextGapMm), mm(item.height));
        // Measured with the painter's device, since text widths depend on its resolution. Text 40
        // mm wide in a 30 mm box goes from 10 to 7.5 points; text that fits keeps its size.
        if (item.shrinkToBox) {
            const qreal wide = QFontMetricsF(font, painter.device()).horizontalAdvance(item.text);
            if (wide > box.width())
                font.setPointSizeF(font.pointSizeF() * box.width() / wide);
        }
        painter.setFont(font);
        Qt::Alignment align = Qt::AlignVCenter;
        align |= item.align == ListReport::Align::Left    ? Qt::AlignLeft
                 : item.align == ListReport::Align::Right ? Qt::AlignRight
                                                           : Qt::AlignHCenter;
        // Measured with the font as possibly shrunk above. Text that is not to be cut may run past
        // its box, as clipping is off.
        const QString shown = item.cutToBox
            ? QFontMetricsF(font, painter.device()).elidedText(item.text, Qt::ElideRight, box.width())
            : item.text;
        painter.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    }
}

} // namespace

void ReportPainter::applyPage(const ListReport::Page &page, QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter),
                                     page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(page.left, page.top, page.right, page.bottom), QPageLayout::Millimeter));
}

int ReportPainter::paint(ListReport report, QPagedPaintDevice &device)
{
    report.page = pageOf(device);
    ReportPages pages(std::move(report));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the report cannot be painted on this device");
    // Painting starts at the printable area's top-left corner, in device units.
    const double unitsPerMm = device.logicalDpiX() / 25.4;
    ReportPage page;
    int count = 0;
    while (pages.next(page)) {
        // Painting begins on the device's current page, so a new one is asked for only from the
        // second on, and only once there is something to put on it. That avoids a blank sheet at
        // either end.
        if (count > 0 && !device.newPage())
            throw std::runtime_error("the device refused a new page");
        paintPage(painter, page, unitsPerMm);
        ++count;
    }
    painter.end();
    return count;
}

int ReportPainter::writePdf(ListReport report, const QString &path)
{
    // Asked first, so that no rows are pulled for a name that cannot be used. The name can still
    // be taken while the report is painted, which is why place can fail at the end.
    if (const QString refusal = NewFile::refusal(path); !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    // Written under a hidden name and moved into place whole: a full disk, a failed row or a kill
    // leaves no cut report under the name asked for.
    const QString staging = NewFile::stagingBeside(path, QStringLiteral(".pdf.part"));
    QFile file(staging);
    // NewOnly makes the open fail if the staging name is taken. The try block starts after it, so
    // its clean-up cannot remove a file that was not made here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error(file.errorString().toStdString());
    try {
        int pages = 0;
        {
            // The inner block ends the writer's life while the file it writes to is still open.
            // Title and page are read before the report is moved away.
            QPdfWriter writer(&file);
            writer.setTitle(report.title);
            writer.setCreator(QStringLiteral("Orvalo"));
            // This has to precede paint, which takes the page from the device and not from the
            // report.
            applyPage(report.page, writer);
            pages = paint(std::move(report), writer);
        }
        // The writer reports no error of its own; the file does.
        if (!platform::flushToDisk(file) || file.error() != QFile::NoError)
            throw std::runtime_error(file.errorString().toStdString());
        // mend works on the file by its name, so the handle is closed first. It runs before place,
        // so the final name never shows an unmended file.
        file.close();
        PdfTextLayer::mend(staging);
        if (!NewFile::place(staging, path))
            throw std::runtime_error("the file exists already");
        return pages;
    } catch (...) {
        // Closed before removal because Windows does not delete a file that is held open.
        file.close();
        QFile::remove(staging);
        throw;
    }
}

} // namespace orvalo
