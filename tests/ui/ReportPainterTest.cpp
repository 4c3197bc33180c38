#include "reports/ReportPreview.h"
#include "reports/paint/ReportPainter.h"
#include "reports/logic/ReportLayout.h"
#include "core/DbError.h"
#include "core/ui/RowProgress.h"
#include "tests/support/PdfText.h"
#include "tests/support/UiHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;
using test::pdfPages;

namespace {

// Fund-flow log rows numbered from 1: income i + 0.37 and expense 0.005 each.
std::function<bool(QList<ReportValue> &)> logRows(int total)
{
    return [total, next = 0](QList<ReportValue> &row) mutable {
        if (next >= total)
            return false;
        const qint64 i = ++next;
        row = {i, QString("2024-01-%1").arg(i % 28 + 1, 2, 10, QChar('0')), QString("工资"), QString("摘要%1号").arg(i),
               Money::fromUnits(i * Money::Scale + 3700), Money::fromUnits(50), QString("工行卡"),
               Money::fromUnits(i * Money::Scale * 1000), QString("爸爸")};
        return true;
    };
}

ListReport logReport(int rows)
{
    return ReportLayout::of("TfrmPage3").describe("我家", QDateTime({2024, 2, 1}, {12, 30, 45}),
                                                  "http://www.example.com/", logRows(rows));
}


// The words of a page's lines, single-spaced, so that column gaps do not matter.
QStringList linesOf(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(QChar('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

bool hasLine(const QStringList &lines, const QString &wanted)
{
    return lines.contains(wanted);
}

} // namespace

TEST(ReportPainter, APdfOfSeveralPagesHasTitlesPageNumbersRowsPageSumsAndTheTotals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.pdf");
    // 300 rows at 23 a page: 13 full pages and a 14th with the last row and the final footer.
    EXPECT_EQ(ReportPainter::writePdf(logReport(300), path), 14);
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 14);

    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = linesOf(pages[p]);
        ASSERT_FALSE(lines.isEmpty()) << p;
        EXPECT_EQ(lines.first(), "我家资金流动日志") << p;
        EXPECT_EQ(lines.value(1), QString("页数 %1 2024-02-01 12:30:45").arg(p + 1)) << p;
        EXPECT_EQ(lines.value(2), "序号 日期 收支类别 摘要 收入 支出 账户名称 账户余额 家庭成员") << p;
        EXPECT_TRUE(pages[p].contains("http://www.example.com/")) << p;
    }

    // Rows in order under their captions, amounts with separators; row 24 opens page 2.
    const QStringList second = linesOf(pages[1]);
    EXPECT_EQ(second.value(3), "24 2024-01-25 工资 摘要24号 24.37 0.01 工行卡 24,000.00 爸爸");
    EXPECT_EQ(second.value(3 + 22), "46 2024-01-19 工资 摘要46号 46.37 0.01 工行卡 46,000.00 爸爸");
    const QStringList first = linesOf(pages[0]);
    EXPECT_EQ(first.value(3), "1 2024-01-02 工资 摘要1号 1.37 0.01 工行卡 1,000.00 爸爸");

    // Each page's count and sums: rows 23p+1 .. 23p+23 give 23 × (23p + 12) + 23 × 0.37 income and
    // 23 × 0.005 expense; the web address stands at the right of the same line.
    for (int p = 0; p < 13; ++p) {
        const qint64 hundredths = (23 * (23 * p + 12)) * 100 + 23 * 37;
        const QString income = Money::fromUnits(hundredths * 100).toDisplay();
        EXPECT_TRUE(hasLine(linesOf(pages[p]), QString("本页合计 23 %1 0.12 http://www.example.com/").arg(income)))
            << p << " " << pages[p].toStdString();
    }
    const QStringList last = linesOf(pages[13]);
    EXPECT_EQ(last.value(3), "300 2024-01-21 工资 摘要300号 300.37 0.01 工行卡 300,000.00 爸爸");
    // 1 + … + 300 = 45150, plus 300 × 0.37; 300 × 0.005 is 1.50 although each row shows 0.01.
    EXPECT_EQ(last.value(4), "合计 300 45,261.00 1.50");
    EXPECT_TRUE(hasLine(last, "本页合计 1 300.37 0.01 http://www.example.com/")) << pages[13].toStdString();
    // The text layer holds the ideographs the pages show, never radicals or strokes that share their glyphs.
    for (int p = 0; p < pages.size(); ++p) {
        for (const char *word : {"收入", "支出", "工资", "工行卡", "页数", "资金流动日志"})
            EXPECT_TRUE(pages[p].contains(word)) << p << " " << word;
        for (const QChar c : pages[p])
            EXPECT_FALSE((c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) || (c.unicode() >= 0x31C0 && c.unicode() <= 0x31EF))
                << p << " U+" << QString::number(c.unicode(), 16).toStdString();
    }
    // The final total appears once, on the last page only.
    for (int p = 0; p < 13; ++p)
        EXPECT_FALSE(pages[p].contains("合计 300")) << p;
}

TEST(ReportPainter, APdfThatCannotBeWrittenIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(ReportPainter::writePdf(logReport(3), dir.filePath("missing/folder/log.pdf")), std::runtime_error);
}

TEST(ReportPainter, APdfThatFailsHalfwayOrFindsItsNameTakenLeavesNothingThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.pdf");
    // Three pages painted, then the rows give out as a failing database would.
    ListReport report = logReport(200);
    report.nextRow = [rows = logRows(200), n = 0](QList<ReportValue> &row) mutable {
        if (++n > 60)
            throw DbError("disk I/O error");
        return rows(row);
    };
    EXPECT_THROW(ReportPainter::writePdf(std::move(report), path), DbError);
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir.path()).entryList(everything), QStringList());

    // A link at the name, even one to nowhere, is neither followed nor replaced.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.pdf"), path));
    EXPECT_THROW(ReportPainter::writePdf(logReport(3), path), std::runtime_error);
    EXPECT_EQ(QDir(dir.path()).entryList(everything), QStringList({"log.pdf"}));
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), dir.filePath("elsewhere.pdf"));
}

TEST(ReportPainter, ThePreviewShowsThePagesOnTheChosenPrinterAndRepaintsFromFreshRows)
{
    test::UiHarness ui;
    QPrinter printer;
    int made = 0;
    int previewPages = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    ui.onModal([&](QWidget *open) {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(open);
        ASSERT_TRUE(dialog);
        auto *widget = dialog->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(widget);
        previewPages = widget->pageCount();
        // Turning the page repaints with rows read anew (rows already read would give one empty
        // page); a portrait page holds 35 rows.
        widget->setPortraitOrientation();
        QApplication::processEvents();
        EXPECT_EQ(widget->pageCount(), 2);
        orientation = printer.pageLayout().orientation();
        dialog->reject();
    });
    ReportPreview::show([&] { ++made; return logReport(60); }, printer, nullptr);
    EXPECT_EQ(previewPages, 3); // landscape: 23, 23, then 14 rows and the footer
    EXPECT_EQ(orientation, QPageLayout::Portrait);
    EXPECT_EQ(made, 2); // the first painting and the one after the turn
    EXPECT_EQ(ui.modalTitles.size(), 1);
}

TEST(ReportPainter, AnErrorWhileReadingRowsClosesThePreviewAndIsPassedOn)
{
    test::UiHarness ui;
    QPrinter printer;
    ListReport report = logReport(0);
    report.nextRow = [](QList<ReportValue> &) -> bool { throw std::runtime_error("database gone"); };
    EXPECT_THROW(ReportPreview::show([&] { return report; }, printer, nullptr), std::runtime_error);
    EXPECT_EQ(ui.modalTitles.size(), 0); // closed by the painter, not by the harness
}

TEST(RowProgress, RowsPassUnchangedWhileTheDialogCountsThemAndItIsGoneAfterTheLast)
{
    int i = 0;
    std::function<bool(QStringList &)> source = [&i](QStringList &row) {
        if (i == 1000)
            return false;
        row = {QString::number(i++)};
        return true;
    };
    const auto progress = [] {
        QList<QProgressDialog *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(w))
                found << dialog;
        return found;
    };
    {
        auto rows = withProgress(nullptr, "正在导出Excel……", 1000, source);
        QStringList row;
        int n = 0;
        while (rows(row)) {
            EXPECT_EQ(row.value(0), QString::number(n++));
            if (n == 500) {
                ASSERT_EQ(progress().size(), 1);
                EXPECT_EQ(progress()[0]->maximum(), 1000);
                EXPECT_EQ(progress()[0]->value(), 400);
            }
        }
        EXPECT_EQ(n, 1000);
        ASSERT_EQ(progress().size(), 1);
        EXPECT_FALSE(progress()[0]->isVisible());
        EXPECT_EQ(progress()[0]->value(), -1); // reset once it reached the end
    }
    EXPECT_TRUE(progress().isEmpty()); // dropped with the rows
}
