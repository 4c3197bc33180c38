/*
 * Checks the list reports from the layout down to the placed items of each page, without drawing
 * anything. A layout is described with a book, a time, an address and a row source; ReportPages
 * then pulls rows from the source as next() is called and yields pages of text and rule items in
 * millimetres, measured from the corner of the printable area. LogRows supplies rows whose amounts
 * follow from their number, so sums can be worked out by hand. ReportSums is also tested alone,
 * for exactness and for the limits at which it throws.
 */
#include "reports/logic/ReportLayout.h"
#include "reports/logic/ReportPages.h"

#include <QMap>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace orvalo;

namespace {

using Align = ListReport::Align;
using Format = ListReport::Format;

// Dereferences the parse result unchecked, so the text has to be a valid amount.
Money yuan(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// Fund-flow log rows numbered from 1: income i + 0.37 and expense 0.005 each, pulled one at a time.
struct LogRows
{
    int total = 0;
    int pulled = 0;

    std::function<bool(QList<ReportValue> &)> source()
    {
        // The closure holds a pointer to this LogRows, so the object must outlive the report and
        // the pages made from it; the tests declare it first. After the last row it returns false
        // and pulled stops growing.
        return [this](QList<ReportValue> &row) {
            if (pulled >= total)
                return false;
            // Row 24, for example, is dated 2024-01-25, with income 24.37, expense 0.005 and
            // balance 24 × 123.4567.
            const qint64 i = ++pulled;
            row = {i, QString("2024-01-%1").arg(i % 28 + 1, 2, 10, QChar('0')), QString("工资"),
                   QString("摘要%1").arg(i), Money::fromUnits(i * Money::Scale + 3700), Money::fromUnits(50),
                   QString("工行卡"), Money::fromUnits(i * 1234567), QString("爸爸")};
            return true;
        };
    }
};

ListReport logReport(LogRows &rows)
{
    return ReportLayout::of("TfrmPage3").describe("家", QDateTime({2024, 2, 1}, {12, 30, 45}), "http://example.com/",
                                                  rows.source());
}

// Yields the pages that are left, so after a first call to next() it returns the rest of the
// report.
QList<ReportPage> allPages(ReportPages &pages)
{
    QList<ReportPage> result;
    ReportPage page;
    while (pages.next(page))
        result << page;
    return result;
}

// Matches the whole text, so "合计 22" is not found in "本页合计 22". The result points into the page's
// items and is valid only as long as the page is kept unchanged; nullptr means no such text.
const ReportItem *findText(const ReportPage &page, const QString &text)
{
    for (const ReportItem &item : page.items)
        if (item.kind == ReportItem::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

} // namespace

TEST(ListReport, TheFundFlowLogHasItsPageFontsColumnsAndFooterRules)
{
    LogRows rows;
    const ListReport r = logReport(rows);
    EXPECT_EQ(r.title, "家资金流动日志");
    // A4 landscape with 20 mm taken off each dimension for the margins. The columns below share
    // out the 277 mm that remain without gaps: each starts where the one before it ends.
    EXPECT_DOUBLE_EQ(r.page.width(), 297);
    EXPECT_DOUBLE_EQ(r.page.height(), 210);
    EXPECT_DOUBLE_EQ(r.page.printableWidth(), 277);
    EXPECT_DOUBLE_EQ(r.page.printableHeight(), 190);
    EXPECT_EQ(r.font, (ListReport::Font{"Arial", 10, false}));
    EXPECT_EQ(r.titleFont, (ListReport::Font{"Arial", 14, true}));
    EXPECT_DOUBLE_EQ(r.headerHeight, 22);
    EXPECT_DOUBLE_EQ(r.rowHeight, 7);
    EXPECT_DOUBLE_EQ(r.footerHeight, 7);
    EXPECT_DOUBLE_EQ(r.pageFooterHeight, 7);
    EXPECT_DOUBLE_EQ(r.webBox.left, 242);
    EXPECT_DOUBLE_EQ(r.webBox.width, 33);
    EXPECT_EQ(ReportLayout::of("TfrmPage3").fileName, "Print/thePage3.rf3");

    struct Expected
    {
        const char *caption;
        const char *field;
        double left, right;
        Align align;
        Format format;
        bool summed;
    };
    const Expected columns[] = {
        {"序号", "ID", 0, 9, Align::Right, Format::Count, false},
        {"日期", "theDate", 9, 33, Align::Left, Format::Text, false},
        {"收支类别", "theType", 33, 66, Align::Left, Format::Text, false},
        {"摘要", "Remark", 66, 150, Align::Left, Format::Text, false},
        {"收入", "theIn", 150, 175, Align::Right, Format::Amount, true},
        {"支出", "theOut", 175, 200, Align::Right, Format::Amount, true},
        {"账户名称", "AName", 200, 226, Align::Left, Format::Text, false},
        {"账户余额", "AMoney", 226, 250, Align::Right, Format::Amount, false},
        {"家庭成员", "FName", 250, 277, Align::Left, Format::Text, false},
    };
    ASSERT_EQ(r.columns.size(), std::size(columns));
    for (size_t i = 0; i < std::size(columns); ++i) {
        const ListReport::Column &c = r.columns[int(i)];
        EXPECT_EQ(c.caption, QString::fromUtf8(columns[i].caption)) << i;
        EXPECT_EQ(c.field, columns[i].field) << i;
        EXPECT_DOUBLE_EQ(c.left, columns[i].left) << i;
        EXPECT_DOUBLE_EQ(c.right, columns[i].right) << i;
        EXPECT_EQ(c.align, columns[i].align) << i;
        EXPECT_EQ(c.format, columns[i].format) << i;
        EXPECT_EQ(c.summed, columns[i].summed) << i;
    }
    // The outer edges and the borders of the two summed columns, 150 to 175 and 175 to 200. The
    // other column borders have no rule in a footer.
    EXPECT_EQ(r.footerRules(), (QList<double>{0, 150, 175, 200, 277}));
    EXPECT_EQ(r.fields(), (QStringList{"ID", "theDate", "theType", "Remark", "theIn", "theOut", "AName", "AMoney", "FName"}));
    EXPECT_THROW(ReportLayout::of("TfrmNone"), std::out_of_range);
}

TEST(ListReport, ValuesAreFormattedAsTheirColumnSays)
{
    struct Case
    {
        Format format;
        ReportValue value;
        const char *shown;
    };
    // Two decimals are rounded half away from zero: −1234.005 gives −1,234.01 and −0.125 gives
    // −0.13. Amount adds separators, Fixed2 and Count do not, and Text shows money with the
    // decimals it has.
    const Case cases[] = {
        {Format::Amount, yuan("1234567.5"), "1,234,567.50"},
        {Format::Amount, yuan("-1234.005"), "-1,234.01"},
        {Format::Amount, yuan("0.0049"), "0.00"},
        {Format::Amount, Money(), "0.00"},
        {Format::Fixed2, yuan("1234567.5"), "1234567.50"},
        {Format::Fixed2, yuan("-0.125"), "-0.13"},
        {Format::Count, qint64(1234567), "1234567"},
        {Format::Text, QString("说 \"年终\" 100% a_b"), "说 \"年终\" 100% a_b"},
        {Format::Text, yuan("12.3456"), "12.3456"},
    };
    for (const Case &c : cases) {
        ListReport::Column column{.format = c.format};
        EXPECT_EQ(column.text(c.value), QString::fromUtf8(c.shown)) << c.shown;
    }
}

TEST(ListReport, PagesCarryTheHeaderRowsPageSumsAndTheFinalSums)
{
    LogRows rows{50};
    ReportPages pages(logReport(rows));
    // The final footer is not part of this sum; it takes the place of a row when it comes.
    ASSERT_EQ(pages.rowsPerPage(), 23); // (190 - 22 - 7) / 7

    ReportPage first;
    ASSERT_TRUE(pages.next(first));
    // Only the rows of this page and one beyond have been read.
    EXPECT_LE(rows.pulled, 24);
    // next() has already given page 1, so it is put in front of the pages still to come.
    QList<ReportPage> all{first};
    all << allPages(pages);
    ASSERT_EQ(all.size(), 3);

    for (int p = 0; p < 3; ++p) {
        const ReportPage &page = all[p];
        EXPECT_EQ(page.number, p + 1);
        const ReportItem *title = findText(page, "家资金流动日志");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->align, Align::Centre);
        EXPECT_DOUBLE_EQ(title->width, 277);
        EXPECT_EQ(title->font.pointSize, 14);
        const ReportItem *number = findText(page, QString("页数 %1").arg(p + 1));
        ASSERT_TRUE(number);
        EXPECT_DOUBLE_EQ(number->x, 0);
        const ReportItem *when = findText(page, "2024-02-01 12:30:45");
        ASSERT_TRUE(when);
        EXPECT_EQ(when->align, Align::Right);
        EXPECT_DOUBLE_EQ(when->x + when->width, 277);
        const ReportItem *caption = findText(page, "账户余额");
        ASSERT_TRUE(caption);
        EXPECT_DOUBLE_EQ(caption->x, 226);
        // The captions end at the bottom of the header band, where the first row begins.
        EXPECT_DOUBLE_EQ(caption->y + caption->height, 22);
        const ReportItem *web = findText(page, "http://example.com/");
        ASSERT_TRUE(web);
        EXPECT_DOUBLE_EQ(web->x, 242);
        EXPECT_DOUBLE_EQ(web->width, 33);
        // The page footer is fixed to the bottom of the page, 190 − 7 = 183, even on page 3 with
        // its four rows.
        EXPECT_DOUBLE_EQ(web->y, 183);
    }

    // Row 24 is the first row of page 2, at the top of the master band; its amounts are formatted.
    const ReportItem *remark = findText(all[1], "摘要24");
    ASSERT_TRUE(remark);
    EXPECT_DOUBLE_EQ(remark->y, 22);
    EXPECT_DOUBLE_EQ(remark->x, 66);
    EXPECT_TRUE(findText(all[1], "24.37"));
    EXPECT_TRUE(findText(all[1], "2,962.96")); // 24 × 123.4567
    EXPECT_FALSE(findText(all[1], "摘要23"));
    EXPECT_TRUE(findText(all[2], "摘要50"));
    const ReportItem *last = findText(all[2], "摘要50");
    // Page 3 holds rows 47 to 50, so row 50 is the fourth and has three rows of 7 mm above it.
    EXPECT_DOUBLE_EQ(last->y, 22 + 3 * 7);

    // Page sums: 1..23 → 276 + 23 × 0.37; 24..46 → 805 + 8.51; 47..50 → 194 + 1.48. Expenses 0.005 a row.
    const QStringList sums[] = {{"本页合计 23", "284.51", "0.12"}, {"本页合计 23", "813.51", "0.12"},
                                {"本页合计 4", "195.48", "0.02"}};
    for (int p = 0; p < 3; ++p) {
        const ReportItem *count = findText(all[p], sums[p][0]);
        ASSERT_TRUE(count) << p;
        EXPECT_DOUBLE_EQ(count->y, 183);
        const ReportItem *in = findText(all[p], sums[p][1]);
        ASSERT_TRUE(in) << p;
        EXPECT_DOUBLE_EQ(in->x, 150);
        EXPECT_DOUBLE_EQ(in->y, 183);
        EXPECT_EQ(in->align, Align::Right);
        const ReportItem *out = findText(all[p], sums[p][2]);
        ASSERT_TRUE(out) << p;
        EXPECT_DOUBLE_EQ(out->x, 175);
    }
    // The final footer follows the last row: 1275 + 50 × 0.37 and 50 × 0.005, exact.
    EXPECT_FALSE(findText(all[0], "合计 50"));
    const ReportItem *total = findText(all[2], "合计 50");
    ASSERT_TRUE(total);
    // Directly under the four rows, at 50, far above the page footer.
    EXPECT_DOUBLE_EQ(total->y, 22 + 4 * 7);
    EXPECT_TRUE(findText(all[2], "1,293.50"));
    EXPECT_TRUE(findText(all[2], "0.25"));
    EXPECT_EQ(pages.totals().count(), 50);
}

TEST(ListReport, RulesStandBetweenColumnsAndInTheFootersAroundTheSums)
{
    LogRows rows{1};
    ReportPages pages(logReport(rows));
    const QList<ReportPage> all = allPages(pages);
    ASSERT_EQ(all.size(), 1);
    // Vertical rules by the band they stand in (the band's top).
    QMap<double, QList<double>> vertical;
    QList<double> horizontal;
    for (const ReportItem &item : all[0].items) {
        if (item.kind != ReportItem::Kind::Rule)
            continue;
        // A rule without width is vertical and one without height horizontal.
        if (item.width == 0)
            vertical[item.y] << item.x;
        else if (item.height == 0) {
            EXPECT_DOUBLE_EQ(item.x, 0);
            EXPECT_DOUBLE_EQ(item.width, 277);
            horizontal << item.y;
        }
    }
    const QList<double> columnEdges{0, 9, 33, 66, 150, 175, 200, 226, 250, 277};
    const QList<double> footerEdges{0, 150, 175, 200, 277};
    EXPECT_EQ(vertical.value(15), columnEdges); // caption row
    EXPECT_EQ(vertical.value(22), columnEdges); // the row
    EXPECT_EQ(vertical.value(29), footerEdges); // final footer
    EXPECT_EQ(vertical.value(183), footerEdges); // page footer
    // The top of the caption row, the top of the row and the line between it and the final footer.
    // The page footer at 183 has vertical rules alone.
    EXPECT_EQ(horizontal, (QList<double>{15, 22, 29}));
}

TEST(ListReport, TheFinalFooterTakesANewPageWhenTheRowsFillTheLastOne)
{
    struct Case
    {
        int rows;
        int pages;
        const char *lastPageCount;
    };
    // A page has room for 23 rows, and the final footer needs one of those places. With 22 rows it
    // still fits on page 1; with 23 it moves to a page 2 that has no rows, hence "本页合计 0". An
    // empty list still gives one page.
    const Case cases[] = {{0, 1, "本页合计 0"}, {22, 1, "本页合计 22"}, {23, 2, "本页合计 0"}, {24, 2, "本页合计 1"},
                          {46, 3, "本页合计 0"}};
    for (const Case &c : cases) {
        LogRows rows{c.rows};
        ReportPages pages(logReport(rows));
        const QList<ReportPage> all = allPages(pages);
        ASSERT_EQ(all.size(), c.pages) << c.rows;
        EXPECT_TRUE(findText(all.last(), c.lastPageCount)) << c.rows;
        // Counted over all the pages, so that a final footer printed on an earlier page as well
        // would be noticed.
        int finals = 0;
        for (const ReportPage &page : all)
            finals += findText(page, ListReport::countText(c.rows)) ? 1 : 0;
        EXPECT_EQ(finals, 1) << c.rows;
        EXPECT_TRUE(findText(all.last(), ListReport::countText(c.rows))) << c.rows;
    }
}

TEST(ListReport, SumsAreExactAndRefuseToLeaveTheRange)
{
    // The third column is left at the default and not summed, so its text is passed over.
    QList<ListReport::Column> columns{{.caption = "金额", .format = Format::Amount, .summed = true},
                                      {.caption = "笔数", .format = Format::Count, .summed = true},
                                      {.caption = "备注"}};
    ReportSums sums(columns);
    // A tenth a hundred thousand times is ten thousand exactly, where binary fractions drift.
    for (int i = 0; i < 100000; ++i)
        sums.add({yuan("0.1"), qint64(2), QString("x")});
    EXPECT_EQ(sums.text(0), "10,000.00");
    EXPECT_EQ(sums.text(1), "200000");
    EXPECT_EQ(sums.count(), 100000);

    // Sums past the 64-bit range stay exact; so does a row's wide figure.
    ReportSums big(columns);
    // In units this is 2^63 − 2, and the 3 added next brings it to 2^63 + 1, two past the largest
    // qint64: 9223372036854775809, shown as 922,337,203,685,477.58.
    big.add({Money::fromUnits(std::numeric_limits<qint64>::max() - 1), qint64(0), QString()});
    big.add({Money::fromUnits(3), qint64(0), QString()});
    EXPECT_EQ(big.text(0), "922,337,203,685,477.58");
    // The limit is converted to the wider Units before it is doubled; doubling it as qint64 would
    // overflow.
    big.add({WideMoney::fromUnits(WideMoney::Units(std::numeric_limits<qint64>::max()) * 2), qint64(0), QString()});
    EXPECT_EQ(big.text(0), "2,767,011,611,056,432.74");
    // Counts, unlike money, are held to 64 bits: the largest value is accepted and one more
    // throws.
    big.add({Money(), std::numeric_limits<qint64>::max(), QString()});
    EXPECT_THROW(big.add({Money(), qint64(1), QString()}), std::range_error);
    // The count added here is 0, so the exception comes from the text in a summed amount column,
    // not from the full count.
    EXPECT_THROW(big.add({QString("1.00"), qint64(0), QString()}), std::invalid_argument);
}
