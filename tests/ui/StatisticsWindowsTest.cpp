/*
 * Checks the statistics and analysis windows from their pickers to the exported workbook. The
 * fixture books a small, fixed set of entries, and the tests build a window on them, set its
 * controls, compute, and compare the grids, labels and charts with sums that can be worked out by
 * hand. Results change on a computation and not when a picker moves, so the order of setting,
 * computing and exporting matters. The menu test stands apart: it starts a whole application and
 * checks which window a command opens.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/WindowContext.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "reports/GroupRowsModel.h"
#include "reports/ReportControls.h"
#include "reports/TfrmE_I.h"
#include "reports/TfrmE_O.h"
#include "reports/TfrmPage1.h"
#include "reports/TfrmPage2.h"
#include "reports/TfrmSZ_M.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/XlsxReader.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// The complete refusal of the income and expense statistics. The analysis windows name other
// items, so their test checks just the opening words and one item.
const QString GroupRefusal = QStringLiteral("统计的项只能是：收支类别、账户名称、家庭成员、日期、月份、年份");

// Income of two months (two entries on one day), expense of one, a debt, two credits, and a
// second book that must never show.
class StatisticsWindows : public ::testing::Test
{
protected:
    // For the book 家 this gives an income of 100 + 50.50 + 100 = 250.50 in three entries, an
    // expense of 30, a debt of 300 and credits of 40 + 60 = 100. The entries all lie before
    // 2010-02-20, where the default period of the statistics window begins, so tests that want
    // them move the dates or untick the date box.
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().TodayText = "2010-03-20";
        folder.values().CurrentBook = "别家";
        // Shares date, category, account and member with an income of the other book, so no filter
        // but the book itself keeps it out. A leak would add 999 to a sum.
        Postings(folder.dm(), PostingKind::income()).save({"2010-02-01", "工资", "999", "卡", "爸爸", ""});
        // The book is switched before the next objects are built and used, so what follows is
        // booked in 家.
        folder.values().CurrentBook = "家";
        Postings income(folder.dm(), PostingKind::income());
        income.save({"2010-01-31", "工资", "100", "卡", "爸爸", ""});
        income.save({"2010-02-01", "奖金", "50.5", "现金", "妈妈", ""});
        income.save({"2010-02-01", "工资", "100", "卡", "爸爸", ""});
        Postings(folder.dm(), PostingKind::expense()).save({"2010-02-15", "餐饮", "30", "现金", "妈妈", ""});
        OpenAmounts(folder.dm(), OpenAmountKind::debt()).save({"2010-02-05", "老王", "300", "卡", "爸爸", ""});
        OpenAmounts credits(folder.dm(), OpenAmountKind::credit());
        credits.save({"2010-02-06", "小张", "40", "卡", "妈妈", ""});
        credits.save({"2010-02-07", "小李", "60", "卡", "妈妈", ""});
    }

    // Turns a row into one string of its displayed cells: "工资 2 200.00" is the group, the number
    // of entries and the sum. The grids of the analysis windows have no number of entries, so
    // theirs read "2010-01 100.00".
    static QStringList rows(const GroupRowsModel *m)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->data(m->index(r, c), Qt::DisplayRole).toString();
            out << cells.join(' ');
        }
        return out;
    }
    static QString title(const GroupRowsModel *m, int column)
    {
        return m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Moves the pickers without computing. The dates must be valid ISO dates, since a QDateEdit
    // ignores an invalid one and would keep its old value.
    static void setDates(ReportControls &c, const char *from, const char *to)
    {
        c.from()->setDate(QDate::fromString(QString::fromLatin1(from), Qt::ISODate));
        c.to()->setDate(QDate::fromString(QString::fromLatin1(to), Qt::ISODate));
    }
    // Exports by a click and reads back the workbook that the window asked to have opened. Earlier
    // URLs are cleared first, so the one found belongs to this click. If none came, the window's
    // last message is printed and an empty sheet returned, which lets the test fail on its
    // comparisons instead of indexing an empty list.
    test::XlsxSheet exported(QPushButton *excel)
    {
        ui.openedUrls.clear();
        QTest::mouseClick(excel, Qt::LeftButton);
        EXPECT_EQ(ui.openedUrls.size(), 1) << ui.lastText().toStdString();
        return ui.openedUrls.isEmpty() ? test::XlsxSheet{} : test::XlsxSheet::read(ui.openedUrls[0].toLocalFile());
    }

    // folder has to stay above ctx: members are initialised in the order they are declared, and
    // ctx is built from the folder's data module and values. The callbacks do nothing, as the
    // windows are tested without a main window.
    test::TestFolder folder;
    test::UiHarness ui;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(StatisticsWindows, IncomeAndExpenseStatisticsFillBothHalvesAndTheWorkbookFollowsThePickers)
{
    TfrmPage1 w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "收支统计表");
    ReportControls &c = w.controls();
    EXPECT_EQ(c.tick("date")->text(), "收支日期");
    // The period on opening runs from one month before the set today up to that day.
    EXPECT_EQ(c.from()->date(), QDate(2010, 2, 20));
    EXPECT_EQ(c.to()->date(), QDate(2010, 3, 20));
    for (const char *ticked : {"date", "sort", "group"})
        EXPECT_TRUE(c.tick(ticked)->isChecked()) << ticked;
    EXPECT_FALSE(c.tick("account")->isChecked());
    EXPECT_EQ(c.tick("sort")->text(), "排        序");
    EXPECT_EQ(w.sortBox()->currentText(), "金额降序");
    EXPECT_EQ(w.groupBox()->currentText(), "收支类别");
    // Nothing can be exported until there is a result.
    EXPECT_FALSE(c.exportButton()->isEnabled());
    EXPECT_EQ(w.model(EntrySide::Income)->rowCount(), 0);
    EXPECT_EQ(w.countLabel(EntrySide::Income)->text(), "笔数：");
    EXPECT_EQ(w.grid(EntrySide::Income)->columnWidth(0), 150);

    setDates(c, "2010-01-01", "2010-02-28");
    QTest::mouseClick(c.computeButton(), Qt::LeftButton);
    // The larger sum comes first. 工资 joins the entries of 2010-01-31 and 2010-02-01, 100 + 100.
    EXPECT_EQ(rows(w.model(EntrySide::Income)), (QStringList{"工资 2 200.00", "奖金 1 50.50"}));
    EXPECT_EQ(title(w.model(EntrySide::Income), 0), "收入名称");
    EXPECT_EQ(title(w.model(EntrySide::Expense), 0), "支出名称");
    EXPECT_EQ(rows(w.model(EntrySide::Expense)), QStringList{"餐饮 1 30.00"});
    // Counts entries, not groups: two groups hold three entries.
    EXPECT_EQ(w.countLabel(EntrySide::Income)->text(), "笔数：3");
    EXPECT_EQ(w.amountLabel(EntrySide::Income)->text(), "合计金额：250.50");
    EXPECT_EQ(w.amountLabel(EntrySide::Expense)->text(), "合计金额：30.00");
    EXPECT_TRUE(c.exportButton()->isEnabled());

    // Another group and order; the whole book with the date box off.
    w.groupBox()->setCurrentText("月份");
    w.sortBox()->setCurrentText("名称降序");
    c.tick("date")->setChecked(false);
    QTest::mouseClick(c.computeButton(), Qt::LeftButton);
    // February is 50.50 + 100 = 150.50. Descending by name puts the later month first.
    EXPECT_EQ(rows(w.model(EntrySide::Income)), (QStringList{"2010-02 2 150.50", "2010-01 1 100.00"}));
    EXPECT_EQ(title(w.model(EntrySide::Income), 0), "月份");

    // No entry in the period: empty grids, a count of 0 and no sum.
    setDates(c, "2011-01-01", "2011-01-31");
    // The date box was unticked above and is not ticked again here, so the empty result also shows
    // that changing the dates brings the period back into force.
    QTest::mouseClick(c.computeButton(), Qt::LeftButton);
    EXPECT_EQ(w.model(EntrySide::Expense)->rowCount(), 0);
    EXPECT_EQ(w.countLabel(EntrySide::Expense)->text(), "笔数：0");
    EXPECT_EQ(w.amountLabel(EntrySide::Expense)->text(), "合计金额：");

    // The workbook holds the last result; its title and balances follow the pickers as they stand.
    setDates(c, "2010-01-01", "2010-02-28");
    QTest::mouseClick(c.computeButton(), Qt::LeftButton);
    // No computation follows, so the pickers and the result now disagree on purpose. The title and
    // the balances must take the new dates, while the groups below still include February.
    setDates(c, "2009-12-01", "2010-01-31");
    const test::XlsxSheet s = exported(c.exportButton());
    EXPECT_EQ(s.cells.value("A1"), "家-收支统计表（2009-12-01至2010-01-31）");
    EXPECT_EQ(s.row(3, 5), (QStringList{"序号", "月份", "笔数", "金额", "所占比例"}));
    // 150.50 of 250.50 is 60.08%. The month grouping chosen earlier is still in force.
    EXPECT_EQ(s.row(4, 5), (QStringList{"1", "2010-02", "2", "150.50", "60.08%"}));
    EXPECT_EQ(s.row(6, 5), (QStringList{"合计", "", "3", "250.50", ""}));
    // 卡 had 100 on 2010-01-31, 现金 nothing yet.
    EXPECT_EQ(s.cells.value("A17"), "账户");
    // The balances are those at the end of 2010-01-31: the wages of that day count, the 50.50 in
    // cash from the next day does not.
    EXPECT_EQ(s.row(19, 5), (QStringList{"1", "现金  卡", "爸爸", "100.00", "100.00%"}));
    EXPECT_EQ(s.row(20, 5), (QStringList{"2", "现金  现金", "妈妈", "0.00", "0.00%"}));
}

// The group box takes typed text, so a value outside its list can reach the computation.
TEST_F(StatisticsWindows, AGroupTextThatIsNoneOfTheItemsIsRefusedAndTheGridsStay)
{
    TfrmPage1 w(ctx);
    w.show();
    w.controls().tick("date")->setChecked(false);
    QTest::mouseClick(w.controls().computeButton(), Qt::LeftButton);
    const QStringList before = rows(w.model(EntrySide::Income));
    // Without rows here, the comparison after the refusal would hold even if the grid had been
    // cleared.
    ASSERT_FALSE(before.isEmpty());
    w.groupBox()->setCurrentText("星期");
    QTest::mouseClick(w.controls().computeButton(), Qt::LeftButton);
    // Exactly one message: the first, valid computation showed none.
    EXPECT_EQ(ui.texts(), QStringList{GroupRefusal});
    EXPECT_EQ(rows(w.model(EntrySide::Income)), before);
    EXPECT_EQ(w.countLabel(EntrySide::Income)->text(), "笔数：3");
    // The cursor is put where the wrong text has to be corrected.
    EXPECT_EQ(w.focusWidget(), w.groupBox());
}

// model(true) is the debts half and model(false) the credits half. The captions are there before
// the first computation.
TEST_F(StatisticsWindows, DebtsAndCreditsByCounterpartyWithTheirWorkbook)
{
    TfrmPage2 w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "债务债权统计表");
    ReportControls &c = w.controls();
    EXPECT_EQ(c.tick("date")->text(), "日        期");
    EXPECT_TRUE(c.tick("date")->isChecked());
    EXPECT_FALSE(c.exportButton()->isEnabled());
    EXPECT_EQ(title(w.model(true), 2), "未还金额");
    EXPECT_EQ(title(w.model(false), 0), "债务人");

    setDates(c, "2010-01-01", "2010-12-31");
    // Enter that no control takes computes, as the default button.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(rows(w.model(true)), QStringList{"老王 1 300.00"});
    EXPECT_EQ(rows(w.model(false)), (QStringList{"小李 1 60.00", "小张 1 40.00"}));
    ASSERT_TRUE(c.exportButton()->isEnabled());

    // The debt is booked on 爸爸 and both credits on 妈妈, so this condition empties one half and
    // leaves the other whole.
    c.tick("member")->setChecked(true);
    c.box("member")->setCurrentText("妈妈");
    QTest::mouseClick(c.computeButton(), Qt::LeftButton);
    EXPECT_EQ(w.model(true)->rowCount(), 0);
    EXPECT_EQ(w.model(false)->rowCount(), 2);

    const test::XlsxSheet s = exported(c.exportButton());
    EXPECT_EQ(s.cells.value("A1"), "家-债务债权统计表（2010-01-01至2010-12-31）");
    // With no debts, the left four columns stay blank beside the first credit; the halves share
    // their sheet rows.
    EXPECT_EQ(s.row(3, 8), (QStringList{"", "", "", "", "1", "小李", "1", "60.00"}));
    // In each half the totals are the number of counterparties, the number of entries and the
    // amount. The empty half shows 0 and 0 but leaves its amount blank.
    EXPECT_EQ(s.row(5, 8), (QStringList{"合计", "0", "0", "", "", "2", "2", "100.00"}));
}

// Runs one script over the income and the expense window, which differ in wording and data but
// must behave alike.
TEST_F(StatisticsWindows, AnalysisTwinsGroupChartAndExportOneResult)
{
    // What differs between the twins. first is the group selected on opening, not the first in the
    // list: item 0 is dayItem. groups and total are the expected result of the first computation,
    // by month over the whole book.
    const struct
    {
        EntrySide side;
        const char *caption, *dateTick, *categoryTick, *first, *dayItem, *suffix;
        QStringList groups;
        const char *total;
    } cases[] = {
        {EntrySide::Income, "收入分析", "收入日期", "收入类别", "月收入", "日收入", "-收入分析表",
         {"2010-01 100.00", "2010-02 150.50"}, "合计金额：250.50"},
        {EntrySide::Expense, "支出分析", "支出日期", "支出类别", "月支出", "日支出", "-支出分析表", {"2010-02 30.00"},
         "合计金额：30.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.caption);
        // Held by the common base, so the checks below are written once. The window is destroyed
        // at the end of its round, before the other one is built.
        std::unique_ptr<TfrmAnalysis> w;
        if (k.side == EntrySide::Income)
            w = std::make_unique<TfrmE_I>(ctx);
        else
            w = std::make_unique<TfrmE_O>(ctx);
        w->show();
        ReportControls &c = w->controls();
        EXPECT_EQ(w->windowTitle(), k.caption);
        EXPECT_EQ(c.tick("date")->text(), k.dateTick);
        // Unlike the statistics window, this one opens with the period off.
        EXPECT_FALSE(c.tick("date")->isChecked());
        EXPECT_EQ(c.tick("name")->text(), k.categoryTick);
        EXPECT_TRUE(c.tick("group")->isChecked());
        EXPECT_EQ(w->groupBox()->currentText(), k.first);
        EXPECT_EQ(w->groupBox()->itemText(0), k.dayItem);
        EXPECT_EQ(w->groupBox()->count(), 6);
        EXPECT_EQ(w->grid()->width(), 296);
        EXPECT_EQ(w->grid()->columnWidth(0), 120);
        ASSERT_EQ(w->tabs()->count(), 3);
        EXPECT_EQ(w->tabs()->currentIndex(), 0);
        // Chart and tab share an index: 0 bars, 1 line, 2 pie.
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(w->tabs()->tabText(t), (QStringList{"柱图", "折线图", "饼图"}[t]));
            EXPECT_EQ(w->chart(t)->title(), k.caption);
            EXPECT_EQ(w->chart(t)->plotAreaBackgroundBrush().color(), QColor(Qt::white));
            EXPECT_TRUE(w->chart(t)->series().isEmpty());
        }
        EXPECT_FALSE(c.exportButton()->isEnabled());

        // The whole book with the date box off, as at first; twice, so the series are replaced.
        QTest::mouseClick(c.computeButton(), Qt::LeftButton);
        QTest::mouseClick(c.computeButton(), Qt::LeftButton);
        EXPECT_EQ(rows(w->model()), k.groups);
        EXPECT_EQ(w->countLabel()->text(), QStringLiteral("数量：%1").arg(k.groups.size()));
        EXPECT_EQ(w->amountLabel()->text(), k.total);
        EXPECT_TRUE(c.exportButton()->isEnabled());
        // One bar, one point and one slice are expected for each group of the grid.
        const qsizetype n = k.groups.size();
        for (int t = 0; t < 3; ++t)
            ASSERT_EQ(w->chart(t)->series().size(), 1) << t;
        auto *bars = qobject_cast<QBarSeries *>(w->chart(0)->series().first());
        ASSERT_TRUE(bars && bars->count() == 1);
        EXPECT_EQ(bars->barSets().first()->count(), n);
        // The last bar is February in both cases: 50.50 + 100 for income, 30 for expense.
        EXPECT_DOUBLE_EQ(bars->barSets().first()->at(n - 1), k.side == EntrySide::Income ? 150.5 : 30);
        auto *line = qobject_cast<QLineSeries *>(w->chart(1)->series().first());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->count(), n);
        auto *pie = qobject_cast<QPieSeries *>(w->chart(2)->series().first());
        ASSERT_TRUE(pie);
        EXPECT_EQ(pie->count(), n);
        // January's share is 100 of 250.50, or 39.92%. The expense has one group, which is the
        // whole pie.
        EXPECT_EQ(pie->slices().first()->label(), k.side == EntrySide::Income ? "2010-01  39.92%" : "2010-02  100.00%");

        const test::XlsxSheet s = exported(c.exportButton());
        EXPECT_EQ(s.cells.value("A1"), QStringLiteral("家") + k.suffix);
        // The total follows the last group: row 5 for the two income groups, row 4 for the single
        // expense group.
        EXPECT_EQ(s.row(int(n) + 3, 3).first(), "合计");

        // One group per day, several entries on it.
        w->groupBox()->setCurrentText(k.dayItem);
        QTest::mouseClick(c.computeButton(), Qt::LeftButton);
        if (k.side == EntrySide::Income) {
            EXPECT_EQ(rows(w->model()), (QStringList{"2010-01-31 100.00", "2010-02-01 150.50"}));
        }

        // No matching entry: nothing in the grid or the charts, no sum.
        c.tick("account")->setChecked(true);
        c.box("account")->setCurrentText("无此账户");
        QTest::mouseClick(c.computeButton(), Qt::LeftButton);
        EXPECT_EQ(w->model()->rowCount(), 0);
        EXPECT_EQ(w->countLabel()->text(), "数量：0");
        EXPECT_EQ(w->amountLabel()->text(), "合计金额：");
        // The series stay in their charts with no points in them, so first() is still valid after
        // an empty result.
        EXPECT_EQ(qobject_cast<QPieSeries *>(w->chart(2)->series().first())->count(), 0);
        EXPECT_EQ(qobject_cast<QLineSeries *>(w->chart(1)->series().first())->count(), 0);

        // A typed group that is none of the items: refused, the last result stays.
        ui.shown.clear();
        w->groupBox()->setCurrentText("星期");
        QTest::mouseClick(c.computeButton(), Qt::LeftButton);
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_TRUE(ui.lastText().startsWith("统计的项只能是：")) << ui.lastText().toStdString();
        EXPECT_TRUE(ui.lastText().contains(k.first));
        // The last result was the empty one, so an unchanged label reads 0.
        EXPECT_EQ(w->countLabel()->text(), "数量：0");
    }
}

// Five new categories of 10 each join 工资 and 奖金, giving seven groups and a total of 250.50 + 50 =
// 300.50.
TEST_F(StatisticsWindows, ThePieHasAColourAndALegendEntryWithItsShareForEveryGroupAndTheBarsFillTheirTab)
{
    Postings income(folder.dm(), PostingKind::income());
    for (const char *category : {"利息", "租金", "红包", "分红", "稿费"})
        income.save({"2010-03-01", category, "10", "卡", "爸爸", ""});
    TfrmE_I w(ctx);
    // The size is fixed before showing, because the checks at the end depend on how the legend and
    // the plot are laid out.
    w.resize(1200, 700);
    w.show();
    w.groupBox()->setCurrentText("收入类别");
    QTest::mouseClick(w.controls().computeButton(), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 7);

    auto *pie = qobject_cast<QPieSeries *>(w.chart(2)->series().first());
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->count(), 7);
    QListWidget *legend = w.pieLegend();
    ASSERT_EQ(legend->count(), 7);
    QSet<QRgb> colours;
    double shares = 0;
    // Slice, legend entry and grid row must agree at the same index, not merely as sets.
    for (int i = 0; i < 7; ++i) {
        QPieSlice *slice = pie->slices().at(i);
        const QString group = w.model()->index(i, 0).data().toString();
        colours.insert(slice->color().rgb());
        // "工资  66.45%": the group and its share of the total, in the legend as on the slice.
        const QStringList parts = legend->item(i)->text().split("  ");
        ASSERT_EQ(parts.size(), 2) << legend->item(i)->text().toStdString();
        EXPECT_EQ(parts[0], group);
        ASSERT_TRUE(parts[1].endsWith('%'));
        shares += parts[1].chopped(1).toDouble();
        EXPECT_EQ(slice->label(), legend->item(i)->text());
        // The middle of the icon is sampled, away from its edges.
        const QImage swatch = legend->item(i)->icon().pixmap(14, 14).toImage();
        EXPECT_EQ(swatch.pixelColor(7, 7).rgb(), slice->color().rgb()) << i;
    }
    // A set keeps one copy of equal colours, so a repeated colour would make it smaller than 7.
    EXPECT_EQ(colours.size(), 7); // no two slices alike
    // The shares are read back from text rounded to two decimals. Seven of them can be off by at
    // most 7 × 0.005 = 0.035, which is within the tolerance.
    EXPECT_NEAR(shares, 100, 0.05);
    // The two spaces belong to the search text, so a category whose name merely begins with 工资
    // would not match.
    const QList<QListWidgetItem *> wages = legend->findItems("工资  ", Qt::MatchStartsWith);
    ASSERT_EQ(wages.size(), 1);
    EXPECT_EQ(wages[0]->text(), "工资  66.56%"); // 200 of 300.50
    EXPECT_FALSE(pie->slices().first()->isLabelVisible()); // no labels on the slices to overlap

    // Every legend entry can be seen in the pie's tab without scrolling.
    w.tabs()->setCurrentIndex(2);
    // Lets the newly shown tab finish its layout; rectangles read earlier could be out of date.
    QCoreApplication::processEvents();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(legend->viewport()->rect().contains(legend->visualItemRect(legend->item(i)))) << i;

    // The bars' plot takes most of their tab.
    w.tabs()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    const QRectF plot = w.chart(0)->plotArea();
    const QSize tab = w.tabs()->currentWidget()->size();
    // Compared with the tab page and not with the window, so the controls beside it do not count.
    EXPECT_GT(plot.width(), 0.8 * tab.width()) << plot.width() << " of " << tab.width();
    EXPECT_GT(plot.height(), 0.6 * tab.height()) << plot.height() << " of " << tab.height();
}

// Uses no fixture, because the windows have to come from a real main window. The book needs no
// entries.
TEST(StatisticsCommands, TheMenuAndToolbarOpenTheWindows)
{
    test::TestFolder folder;
    test::UiHarness ui;
    folder.addBook("家");
    AccountApp app(folder.path());
    app.values().TodayText = "2010-03-20";
    ASSERT_TRUE(app.start());
    TfrmMain *main = app.mainWindow();
    app.values().CurrentBook = "家";
    app.dm().myShow(true);
    // Triggers a command and returns the window inside the one open subwindow, or null if there
    // are none or several. As the commands run one after another, the later checks pass only if
    // the window opened before is gone.
    const auto opened = [&](const char *command) -> QWidget * {
        main->command(QString::fromUtf8(command))->trigger();
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? open.first()->widget() : nullptr;
    };
    EXPECT_NE(qobject_cast<TfrmPage1 *>(opened("收支统计表 &R")), nullptr);
    // The toolbar shows the icon text, which is shorter than the menu's wording.
    EXPECT_EQ(main->command(MenuCommand::Statistics)->iconText(), "收支统计");
    EXPECT_NE(qobject_cast<TfrmPage2 *>(opened("债务债权统计表 &Z")), nullptr);
    EXPECT_NE(qobject_cast<TfrmE_I *>(opened("收支分析 &E ▸ 收入分析 &I")), nullptr);
    EXPECT_NE(qobject_cast<TfrmE_O *>(opened("收支分析 &E ▸ 支出分析 &Q")), nullptr);
}

// Ticked with nothing in its box, an account or member condition compares with the empty name.
TEST_F(StatisticsWindows, ATickedAccountOrMemberWithAnEmptyBoxMatchesNothingAndNamesComeByPinyin)
{
    // Leaves key as the one condition in force among these three. The others are unticked so that
    // the previous round's condition does not remain, and both the selection and the typed text
    // are cleared, since either could leave a name in the box.
    const auto emptyTicked = [](ReportControls &c, const char *key) {
        for (const char *k : {"date", "account", "member"})
            c.tick(k)->setChecked(false);
        c.tick(key)->setChecked(true);
        c.box(key)->setCurrentIndex(-1);
        c.box(key)->setEditText(QString());
    };
    // The windows are never shown; computing does not depend on it.
    TfrmPage1 stats(ctx);
    TfrmE_I analysis(ctx);
    TfrmSZ_M monthly(ctx);
    for (const char *key : {"account", "member"}) {
        SCOPED_TRACE(key);
        emptyTicked(stats.controls(), key);
        QTest::mouseClick(stats.controls().computeButton(), Qt::LeftButton);
        // An empty box must not be taken for no condition, which would have counted three entries.
        EXPECT_EQ(stats.model(EntrySide::Income)->rowCount(), 0);
        EXPECT_EQ(stats.countLabel(EntrySide::Income)->text(), "笔数：0");

        emptyTicked(analysis.controls(), key);
        QTest::mouseClick(analysis.controls().computeButton(), Qt::LeftButton);
        EXPECT_EQ(analysis.model()->rowCount(), 0);
        EXPECT_EQ(analysis.countLabel()->text(), "数量：0");

        emptyTicked(monthly.controls(), key);
        // January and February hold all of the book's income, so the zeros below come from the
        // empty name and not from the period.
        monthly.controls().from()->setDate(QDate(2010, 1, 1));
        monthly.controls().to()->setDate(QDate(2010, 2, 28));
        monthly.compute();
        // Guards the indexes used next. The sum is written as 0.00 here, where the statistics
        // window leaves it blank.
        ASSERT_EQ(monthly.totalLabels().size(), 6);
        EXPECT_EQ(monthly.totalLabels()[1]->text(), "收入合计：0.00");
        EXPECT_EQ(monthly.totalLabels()[2]->text(), "收入笔数：0");
    }

    // Unticked, the same boxes count the whole book; names sort by pinyin: 爸 (ba) before 妈 (ma).
    stats.controls().tick("member")->setChecked(false);
    stats.groupBox()->setCurrentText("家庭成员");
    stats.sortBox()->setCurrentText("名称升序");
    QTest::mouseClick(stats.controls().computeButton(), Qt::LeftButton);
    EXPECT_EQ(rows(stats.model(EntrySide::Income)), (QStringList{"爸爸 2 200.00", "妈妈 1 50.50"}));
    analysis.controls().tick("member")->setChecked(false);
    analysis.groupBox()->setCurrentText("家庭成员");
    QTest::mouseClick(analysis.controls().computeButton(), Qt::LeftButton);
    EXPECT_EQ(rows(analysis.model()), (QStringList{"爸爸 200.00", "妈妈 50.50"}));
}
