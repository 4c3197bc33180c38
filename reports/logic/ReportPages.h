#pragma once

#include "reports/logic/ListReport.h"

#include <optional>

namespace orvalo {

// One thing drawn on a page, in millimetres from the top-left corner of the printable area: a text
// in its box, or a rule from (x, y) to (x + width, y + height).
struct ReportItem
{
    enum class Kind { Text, Rule };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;
    ListReport::Align align = ListReport::Align::Left;
    ListReport::Font font;
    // A row's cell is cut short when too long for its box, so that it never covers its neighbour;
    // the bands' other texts have room beside them and are shown whole.
    bool cutToBox = false;
    // The maker's web address is made smaller rather than run into the sums beside it on narrow pages.
    bool shrinkToBox = false;
};

struct ReportPage
{
    int number = 0;
    QList<ReportItem> items;

    // The texts in the order they were laid out, for readers and tests.
    QStringList texts() const;
};

// Lays a report out page by page: each page gets the header band, as many rows as fit above the
// page footer, the page footer with that page's count and sums, and the last page the footer band
// after its last row (on a page of its own when no room is left for it). Rows are pulled only as
// pages are laid out, so one page at a time stands in memory.
class ReportPages
{
public:
    explicit ReportPages(ListReport report);

    // Lays out the next page; false when every page has been given.
    bool next(ReportPage &page);

    int rowsPerPage() const;
    // The count and sums over the rows laid out so far.
    const ReportSums &totals() const { return m_totals; }

private:
    void addHeader(ReportPage &page) const;
    void addRow(ReportPage &page, double y, const QList<ReportValue> &row) const;
    void addSums(ReportPage &page, double y, double height, const QString &countText, const ReportSums &sums) const;
    void addText(ReportPage &page, double x, double y, double width, double height, const QString &text,
                 ListReport::Align align, const ListReport::Font &font) const;
    void addRule(ReportPage &page, double x1, double y1, double x2, double y2) const;
    void addVerticalRules(ReportPage &page, const QList<double> &at, double y, double height) const;
    QList<double> columnEdges() const;
    bool pull();

    ListReport m_report;
    ReportSums m_totals;
    std::optional<QList<ReportValue>> m_pending;
    bool m_exhausted = false;
    bool m_finished = false;
    int m_pageNumber = 0;
};

} // namespace orvalo
