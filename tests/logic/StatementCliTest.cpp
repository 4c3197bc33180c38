/*
 * Runs the command line's statement and bill imports, each test in a home of its own, and checks
 * exit codes, output and error text. The runs build on each other: what one books decides what the
 * next one reports, so their order matters. Both tests end their bookings with the check command,
 * which must find the book in order.
 */
#include "core/Gb18030.h"
#include "tests/support/BillFiles.h"
#include "tests/support/CliRun.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace orvalo::test;

TEST(StatementCli, ImportStatementPrintsThePreviewThenBooksEachLineOnce)
{
    CliHome home;
    const QString file = home.dir.filePath("cmb.csv");
    {
        // The inner scope closes the file, so its bytes are written out before the program reads
        // it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(orvalo::gb18030::encode(QStringLiteral("# 招商银行交易记录\r\n交易日期,交易时间,收入,支出,余额,交易类型,交易备注\r\n"
                                                 "20240105,12:30:00,,25.50,-25.50,银联快捷支付,支付宝-美团\r\n"
                                                 "# 支出合计: 25.50\r\n"))
                      .value());
    }
    const QStringList args{"import", "statement", file, "--book", "家", "--account", "招行卡", "--member", "爸爸"};
    // The dry run comes first: the run after it still books 1, which shows that the preview stored
    // nothing.
    const CliRun dry = home.run(args + QStringList{"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // The last two amounts are the statement's balance, -25.50, and the book's, still 0.00 because
    // the line is not booked yet.
    EXPECT_EQ(lines(dry.out), QStringList{"booked\t2024-01-05\t-25.50\t其他支出\t支付宝-美团 银联快捷支付\t-25.50\t0.00\t"});
    EXPECT_EQ(home.run(args).out, "招商银行储蓄卡: booked 1, already there 0, skipped 0\n");
    EXPECT_EQ(home.run(args).out, "招商银行储蓄卡: booked 0, already there 1, skipped 0\n");
    EXPECT_EQ(home.run(QStringList{"check", "--book", "家"}).exitCode, 0);
    // The statement's balance now agrees with the book's at the end of that day.
    EXPECT_TRUE(lines(home.run(args + QStringList{"--dry-run"}).out).first().contains("\t-25.50\t-25.50\t已导入过"));

    // Without --account the command ends with 2, while a layout name that is not known ends with 1
    // and a message.
    EXPECT_EQ(home.run({"import", "statement", file, "--book", "家", "--member", "爸爸"}).exitCode, 2);
    const CliRun unknown = home.run(args + QStringList{"--layout", "没有的格式"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("没有名为 没有的格式 的流水格式")) << unknown.err.toStdString();
}

// A bill the user edited (its stated count differs) is refused, naming the option that books it.
TEST(StatementCli, AnEditedBillIsBookedWithAcceptCount)
{
    CliHome home;
    const QString file = home.dir.filePath("edited.csv");
    // The last argument is the count the bill states: 3, over one trade.
    writeBill(file, BillFile::AlipayCurrent,
              {{"2024-01-05 12:30:00", "餐饮美食", "美团", "/", "午餐", "支出", "25.50", "", "交易成功", "T1", "", ""}}, 3);
    const QStringList args{"import", "bill", file, "--book", "家", "--member", "爸爸"};
    const CliRun refused = home.run(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("写明共3笔记录，读到的却是 1 笔")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--accept-count")) << refused.err.toStdString();
    // One booked and none already there also shows that the refused run left nothing behind.
    EXPECT_EQ(home.run(args + QStringList{"--accept-count"}).out, "booked 1, already there 0, skipped 0\n");
    EXPECT_EQ(home.run(QStringList{"check", "--book", "家"}).exitCode, 0);
}
