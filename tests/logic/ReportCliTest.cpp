/*
 * Runs the command line's report subcommands on a small book and compares what they print, the
 * exit codes they give and the workbooks they write. ReportHome fills the book through the same
 * command line, so its figures are the source of the expected rows below. The printing test goes
 * through report(), which expects success; the refusal and workbook tests call run() themselves
 * because they need the exit code or the error text. The workbook test depends on its own order: a
 * file it writes first is the one that later commands must leave alone.
 */
#include "tests/support/CliRun.h"
#include "tests/support/XlsxReader.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo::test;

namespace {

// A book with income and expense in two months, one debt and one credit.
struct ReportHome : CliHome
{
    // The first two dates are neighbouring days in different months, and 25.25 is half of 50.5,
    // which gives the 0.50 ratio for February. The debt and the credit go through account 卡 too,
    // yet the stats, monthly and yearly figures expected below leave them out.
    ReportHome()
    {
        add({"entry", "add", "income", "--date", "2024-01-31", "--amount", "100", "--account", "卡", "--category",
             "工资", "--member", "爸爸"});
        // The category holds a blank, a double quote and a backslash; the printed stats row keeps
        // the quote as it is and doubles the backslash.
        add({"entry", "add", "income", "--date", "2024-02-01", "--amount", "50.5", "--account", "现金", "--category",
             "奖 \"金\\", "--member", "妈妈"});
        add({"entry", "add", "expense", "--date", "2024-02-03", "--amount", "25.25", "--account", "卡", "--category",
             "餐饮", "--member", "爸爸"});
        add({"debt", "add", "--date", "2024-02-05", "--amount", "300", "--account", "卡", "--counterparty", "老王",
             "--member", "爸爸"});
        add({"credit", "add", "--date", "2024-02-06", "--amount", "40", "--account", "卡", "--counterparty", "小张",
             "--member", "妈妈"});
    }
    void add(const QStringList &args) const
    {
        const CliRun r = run(args + QStringList{"--book", "家"});
        // A failed command is recorded with its arguments but does not stop the constructor, so it
        // shows up again as mismatched rows in the tests.
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    QStringList report(const QStringList &args) const
    {
        const CliRun r = run(QStringList{"report"} + args + QStringList{"--book", "家"});
        // ASSERT cannot be used in a function that returns a value; after a failure the caller
        // still gets whatever was printed.
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return lines(r.out);
    }
};

} // namespace

TEST(ReportCli, EachReportPrintsItsHeaderAndRows)
{
    ReportHome home;
    // The monthly and yearly periods widen to whole months and years: 2024-01-31 to 2024-02-01
    // still counts the expense of 2024-02-03, and the single day 2024-05-05 yields all of 2024.
    // With account 卡 that year has 100.00 in and 25.25 out, so 74.75 is left and the ratio prints
    // as 0.25. A filter that matches nothing leaves the header alone.
    const struct
    {
        QStringList args;
        QStringList out;
    } cases[] = {
        {{"stats"}, {"收入名称\t笔数\t金额", "工资\t1\t100.00", "奖 \"金\\\\\t1\t50.50"}},
        {{"stats", "--side", "expense", "--group", "月份"}, {"月份\t笔数\t金额", "2024-02\t1\t25.25"}},
        {{"stats", "--group", "账户名称", "--sort", "名称降序", "--from", "2024-02-01", "--to", "2024-02-29"},
         {"账户名称\t笔数\t金额", "现金\t1\t50.50"}},
        {{"stats", "--member", "爸爸", "--group", "年份"}, {"年份\t笔数\t金额", "2024\t1\t100.00"}},
        {{"debts"}, {"债权人\t笔数\t未还金额", "老王\t1\t300.00"}},
        {{"debts", "--side", "credit"}, {"债务人\t笔数\t未收金额", "小张\t1\t40.00"}},
        {{"debts", "--side", "credit", "--from", "2025-01-01", "--to", "2025-12-31"}, {"债务人\t笔数\t未收金额"}},
        {{"monthly", "--from", "2024-01-31", "--to", "2024-02-01"},
         {"月份\t收入金额\t收入笔数\t支出金额\t支出笔数\t结余金额\t支出占收入", "2024-01\t100.00\t1\t0.00\t0\t100.00\t0.00",
          "2024-02\t50.50\t1\t25.25\t1\t25.25\t0.50"}},
        {{"yearly", "--from", "2024-05-05", "--to", "2024-05-05", "--account", "卡"},
         {"年份\t收入金额\t收入笔数\t支出金额\t支出笔数\t结余金额\t支出占收入", "2024\t100.00\t1\t25.25\t1\t74.75\t0.25"}},
        {{"crosstab", "--table", "income", "--by", "member"},
         {"序号\t月份\t爸爸\t妈妈\t合计", "1\t2024-01\t100.00\t0.00\t100.00", "2\t2024-02\t0.00\t50.50\t50.50", "\t合计\t100.00\t50.50\t150.50"}},
        {{"crosstab", "--table", "expense"}, {"序号\t月份\t餐饮\t合计", "1\t2024-02\t25.25\t25.25", "\t合计\t25.25\t25.25"}},
        {{"analysis"}, {"统计的项\t金额", "2024-01\t100.00", "2024-02\t50.50"}},
        {{"analysis", "--kind", "expense", "--group", "支出类别", "--category", "餐饮"}, {"统计的项\t金额", "餐饮\t25.25"}},
        {{"analysis", "--kind", "expense", "--category", "无"}, {"统计的项\t金额"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(home.report(c.args), c.out) << c.args.join(' ').toStdString();

    // Without dates the monthly report lists the twelve months up to this one.
    const QStringList months = home.report({"monthly"});
    // Twelve months and the header. The test stops here on a wrong size because last() needs a
    // list that is not empty.
    ASSERT_EQ(months.size(), 13);
    EXPECT_TRUE(months.last().startsWith(QDate::currentDate().toString("yyyy-MM") + "\t"));
    // Without dates the yearly report gives two years under its header.
    EXPECT_EQ(home.report({"yearly"}).size(), 3);
}

TEST(ReportCli, RefusesUnknownItemsAndOptionsWithUsageAndBadPeriodsAsFailure)
{
    ReportHome home;
    // Exit code 2 stands for a malformed command: an unknown item, an option the report does not
    // take, or a period with one end missing. Code 1 is for a well-formed request that cannot be
    // met, here two real dates in the wrong order; 2024-13-01 is no date at all and so gives 2.
    const struct
    {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"stats", "--group", "类别"}, 2},
        {{"stats", "--sort", "随便"}, 2},
        {{"stats", "--side", "debt"}, 2},
        {{"stats", "--kind", "income"}, 2},
        {{"stats", "--from", "2024-01-01"}, 2},
        {{"debts", "--side", "income"}, 2},
        {{"analysis", "--group", "月份"}, 2},
        {{"analysis", "--kind", "expense", "--group", "月收入"}, 2},
        {{"crosstab", "--by", "day"}, 2},
        {{"crosstab", "--from", "2024-01-01", "--to", "2024-01-02"}, 2},
        {{"monthly", "--from", "2024-02-02", "--to", "2024-02-01"}, 1},
        {{"monthly", "--from", "2024-13-01", "--to", "2024-02-01"}, 2},
        {{"sums"}, 2},
    };
    for (const auto &c : cases) {
        const CliRun r = home.run(QStringList{"report"} + c.args + QStringList{"--book", "家"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // A refusal must leave standard output empty, so that a script reading it does not take an
        // error for a report.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(home.run({"report", "monthly", "--from", "2024-02-02", "--to", "2024-02-01", "--book", "家"})
                    .err.contains("日期选择错误，请重新选择！"));
}

TEST(ReportCli, OutWritesTheWindowsWorkbookAndNeverReplacesAFile)
{
    ReportHome home;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The debts title without dates runs from a month ago to today, while the debt and credit of
    // February 2024 are still listed: the default dates do not limit the rows.
    const QString monthBack = QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd");
    // The listed cells alone are compared. In the stats sheet 66.45% is 100 / 150.50 and 125.25 is
    // 150.50 - 25.25; in the yearly one 0.17 is 25.25 / 150.50. The workbook's cross-tab shows an
    // empty cell as 0 where the printed one shows 0.00.
    const struct
    {
        QStringList args;
        QString file;
        QMap<QString, QString> cells;
    } cases[] = {
        {{"stats", "--from", "2024-01-01", "--to", "2024-02-29", "--group", "月份"},
         "stats.xlsx",
         {{"A1", "家-收支统计表（2024-01-01至2024-02-29）"}, {"B3", "月份"}, {"B4", "2024-01"}, {"E4", "66.45%"},
          {"D10", "25.25"}, {"D15", "125.25"}, {"B18", "账户名称"}}},
        // Without dates the title names the window's first period.
        {{"debts"},
         "debts.xlsx",
         {{"A1", "家-债务债权统计表（" + monthBack + "至" + today + "）"}, {"B3", "老王"}, {"F3", "小张"}, {"H4", "40.00"}}},
        {{"analysis", "--kind", "expense"}, "analysis.xlsx", {{"A1", "家-支出分析表"}, {"B3", "2024-02"}, {"C4", "25.25"}}},
        {{"monthly", "--from", "2024-01-01", "--to", "2024-02-29"},
         "monthly.xlsx",
         {{"A1", "家-收支月报表"}, {"B3", "2024-01"}, {"C3", "100.00"}, {"D3", "1"}, {"H4", "0.50"}, {"A5", "合计"},
          {"G5", "125.25"}}},
        {{"yearly", "--from", "2024-01-01", "--to", "2024-02-29"},
         "yearly.xlsx",
         {{"A1", "家-收支年报表"}, {"B2", "年份"}, {"B3", "2024"}, {"C3", "150.50"}, {"H3", "0.17"}}},
        {{"crosstab", "--table", "income", "--by", "member"},
         "crosstab.xlsx",
         {{"A1", "家-收入月报表-按家庭成员"}, {"C2", "爸爸"}, {"E2", "合计"}, {"C3", "100.00"}, {"D3", "0"}, {"B5", "合计"}, {"E5", "150.50"}}},
    };
    for (const auto &c : cases) {
        const QString path = home.dir.filePath(c.file);
        const CliRun r = home.run(QStringList{"report"} + c.args + QStringList{"--book", "家", "--out", path});
        ASSERT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        // With --out the report's rows are not printed; the output is the path alone.
        EXPECT_EQ(lines(r.out), QStringList{path});
        const XlsxSheet s = XlsxSheet::read(path);
        for (auto it = c.cells.cbegin(); it != c.cells.cend(); ++it)
            EXPECT_EQ(s.cells.value(it.key()), it.value()) << c.file.toStdString() << " " << it.key().toStdString();
    }

    // A file already there stays as it was (exit 1); usage errors write nothing (exit 2).
    const QString taken = home.dir.filePath("stats.xlsx");
    // The workbook written by the first case above is now the file in the way; its bytes are kept
    // to compare after the refusals.
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The stats and debts workbooks hold both sides, so --side, which the printed reports take, is
    // refused together with --out.
    const struct
    {
        QStringList args;
        QString out;
        int exitCode;
    } refusals[] = {
        {{"stats"}, taken, 1},
        {{"monthly"}, taken, 1},
        {{"crosstab"}, taken, 1},
        {{"stats", "--side", "income"}, home.dir.filePath("side.xlsx"), 2},
        {{"debts", "--side", "credit"}, home.dir.filePath("side.xlsx"), 2},
        {{"stats", "--group", "星期"}, home.dir.filePath("group.xlsx"), 2},
        {{"analysis", "--group", "月份"}, home.dir.filePath("group.xlsx"), 2},
        {{"stats", "--out="}, QString(), 2},
    };
    for (const auto &c : refusals) {
        QStringList args = QStringList{"report"} + c.args + QStringList{"--book", "家"};
        // An empty out means the case brings its own --out= argument, whose empty path is what it
        // tests.
        if (!c.out.isEmpty())
            args << "--out" << c.out;
        const CliRun r = home.run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Two refused commands name each of these paths, so either file would show that something was
    // written in spite of the refusal.
    EXPECT_FALSE(QFile::exists(home.dir.filePath("side.xlsx")));
    EXPECT_FALSE(QFile::exists(home.dir.filePath("group.xlsx")));
}
