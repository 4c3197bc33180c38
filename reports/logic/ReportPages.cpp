/*
 * Turns a report description into pages of positioned texts and rules, one page for each call of
 * next(). next() writes the header, takes rows through pull(), adds each to both the page's and
 * the report's sums, then writes the closing bands. pull() holds one row ahead, which is how
 * next() learns whether the page is the last. The add functions only append items, so the order of
 * calls is the order on the page.
 */
#include "reports/logic/ReportPages.h"

#include <cmath>

namespace orvalo {

namespace {

// Room for rounding in sums of millimetres.
constexpr double Slack = 1e-6;

using Align = ListReport::Align;

} // namespace

QStringList ReportPage::texts() const
{
    QStringList result;
    for (const ReportItem &item : items)
        if (item.kind == ReportItem::Kind::Text)
            result << item.text;
    return result;
}

// The totals read the columns from m_report, as the parameter has been moved from by then;
// m_report must therefore stay declared before m_totals.
ReportPages::ReportPages(ListReport report)
    : m_report(std::move(report)), m_totals(m_report.columns)
{
}

int ReportPages::rowsPerPage() const
{
    const double room = m_report.page.printableHeight() - m_report.headerHeight - m_report.pageFooterHeight;
    // At least one row, or a page too low for any would never use up the rows and next() would go
    // on for ever. Slack keeps a quotient such as 25.9999999 from losing a row that fits.
    return std::max(1, int(std::floor(room / m_report.rowHeight + Slack)));
}

// Calling this again before m_pending is reset fetches nothing new, so it also serves as a test
// for more rows. Once the source has ended it is not asked again; an unset source counts as no
// rows.
bool ReportPages::pull()
{
    if (m_pending)
        return true;
    if (m_exhausted)
        return false;
    QList<ReportValue> row;
    if (!m_report.nextRow || !m_report.nextRow(row)) {
        m_exhausted = true;
        return false;
    }
    m_pending = std::move(row);
    return true;
}

bool ReportPages::next(ReportPage &page)
{
    if (m_finished)
        return false;
    page = ReportPage{++m_pageNumber, {}};
    addHeader(page);

    const ListReport &r = m_report;
    const double footerTop = r.page.printableHeight() - r.pageFooterHeight;
    ReportSums pageSums(r.columns);
    double y = r.headerHeight;
    for (int placed = 0; placed < rowsPerPage() && pull(); ++placed) {
        addRow(page, y, *m_pending);
        m_totals.add(*m_pending);
        pageSums.add(*m_pending);
        m_pending.reset();
        y += r.rowHeight;
    }
    // With a header of 30, rows and last band of 6 and the page footer at 190, 25 rows end at 180
    // and the band fits. 26 rows end at 186, the band would reach 192, and so it goes on a further
    // page without rows. A report with no rows comes here on its first page.
    if (!pull() && y + r.footerHeight <= footerTop + Slack) {
        addSums(page, y, r.footerHeight, ListReport::countText(m_totals.count()), m_totals);
        m_finished = true;
    }
    addSums(page, footerTop, r.pageFooterHeight, ListReport::pageCountText(pageSums.count()), pageSums);
    addText(page, r.webBox.left, footerTop, r.webBox.width, r.pageFooterHeight, r.webAddress, Align::Right, r.font);
    page.items.last().shrinkToBox = true;
    return true;
}

void ReportPages::addHeader(ReportPage &page) const
{
    const ListReport &r = m_report;
    const double width = r.page.printableWidth();
    addText(page, 0, 0, width, r.titleHeight, r.title, Align::Centre, r.titleFont);
    const double line = r.titleHeight;
    addText(page, 0, line, width / 2, r.pageLineHeight, r.pageText(page.number), Align::Left, r.font);
    addText(page, width / 2, line, width / 2, r.pageLineHeight, r.dateTimeText(), Align::Right, r.font);

    const double top = r.titleHeight + r.pageLineHeight;
    const double height = r.headerHeight - top;
    for (const ListReport::Column &c : r.columns)
        addText(page, c.left, top, c.width(), height, c.caption, Align::Centre, r.font);
    addRule(page, 0, top, width, top);
    addRule(page, 0, r.headerHeight, width, r.headerHeight);
    addVerticalRules(page, columnEdges(), top, height);
}

void ReportPages::addRow(ReportPage &page, double y, const QList<ReportValue> &row) const
{
    const ListReport &r = m_report;
    for (int i = 0; i < r.columns.size(); ++i) {
        const ListReport::Column &c = r.columns[i];
        addText(page, c.left, y, c.width(), r.rowHeight, c.text(row.value(i)), c.align, r.font);
        // Marks the cell just appended, so nothing may be added between the two calls.
        page.items.last().cutToBox = true;
    }
    addRule(page, 0, y + r.rowHeight, r.page.printableWidth(), y + r.rowHeight);
    addVerticalRules(page, columnEdges(), y, r.rowHeight);
}

void ReportPages::addSums(ReportPage &page, double y, double height, const QString &countText,
                          const ReportSums &sums) const
{
    const ListReport &r = m_report;
    // The count stands at the left, up to the first summed column.
    double countWidth = r.page.printableWidth();
    // For TfrmP_In the first summed column starts at 67, so the count gets 0 to 67; with no summed
    // column it keeps the full width.
    for (const ListReport::Column &c : r.columns)
        if (c.summed) {
            countWidth = c.left;
            break;
        }
    addText(page, 0, y, countWidth, height, countText, Align::Left, r.font);
    for (int i = 0; i < r.columns.size(); ++i) {
        const ListReport::Column &c = r.columns[i];
        if (c.summed)
            addText(page, c.left, y, c.width(), height, sums.text(i), Align::Right, r.font);
    }
    addVerticalRules(page, r.footerRules(), y, height);
}

void ReportPages::addText(ReportPage &page, double x, double y, double width, double height, const QString &text,
                          ListReport::Align align, const ListReport::Font &font) const
{
    page.items.append({ReportItem::Kind::Text, x, y, width, height, text, align, font, false});
}

void ReportPages::addRule(ReportPage &page, double x1, double y1, double x2, double y2) const
{
    // Stored as an extent, not an end point: a rule from (0, 30) to (277, 30) has width 277 and
    // height 0.
    page.items.append({ReportItem::Kind::Rule, x1, y1, x2 - x1, y2 - y1, {}, Align::Left, {}, false});
}

void ReportPages::addVerticalRules(ReportPage &page, const QList<double> &at, double y, double height) const
{
    for (double x : at)
        addRule(page, x, y, x, y + height);
}

// The left edge and then each column's right end, so seven columns give eight rules.
QList<double> ReportPages::columnEdges() const
{
    QList<double> edges{0};
    for (const ListReport::Column &c : m_report.columns)
        edges << c.right;
    return edges;
}

} // namespace orvalo
