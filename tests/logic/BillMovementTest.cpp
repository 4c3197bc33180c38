#include "core/LedgerCheck.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "tests/support/BillFiles.h"
#include "tests/support/BillLines.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

struct Step
{
    BillFile kind;
    QList<QStringList> rows;
    QStringList expected;
};

class BillMovementTest : public ::testing::Test
{
protected:
    BillMovementTest()
    {
        folder.values().CurrentBook = QStringLiteral("家");
        folder.addBook(QStringLiteral("家"));
        BillSettings settings(folder.dm());
        settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
        settings.setAccount({"招商银行(1234)", "招行卡", ""});
        settings.setAccount({"招商银行信用卡(5678)", "招行信用卡", ""});
        settings.setAccount({"账户余额", "支付宝", ""});
        settings.setAccount({"零钱", "微信钱包", ""});
    }

    // Previews and books each bill in turn; the book stays sound and every transfer balanced.
    void run(const QList<Step> &steps)
    {
        int n = 0;
        for (const Step &s : steps) {
            SCOPED_TRACE(n);
            const QString path = folder.path(QStringLiteral("bill%1.csv").arg(n++));
            writeBill(path, s.kind, s.rows);
            BillImport import(folder.dm());
            const BillImport::Preview p = import.preview(BillReader::read(path), QStringLiteral("爸爸"));
            QStringList got;
            for (const BillLine &l : p.lines)
                got << describe(l);
            EXPECT_EQ(got.join('\n').toStdString(), s.expected.join('\n').toStdString());
            import.run(p);
            // The same bill again books nothing.
            EXPECT_EQ(BillImport(folder.dm()).run(BillImport(folder.dm()).preview(BillReader::read(path), QStringLiteral("爸爸"))).booked, 0);
            EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
            Database &db = folder.db();
            EXPECT_EQ(db.scalarInt("SELECT coalesce(sum(AMoney), 0) FROM SAccount WHERE BName = '家'"),
                      *db.scalarInt("SELECT coalesce((SELECT sum(IMoney) FROM InTable), 0) - coalesce((SELECT sum(OMoney) FROM OutTable), 0)"));
        }
    }

    qint64 spent() { return *folder.db().scalarInt("SELECT coalesce(sum(OMoney), 0) FROM OutTable"); }

    TestFolder folder;
};

QStringList alipay(const char *time, const char *category, const char *party, const char *text, const char *direction,
                   const char *amount, const char *method, const char *status, const char *no, const char *order = "")
{
    return {time, category, party, "", text, direction, amount, method, status, no, order, ""};
}

QStringList weChat(const char *time, const char *type, const char *party, const char *direction, const char *amount,
                   const char *method, const char *status, const char *no, const char *order = "/")
{
    return {time, type, party, "/", direction, amount, method, status, no, order, "/"};
}

} // namespace

// Moves between the household's own accounts are transfers between the mapped accounts; fees are
// expenses; a transfer to a card that is not the household's is spending.
TEST_F(BillMovementTest, EveryKindOfMovementIsARowOfItsFormatsTable)
{
    run({
        {BillFile::AlipayCurrent,
         {alipay("2024-01-01 10:00:00", "投资理财", "余额宝", "余额宝-自动转入", "不计收支", "100.00", "招商银行储蓄卡(1234)", "交易成功", "A1"),
          alipay("2024-01-02 10:00:00", "投资理财", "余额宝", "余额宝-转出到余额", "不计收支", "40.00", "余额宝", "交易成功", "A2"),
          alipay("2024-01-03 10:00:00", "充值", "支付宝", "充值-普通充值", "不计收支", "200.00", "招商银行储蓄卡(1234)", "交易成功", "A3"),
          alipay("2024-01-04 10:00:00", "提现", "招商银行储蓄卡(1234)", "提现-实时提现", "不计收支", "50.00", "账户余额", "交易成功", "A4"),
          alipay("2024-01-05 10:00:00", "信用借还", "招商银行信用卡(5678)", "信用卡还款", "不计收支", "1000.00", "招商银行储蓄卡(1234)", "交易成功", "A5"),
          alipay("2024-01-06 10:00:00", "转账红包", "招商银行储蓄卡(1234)", "转账到银行卡", "支出", "300.00", "账户余额", "交易成功", "A6"),
          alipay("2024-01-07 10:00:00", "转账红包", "李四", "转账到银行卡", "支出", "30.00", "账户余额", "交易成功", "A7"),
          alipay("2024-01-08 10:00:00", "其他", "支付宝", "提现手续费", "支出", "0.10", "账户余额", "交易成功", "A8")},
         {"booked 100.00 招行卡->余额宝 爸爸", "booked 40.00 余额宝->支付宝 爸爸", "booked 200.00 招行卡->支付宝 爸爸",
          "booked 50.00 支付宝->招行卡 爸爸", "booked 1000.00 招行卡->招行信用卡 爸爸", "booked 300.00 支付宝->招行卡 爸爸",
          "booked 30.00 转账红包 支付宝 爸爸", "booked 0.10 手续费 支付宝 爸爸"}},
        {BillFile::WeChatCsv,
         {weChat("2024-02-01 10:00:00", "零钱充值", "招商银行(1234)", "/", "¥100.00", "招商银行(1234)", "充值完成", "W1"),
          weChat("2024-02-02 10:00:00", "零钱提现", "招商银行(1234)", "/", "¥50.00", "零钱", "提现已到账", "W2"),
          weChat("2024-02-03 10:00:00", "转入零钱通-来自零钱", "零钱通", "/", "¥500.00", "零钱", "支付成功", "W3"),
          weChat("2024-02-04 10:00:00", "零钱通转出-到零钱", "零钱通", "/", "¥200.00", "零钱通", "支付成功", "W4"),
          weChat("2024-02-05 10:00:00", "信用卡还款", "招商银行信用卡(5678)", "/", "¥800.00", "零钱", "支付成功", "W5"),
          weChat("2024-02-06 10:00:00", "转账", "李四", "支出", "¥20.00", "零钱", "对方已收钱", "W6")},
         {"booked 100.00 招行卡->微信钱包 爸爸", "booked 50.00 微信钱包->招行卡 爸爸", "booked 500.00 微信钱包->零钱通 爸爸",
          "booked 200.00 零钱通->微信钱包 爸爸", "booked 800.00 微信钱包->招行信用卡 爸爸",
          // 李四 was given 转账红包 before: history proposes it.
          "booked 20.00 转账红包 微信钱包 爸爸"}},
    });
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM ChangeT"), 11);
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(AName || ' ' || AMoney, '|') FROM (SELECT AName, AMoney FROM SAccount ORDER BY AName)").toStdString(),
              "余额宝 600000|微信钱包 -10700000|招行信用卡 18000000|招行卡 -10000000|支付宝 -1401000|零钱通 3000000");
}

// A refund is a negative expense in its trade's category, account and member, on its own day,
// counted once however many places tell of it, and never more than the trade.
TEST_F(BillMovementTest, RefundsPartialSeveralMissingAndBeforeOrAfterTheirTrade)
{
    BillSettings(folder.dm()).setRule({"鞋店", false, "服装"});
    const QStringList shoes = weChat("2024-03-01 10:00:00", "商户消费", "鞋店", "支出", "¥80.00", "招商银行(1234)", "支付成功", "R1", "M1");
    QStringList shoesRefunded = shoes;
    shoesRefunded[7] = "已退款(￥30.00)";
    const QStringList refund30 = weChat("2024-03-05 10:00:00", "商户消费-退款", "鞋店", "收入", "¥30.00", "招商银行(1234)", "已退款", "R2", "M1");
    const QStringList refund20 = weChat("2024-03-06 10:00:00", "商户消费-退款", "鞋店", "收入", "¥20.00", "招商银行(1234)", "已退款", "R3", "M1");
    const QStringList stray = weChat("2024-03-07 10:00:00", "商户消费-退款", "某网店", "收入", "¥15.00", "招商银行(1234)", "已退款", "R9", "M9");

    // After the trade: the refund row takes the trade's category and account on its own day; the
    // trade's own row stating the same refund later adds nothing.
    run({
        {BillFile::WeChatCsv, {shoes}, {"booked 80.00 服装 招行卡 爸爸"}},
        {BillFile::WeChatCsv, {refund30, refund20}, {"booked 退款 R1 -30.00 服装 招行卡 爸爸", "booked 退款 R1 -20.00 服装 招行卡 爸爸"}},
        {BillFile::WeChatCsv, {shoesRefunded}, {"already 已导入过 80.00", "booked 退款已计入 0.00 服装 招行卡 爸爸"}},
    });
    EXPECT_EQ(spent(), Money::fromYuan(30).units());
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(ODate || ' ' || OMoney, '|') FROM OutTable").toStdString(),
              "2024-03-01 800000|2024-03-05 -300000|2024-03-06 -200000");
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM URefund WHERE theOrigT = 'OutTable' AND theOrigID = 1"), 3);

    // A refund more than the trade is capped at it.
    QStringList tooMuch = refund30;
    tooMuch[5] = "¥50.00";
    tooMuch[8] = "R4";
    run({{BillFile::WeChatCsv, {tooMuch}, {"booked 退款 R1 -30.00 服装 招行卡 爸爸"}}});
    EXPECT_EQ(spent(), 0);

    // A refund whose trade is not in the book goes where the user maps it.
    run({{BillFile::WeChatCsv, {stray}, {"booked 原交易不在账本中，请设置类别和账户 -15.00 其他支出 招行卡 爸爸"}}});
}

TEST_F(BillMovementTest, ARefundBeforeItsTradeIsCountedWhenTheTradeComes)
{
    const QStringList refund = weChat("2024-03-05 10:00:00", "商户消费-退款", "鞋店", "收入", "¥30.00", "招商银行(1234)", "已退款", "R2", "M1");
    const QStringList shoes = weChat("2024-03-01 10:00:00", "商户消费", "鞋店", "支出", "¥80.00", "招商银行(1234)", "已退款(￥30.00)", "R1", "M1");
    run({
        {BillFile::WeChatCsv, {refund}, {"booked 原交易不在账本中，请设置类别和账户 -30.00 其他支出 招行卡 爸爸"}},
        {BillFile::WeChatCsv, {shoes}, {"booked 80.00 其他支出 招行卡 爸爸", "booked 退款已计入 0.00 其他支出 招行卡 爸爸"}},
    });
    EXPECT_EQ(spent(), Money::fromYuan(50).units());
    // The early refund is linked to its trade now.
    EXPECT_EQ(folder.db().scalarText("SELECT theOrigNo || ' ' || theOrigT FROM URefund WHERE theNo = 'R2'"), QStringLiteral("R1 OutTable"));
}

// Several refunds of one trade in one bill, its own row stating their total: counted once.
TEST_F(BillMovementTest, SeveralRefundsInTheSameBillAsItsTrade)
{
    run({{BillFile::WeChatCsv,
          {weChat("2024-03-01 10:00:00", "商户消费", "鞋店", "支出", "¥100.00", "招商银行(1234)", "已退款(￥60.00)", "R1", "M1"),
           weChat("2024-03-02 10:00:00", "商户消费-退款", "鞋店", "收入", "¥20.00", "招商银行(1234)", "已退款", "R2", "M1"),
           weChat("2024-03-03 10:00:00", "商户消费-退款", "鞋店", "收入", "¥40.00", "招商银行(1234)", "已退款", "R3", "M1")},
          {"booked 100.00 其他支出 招行卡 爸爸", "booked 退款 R1 -60.00 其他支出 招行卡 爸爸", "booked 退款已计入 0.00 其他支出 招行卡 爸爸",
           "booked 退款已计入 0.00 其他支出 招行卡 爸爸"}}});
    EXPECT_EQ(spent(), Money::fromYuan(40).units());
}

// A service charge the older Alipay bill shows beside a trade is an expense of its own, once.
TEST_F(BillMovementTest, AServiceChargeBesideATradeIsAnExpense)
{
    const QStringList withFee = {"2019010122001\t", "", "2019-01-01 10:00:00", "2019-01-01 10:00:05", "", "其他", "即时到账交易",
                                 "京东", "耳机", "199.00", "支出", "交易成功", "1.50", "0.00", "", "已支出"};
    run({{BillFile::AlipayOlder, {withFee}, {"booked 199.00 其他支出 支付宝 爸爸", "booked 1.50 手续费 支付宝 爸爸"}}});
    EXPECT_EQ(spent(), Money::parse(QStringLiteral("200.50"))->units());
}

// A trade left out takes the refunds of it in the same bill along: nothing of it is booked.
TEST_F(BillMovementTest, ATradeLeftOutTakesItsRefundsAlong)
{
    const QString path = folder.path("out.csv");
    writeBill(path, BillFile::WeChatCsv,
              {weChat("2024-03-01 10:00:00", "商户消费", "鞋店", "支出", "¥100.00", "招商银行(1234)", "已退款(￥60.00)", "R1", "M1"),
               weChat("2024-03-02 10:00:00", "商户消费-退款", "鞋店", "收入", "¥60.00", "招商银行(1234)", "已退款", "R2", "M1")});
    BillImport::Preview p = BillImport(folder.dm()).preview(BillReader::read(path), QStringLiteral("爸爸"));
    ASSERT_EQ(p.lines.size(), 3);
    p.lines[0].chosen = false;
    EXPECT_EQ(BillImport(folder.dm()).run(p).booked, 0);
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 0);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}
