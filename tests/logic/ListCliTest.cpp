/*
 * Runs the command line's export and print commands on a small book and checks the files they
 * write. The postings are entered through the same command line, and the resulting workbook or PDF
 * is read back cell by cell or as page text. The remaining tests cover exit codes: 2 for
 * conditions a list does not offer, 1 for an unknown book or an output path that is already taken,
 * 0 for a written file. A refused run must leave nothing behind at the output path.
 */
#include "core/Database.h"
#include "tests/support/CliRun.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XlsxReader.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// A book with a few postings of two members in two months, for export and print.
struct ListHome : CliHome
{
    // The amounts are chosen so that filters show in the sums: income is 350.60 in March and
    // 430.60 with January's 80, and 爸爸 alone has 100.10 in March. Checks here and in out() use
    // EXPECT, because gtest's ASSERT macros return from the function and cannot stand in a
    // constructor or a function with a result.
    ListHome()
    {
        income("2024-03-01", "工资", "100", "卡", "爸爸", "说 \"年终\" 100% a_b");
        income("2024-03-05", "奖金", "250.5", "现金", "妈妈", "");
        income("2024-03-09", "工资", "0.10", "卡", "爸爸", QString(60, QChar(0x5907)));
        income("2024-01-05", "工资", "80", "卡", "爸爸", "old");
        EXPECT_EQ(run({"entry", "add", "expense", "--book", "家", "--date", "2024-03-02", "--amount", "30", "--account",
                       "卡", "--category", "餐饮", "--member", "爸爸"})
                      .exitCode,
                  0);
    }
    void income(const QString &date, const QString &category, const QString &amount, const QString &account,
                const QString &member, const QString &remark) const
    {
        const CliRun r = run({"entry", "add", "income", "--book", "家", "--date", date, "--amount", amount, "--account",
                              account, "--category", category, "--member", member, "--remark", remark});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Runs export or print into a new file of the home and returns its path.
    QString out(const QStringList &args, const QString &file) const
    {
        const QString path = dir.filePath(file);
        const CliRun r = run(args + QStringList{"--book", "家", "--out", path});
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        // Standard output must hold the path and a newline, nothing more.
        EXPECT_EQ(r.out, path + "\n");
        return path;
    }
};

QString monthBackToToday()
{
    // addMonths keeps to the days a month has: from 31 March it goes back to the last day of
    // February.
    const QDate today = QDate::currentDate();
    return "（" + today.addMonths(-1).toString("yyyy-MM-dd") + "至" + today.toString("yyyy-MM-dd") + "）";
}

} // namespace

TEST(ListCli, ExportWritesTheWindowsWorkbookForTheGivenConditions)
{
    ListHome home;
    // The dates drop the 80 of January and the member drops 妈妈's 250.50. Descending by amount then
    // puts 100.00 ahead of 0.10, with the total in the row right after them.
    const XlsxSheet s = XlsxSheet::read(home.out({"export", "income", "--from", "2024-03-01", "--to", "2024-03-31",
                                                  "--member", "爸爸", "--sort", "金额", "--desc"},
                                                 "income.xlsx"));
    EXPECT_EQ(s.cells.value("A1"), "家-收入表（2024-03-01至2024-03-31）");
    EXPECT_EQ(s.row(3, 7), (QStringList{"1", "2024-03-01", "工资", "100.00", "卡", "爸爸", "说 \"年终\" 100% a_b"}));
    EXPECT_EQ(s.row(4, 7), (QStringList{"2", "2024-03-09", "工资", "0.10", "卡", "爸爸", QString(60, QChar(0x5907))}));
    EXPECT_EQ(s.row(5, 7), (QStringList{"合计", "2", "", "100.10", "", "", ""}));
    EXPECT_EQ(s.lastRow, 5);

    // Without dates every row is listed and the title names a month back from today, as the pickers would.
    const XlsxSheet all = XlsxSheet::read(home.out({"export", "income", "--sort", "日期"}, "all.xlsx"));
    EXPECT_EQ(all.cells.value("A1"), "家-收入表" + monthBackToToday());
    EXPECT_EQ(all.cells.value("B3"), "2024-01-05");
    // Four rows from row 3 on, so the total stands in row 7: 100 + 250.50 + 0.10 + 80 = 430.60.
    EXPECT_EQ(all.row(7, 7), (QStringList{"合计", "4", "", "430.60", "", "", ""}));

    // The log: its own conditions and its income and expense totals.
    const XlsxSheet log = XlsxSheet::read(home.out({"export", "log", "--account", "卡", "--sort", "日期", "--remark", "100%"}, "log.xlsx"));
    EXPECT_EQ(log.cells.value("A1"), "家-资金流动日志" + monthBackToToday());
    // One matching row in row 3 and the totals in row 4.
    EXPECT_EQ(log.lastRow, 4);
    EXPECT_EQ(log.cells.value("D3"), "说 \"年终\" 100% a_b");
}

TEST(ListCli, TheAccountListTotalsEnabledAccountsWithSeparators)
{
    ListHome home;
    {
        // The block ends the connection before the command line opens the same database. The
        // balance is written directly, in ten-thousandths: 12345670000 is 1,234,567.00, large
        // enough to need separators.
        Database db;
        db.open(home.database(), dbPassword());
        db.exec("UPDATE SAccount SET AMoney = 12345670000 WHERE AName = '卡'");
        db.exec("INSERT INTO SAccount (AName, BName, thePY, theState, theType, AMoney, FName, Remark) "
                "VALUES ('旧卡', '家', 'JK', '停用', '现金', 50000, '爸爸', '')");
    }
    // 旧卡 is of kind 现金 as well, so it is its state 停用 that keeps it out. The total is 1,234,567.00
    // + 250.50, without its 5.00.
    const XlsxSheet s = XlsxSheet::read(home.out({"export", "accounts", "--kind", "现金"}, "accounts.xlsx"));
    EXPECT_EQ(s.cells.value("A1"), "家-账户表");
    EXPECT_EQ(s.row(3, 6), (QStringList{"1", "现金", "爸爸", "卡", "1,234,567.00", ""}));
    EXPECT_EQ(s.row(4, 6), (QStringList{"2", "现金", "妈妈", "现金", "250.50", ""}));
    EXPECT_EQ(s.row(5, 6), (QStringList{"合计", "2", "", "", "1,234,817.50", ""}));

    // Naming the disabled account does not bring it back: the total row moves up to row 3 with a
    // count of 0.
    const XlsxSheet none = XlsxSheet::read(home.out({"export", "accounts", "--account", "旧卡"}, "none.xlsx"));
    EXPECT_EQ(none.row(3, 6), (QStringList{"合计", "0", "", "", "0.00", ""}));
}

TEST(ListCli, PrintWritesTheWindowsReportAsPdf)
{
    ListHome home;
    const QStringList pages =
        pdfPages(home.out({"print", "income", "--from", "2024-03-01", "--to", "2024-03-31", "--sort", "金额"}, "income.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const QString &page = pages[0];
    EXPECT_TRUE(page.contains("家收入报表")) << page.toStdString();
    // Ascending by amount: 0.10, 100.00, 250.50; the sums of the page and of the report.
    const qsizetype small = page.indexOf("0.10"), middle = page.indexOf("100.00"), large = page.indexOf("250.50");
    EXPECT_TRUE(small >= 0 && small < middle && middle < large) << page.toStdString();
    // At least twice, once as the sum of the page and once as that of the report.
    EXPECT_GE(page.count("350.60"), 2) << page.toStdString();
    EXPECT_FALSE(page.contains("80.00"));

    const QStringList log = pdfPages(home.out({"print", "log", "--type", "餐饮"}, "log.pdf"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("餐饮") && log[0].contains("30.00")) << log[0].toStdString();
    EXPECT_FALSE(log[0].contains("工资"));
}

TEST(ListCli, ConditionsTheWindowDoesNotHaveAreBadUsage)
{
    ListHome home;
    // A condition is judged by list: --counterparty is refused for income but taken for
    // collections, --category refused for log and debt but taken for returns. Dates need both ends
    // and two-digit months and days. The book has no returns, collections or transfers, so the
    // accepted cases also show that an empty list is still written.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{"print", "accounts"}, 2},
        {{"print", "repayments"}, 2},
        {{"export", "ledger"}, 2},
        {{"export", "log", "--desc"}, 2},
        {{"export", "log", "--category", "工资"}, 2},
        {{"export", "income", "--sort", "备注"}, 2},
        {{"export", "income", "--type", "收入"}, 2},
        {{"export", "income", "--counterparty", "老王"}, 2},
        {{"export", "debt", "--category", "工资"}, 2},
        {{"export", "transfer", "--desc"}, 2},
        {{"export", "transfer", "--sort", "日期"}, 2},
        {{"export", "income", "--from", "2024-03-01"}, 2},
        {{"export", "income", "--from", "2024-3-1", "--to", "2024-03-31"}, 2},
        {{"export", "accounts", "--from", "2024-03-01", "--to", "2024-03-31"}, 2},
        {{"export", "accounts", "--kind", "现金", "--member", "爸爸"}, 0},
        {{"export", "returns", "--category", "基金"}, 0},
        {{"export", "collections", "--counterparty", "老王", "--sort", "帐户名称", "--desc"}, 0},
        {{"print", "transfer", "--member", "爸爸"}, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new name for each case, as a file already at the path would be refused with 1 and hide
        // the code under test.
        const QString path = home.dir.filePath(QString("case%1.out").arg(n++));
        const CliRun r = home.run(c.args + QStringList{"--book", "家", "--out", path});
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(QFile::exists(path), c.code == 0) << c.args.join(' ').toStdString();
    }
    // Without --out, on an unknown book, or over an existing file: nothing is written.
    EXPECT_EQ(home.run({"export", "income", "--book", "家"}).exitCode, 2);
    EXPECT_EQ(home.run({"export", "income", "--book", "别家", "--out", home.dir.filePath("x.xlsx")}).exitCode, 1);
    const QString existing = home.dir.filePath("case0.out.xlsx");
    // Creates an empty file; the temporary QFile closes it at the end of the statement. A size of
    // 0 afterwards shows that the refused run wrote nothing into it.
    QFile(existing).open(QIODevice::WriteOnly);
    EXPECT_EQ(home.run({"export", "income", "--book", "家", "--out", existing}).exitCode, 1);
    EXPECT_EQ(QFile(existing).size(), 0);
}

TEST(ListCli, ExportAndPrintRefuseAnythingAlreadyAtOutWithoutFollowingIt)
{
    ListHome home;
    const QDir dir(home.dir.path());
    const QString kept = dir.filePath("kept.txt");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    ASSERT_TRUE(dir.mkdir("folder"));
    // Qt's exists() follows links and reports false for a dangling one, so a plain existence check
    // would miss this path and the write would create the target.
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("target"), dangling)); // points at nothing yet
    const QString toKept = dir.filePath("to-kept");
    ASSERT_TRUE(QFile::link(kept, toKept));

    for (const char *command : {"export", "print"}) {
        for (const QString &out : {dangling, toKept, dir.filePath("folder"), kept}) {
            const CliRun r = home.run({command, "income", "--book", "家", "--out", out});
            EXPECT_EQ(r.exitCode, 1) << command << " " << out.toStdString() << ": " << r.err.toStdString();
        }
    }
    // Nothing was written through the dangling link, and the link itself still points where it
    // did.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("target")));
    EXPECT_EQ(QFileInfo(dangling).symLinkTarget(), dir.filePath("target"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
    // Hidden files are included, so a leftover partial file is found even if its name starts with
    // a dot.
    EXPECT_TRUE(dir.entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}
