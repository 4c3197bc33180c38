/*
 * Runs the bill commands of the command line from end to end, each test in a CliHome of its own,
 * and compares exit codes and printed text. The first test teaches mappings and a rule, previews a
 * bill, books it, offers it again and then unteaches, so its steps build on one another and their
 * order matters. The second feeds wrong arguments and unusable input, expecting exit code 2 for a
 * malformed command and 1 for a well-formed one that is refused.
 */
#include "tests/support/BillFiles.h"
#include "tests/support/CliRun.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo::test;

namespace {

// One expense and one income that get booked, and a closed trade that is skipped. The tab after
// the first item is padding in the file and gets dropped: the tab in that place of the preview is
// the column separator, as the 李四 line shows without such padding.
const QList<QStringList> Trades = {
    {"2024-01-05 12:30:00", "餐饮美食", "美团", "/", "外卖,午餐\t", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功",
     "2024010522001\t", "", ""},
    {"2024-01-07 09:00:00", "转账红包", "李四", "/", "红包", "收入", "100.00", "", "交易成功", "2024010722003", "", ""},
    {"2024-01-08 10:00:00", "日用百货", "某店", "/", "退货", "支出", "12.00", "花呗", "交易关闭", "2024010822004", "", ""},
};

} // namespace

TEST(BillCli, DryRunPrintsThePreviewThenTheBillIsBookedOnce)
{
    CliHome home;
    const QString file = home.dir.filePath("alipay.csv");
    writeBill(file, BillFile::AlipayCurrent, Trades);
    const QStringList book{"--book", "家"};
    for (const QStringList &args : {QStringList{"bill", "map", "招商银行储蓄卡(1234)", "--account", "招行卡"},
                                    QStringList{"bill", "map", "账户余额", "--account", "支付宝", "--member", "妈妈"},
                                    QStringList{"bill", "rule", "美团", "--kind", "expense", "--category", "外出就餐"}}) {
        const CliRun r = home.run(args + book);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    EXPECT_EQ(lines(home.run(QStringList{"bill", "maps"} + book).out),
              (QStringList{"招商银行储蓄卡(1234)\t招行卡\t", "账户余额\t支付宝\t妈妈"}));
    EXPECT_EQ(lines(home.run(QStringList{"bill", "rules"} + book).out), QStringList{"美团\texpense\t外出就餐"});

    const QStringList importArgs = QStringList{"import", "bill", file, "--member", "爸爸"} + book;
    const CliRun dry = home.run(importArgs + QStringList{"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // Category and account come from the settings taught above: 美团 gives 外出就餐 and the card gives
    // 招行卡. The 李四 trade takes 支付宝 through the 账户余额 mapping, whose member 妈妈 wins over --member 爸爸.
    EXPECT_EQ(lines(dry.out), (QStringList{"booked\t2024-01-05\t支出\t25.50\t外出就餐\t招行卡\t爸爸\t美团 外卖,午餐\t",
                                           "booked\t2024-01-07\t收入\t100.00\t转账红包\t支付宝\t妈妈\t李四 红包\t",
                                           "skipped\t2024-01-08\t支出\t12.00\t\t\t\t某店 退货\t交易关闭"}));
    // The preview must leave the book untouched, or the import below would find its trades already
    // there.
    EXPECT_EQ(lines(home.run(QStringList{"entry", "list", "expense"} + book).out), QStringList());

    const CliRun booked = home.run(importArgs);
    EXPECT_EQ(booked.exitCode, 0) << booked.err.toStdString();
    EXPECT_EQ(booked.out, "booked 2, already there 0, skipped 1\n");
    // The closed trade counts as skipped again, not as already there, because skipping does not
    // remember it.
    EXPECT_EQ(home.run(importArgs).out, "booked 0, already there 2, skipped 1\n");
    EXPECT_EQ(lines(home.run(importArgs + QStringList{"--dry-run"}).out).first(),
              "already there\t2024-01-05\t支出\t25.50\t\t\t\t美团 外卖,午餐\t已导入过");
    const QStringList log = lines(home.run(QStringList{"log"} + book).out);
    // Asserted rather than expected, since log[0] is read next. Two booked trades give two rows.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith("\t招行卡\t-25.50\t爸爸\t家\tOutTable\t1\t导入")) << log[0].toStdString();
    EXPECT_EQ(home.run(QStringList{"check"} + book).exitCode, 0);

    // Unmapping and unlearning change what the next preview proposes.
    EXPECT_EQ(home.run(QStringList{"bill", "unmap", "招商银行储蓄卡(1234)"} + book).exitCode, 0);
    EXPECT_EQ(home.run(QStringList{"bill", "unrule", "美团", "--kind", "expense"} + book).exitCode, 0);
    EXPECT_EQ(lines(home.run(QStringList{"bill", "maps"} + book).out), QStringList{"账户余额\t支付宝\t妈妈"});
    EXPECT_EQ(lines(home.run(QStringList{"bill", "rules"} + book).out), QStringList());
}

TEST(BillCli, UsageAndRefusals)
{
    CliHome home;
    const QString file = home.dir.filePath("wechat.csv");
    // A bill without trades is enough for the argument cases, and the last check imports it for
    // real.
    writeBill(file, BillFile::WeChatCsv, {});
    const QString notABill = home.dir.filePath("x.csv");
    {
        QFile f(notABill);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,b\n1,2\n");
    }
    // A missing --member or the kind "both" is a usage error, code 2. A book that does not exist,
    // or a setting without its category or account, is understood but refused, code 1.
    const struct
    {
        QStringList args;
        int exitCode;
        const char *err; // the start of what is printed on stderr
    } cases[] = {
        {{"import", "bill", file, "--book", "家"}, 2, ""},
        {{"import", "bill", "--book", "家", "--member", "爸爸"}, 2, ""},
        {{"import", "bill", file, "--book", "家", "--member", "爸爸", "--kind", "x"}, 2, ""},
        {{"import", "bill", file, "--book", "无", "--member", "爸爸"}, 1, "no such book"},
        {{"import", "bill", notABill, "--book", "家", "--member", "爸爸"}, 1, "所选文件不是支付宝或微信支付的账单！"},
        {{"bill", "rule", "美团", "--book", "家", "--category", "餐饮"}, 2, ""},
        {{"bill", "rule", "美团", "--book", "家", "--kind", "both", "--category", "餐饮"}, 2, ""},
        {{"bill", "rule", "美团", "--book", "家", "--kind", "income"}, 1, "请选择 收入类别！"},
        {{"bill", "map", "零钱", "--book", "家"}, 1, "请选择 账户名称！"},
        {{"bill", "maps", "x", "--book", "家"}, 2, ""},
    };
    for (const auto &c : cases) {
        const CliRun r = home.run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // An empty bill books nothing and says so.
    EXPECT_EQ(home.run({"import", "bill", file, "--book", "家", "--member", "爸爸"}).out,
              "booked 0, already there 0, skipped 0\n");
}
