/*
 * Checks the monthly and yearly income and expense reports against four postings with known sums.
 * Each test opens a window, checks its preset period, calls compute() and reads the grid and the
 * total labels as displayed text. The monthly test goes on with the same window through a
 * condition, a refused period, the Excel export and the print preview, so its later steps depend
 * on the rows left by the earlier ones.
 */
#include "core/TfrmDM.h"
#include "reports/ReportControls.h"
#include "core/ui/WindowContext.h"
#include "entries/logic/Postings.h"
#include "reports/TfrmSZ_M.h"
#include "reports/TfrmSZ_Y.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class PeriodReportWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().TodayText = "2024-03-20";
        folder.values().CurrentBook = "家";
        // The postings are spread so that the sums can be told apart: March 2024 holds income and
        // expense, one income is on account B, and one expense falls on the last day of 2023.
        Postings income(folder.dm(), PostingKind::income());
        Postings expense(folder.dm(), PostingKind::expense());
        income.save({"2024-03-01", "工资", "1000", "A", "爸爸", ""});
        income.save({"2024-01-05", "工资", "80", "B", "妈妈", ""});
        expense.save({"2024-03-02", "餐饮", "250", "A", "爸爸", ""});
        expense.save({"2023-12-31", "餐饮", "40", "A", "爸爸", ""});
    }

    static QStringList gridRow(TfrmSZ &w, int row)
    {
        QStringList cells;
        for (int c = 0; c < w.grid()->model()->columnCount(); ++c)
            cells << w.grid()->model()->index(row, c).data().toString();
        return cells;
    }
    static QStringList labels(TfrmSZ &w)
    {
        QStringList texts;
        for (QLabel *l : w.totalLabels())
            texts << l->text();
        return texts;
    }

    test::TestFolder folder;
    test::UiHarness ui;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(PeriodReportWindows, MonthlyReportListsTwelveMonthsWithTotalsThenExportsAndPrints)
{
    TfrmSZ_M w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "收支月报表");
    // The preset is twelve whole months ending with the current one, so row 0 is 2023-04, row 8 is
    // 2023-12 and row 11 is 2024-03.
    EXPECT_EQ(w.controls().from()->date(), QDate(2023, 4, 1));
    EXPECT_EQ(w.controls().to()->date(), QDate(2024, 3, 31));
    EXPECT_TRUE(w.controls().tick("date")->isChecked());
    EXPECT_FALSE(w.controls().exportButton()->isEnabled());
    EXPECT_FALSE(w.controls().printButton()->isEnabled());

    w.controls().tick("date")->setChecked(false); // the period applies whatever the tick says
    w.compute();
    ASSERT_EQ(w.grid()->model()->rowCount(), 12);
    EXPECT_EQ(w.grid()->model()->headerData(0, Qt::Horizontal).toString(), "月份");
    // The last column is expense divided by income: 250 / 1000 = 0.25 for March. A month without
    // income shows 0.00 instead of dividing by zero.
    EXPECT_EQ(gridRow(w, 8), (QStringList{"2023-12", "0.00", "0", "40.00", "1", "-40.00", "0.00"}));
    EXPECT_EQ(gridRow(w, 11), (QStringList{"2024-03", "1,000.00", "1", "250.00", "1", "750.00", "0.25"}));
    EXPECT_EQ(labels(w), (QStringList{"数量：12", "收入合计：1,080.00", "收入笔数：2", "支出合计：290.00", "支出笔数：2",
                                      "结余合计：790.00"}));
    EXPECT_EQ(w.progress()->value(), w.progress()->maximum());
    EXPECT_TRUE(w.controls().exportButton()->isEnabled());
    EXPECT_TRUE(w.controls().printButton()->isEnabled());

    // Conditions restrict income and expense alike.
    w.controls().tick("account")->setChecked(true);
    w.controls().box("account")->setCurrentText("B");
    w.compute();
    // mid(1, 4) leaves out the row count and the balance. Only the 80 on account B remains, and
    // the expenses on A drop out.
    EXPECT_EQ(labels(w).mid(1, 4), (QStringList{"收入合计：80.00", "收入笔数：1", "支出合计：0.00", "支出笔数：0"}));

    // A period in the wrong order is refused and the last rows stay.
    w.controls().from()->setDate(QDate(2024, 5, 1));
    w.compute();
    EXPECT_EQ(ui.lastText(), "日期选择错误，请重新选择！");
    EXPECT_EQ(w.grid()->model()->rowCount(), 12);

    // The export writes the last computed rows, not the refused period now in the date boxes: the
    // total is still the 80.00 of account B.
    QTest::mouseClick(w.controls().exportButton(), Qt::LeftButton);
    ASSERT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
    const test::XlsxSheet s = test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    EXPECT_EQ(s.cells.value("A1"), "家-收支月报表");
    // The title is on row 1 and month n on row n + 2: 2023-06 is the third month, on row 5, and
    // the totals follow the twelve months on row 15.
    EXPECT_EQ(s.row(5, 8), (QStringList{"3", "2023-06", "0.00", "0", "0.00", "0", "0.00", "0.00"}));
    EXPECT_EQ(s.row(15, 8), (QStringList{"合计", "", "80.00", "1", "0.00", "0", "80.00", ""}));

    // Stays 0 if the handler never ran, so the check below also proves that the preview opened.
    int pages = 0;
    ui.onModal([&](QWidget *open) {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(open);
        ASSERT_NE(dialog, nullptr);
        pages = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
        dialog->reject();
    });
    const qsizetype before = ui.shown.size();
    QTest::mouseClick(w.controls().printButton(), Qt::LeftButton);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(ui.shown.size(), before) << ui.lastText().toStdString();
}

TEST_F(PeriodReportWindows, YearlyReportListsLastYearAndThisYear)
{
    TfrmSZ_Y w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "收支年报表");
    EXPECT_EQ(w.controls().from()->date(), QDate(2023, 1, 1));
    EXPECT_EQ(w.controls().to()->date(), QDate(2024, 12, 31));
    w.compute();
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    EXPECT_EQ(w.grid()->model()->headerData(0, Qt::Horizontal).toString(), "年份");
    EXPECT_EQ(gridRow(w, 0), (QStringList{"2023", "0.00", "0", "40.00", "1", "-40.00", "0.00"}));
    // 1,080.00 adds the incomes on both accounts, and 250 / 1080 = 0.2315 is shown as 0.23.
    EXPECT_EQ(gridRow(w, 1), (QStringList{"2024", "1,080.00", "2", "250.00", "1", "830.00", "0.23"}));
    EXPECT_EQ(labels(w).first(), "数量：2");
}
