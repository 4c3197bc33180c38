#pragma once

#include "core/Money.h"
#include "core/WideMoney.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <variant>

namespace orvalo {

// One value of a printed row: text as stored, an exact amount, or a whole number (keys, counts).
// An amount past the 64-bit range (a sum computed on reading) comes as WideMoney.
using ReportValue = std::variant<QString, Money, qint64, WideMoney>;

// The list report frame, described as data: a page with a header band (title, page number, date and
// time, caption row), one 7 mm band per row, a footer band after the last row with the count and
// the sums, and a page footer with the page's count and sums and the maker's web address.
// Every position is in millimetres from the top-left corner of the printable area.
struct ListReport
{
    enum class Align { Left, Centre, Right };

    enum class Format {
        Text,   // as stored
        Amount, // "%2.2n": two decimals with thousands separators
        Count,  // a whole number without format
        Fixed2, // "%2.2f": two decimals without separators
    };

    struct Font
    {
        QString family;
        int pointSize = 10;
        bool bold = false;
        bool operator==(const Font &) const = default;
    };

    struct Page
    {
        // The sheet as it lies in the printer (portrait size) and whether it is turned.
        double paperWidth = 210, paperHeight = 297;
        bool landscape = true;
        double left = 10, top = 10, right = 10, bottom = 10;

        double width() const { return landscape ? paperHeight : paperWidth; }
        double height() const { return landscape ? paperWidth : paperHeight; }
        double printableWidth() const { return width() - left - right; }
        double printableHeight() const { return height() - top - bottom; }
    };

    struct Column
    {
        QString caption = {};
        QString field = {}; // the table's column the value comes from
        double left = 0, right = 0;
        Align align = Align::Left;
        Format format = Format::Text;
        bool summed = false; // summed in both footers

        double width() const { return right - left; }
        QString text(const ReportValue &value) const;
    };

    struct Box
    {
        double left = 0, width = 0;
    };

    Page page;
    Font font{QStringLiteral("Arial"), 10, false};
    Font titleFont{QStringLiteral("Arial"), 14, true};

    QString title;
    QDateTime printedAt; // "[Date] [Time]" in the page header
    QList<Column> columns;

    // Band heights; the header band holds the title line, the page line and the caption row.
    double headerHeight = 22;
    double titleHeight = 8;
    double pageLineHeight = 7;
    double rowHeight = 7;
    double footerHeight = 7;
    double pageFooterHeight = 7;

    QString webAddress;
    Box webBox{242, 33};

    // The rows' values in column order, one row per call; false when done. Rows are pulled one at
    // a time so that a long list never stands in memory whole.
    std::function<bool(QList<ReportValue> &row)> nextRow;

    QString pageText(int page) const;      // "页数 N"
    QString dateTimeText() const;          // "yyyy-MM-dd HH:mm:ss"
    static QString countText(qint64 count);     // "合计 N"
    static QString pageCountText(qint64 count); // "本页合计 N"
    // The vertical rules of both footers: the printable area's edges and around the summed columns.
    QList<double> footerRules() const;
    // The fields of the columns, in order, for the statement that feeds the rows.
    QStringList fields() const;
};

// Running sums of a report's summed columns, exact: amounts wide, counts as whole numbers.
class ReportSums
{
public:
    explicit ReportSums(const QList<ListReport::Column> &columns);

    // Adds a row; throws std::range_error when a count would leave the 64-bit range.
    void add(const QList<ReportValue> &row);
    qint64 count() const { return m_count; }
    // The sum under a summed column, formatted as the column formats its values.
    QString text(int column) const;

private:
    QList<ListReport::Column> m_columns;
    QList<WideMoney> m_money;
    QList<qint64> m_whole;
    qint64 m_count = 0;
};

} // namespace orvalo
