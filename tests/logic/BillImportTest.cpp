/*
 * Checks the path of a bill from file to ledger: CsvText splits and decodes the text, BillReader
 * turns a file into a bill, BillImport previews it as lines to book, skip or recognise, and
 * running that preview writes the postings. BillSettings and CategoryHistory supply the accounts
 * and categories the preview proposes. The tests compare previews as short texts and then query
 * the tables, since postings, balances, log and remembered trade numbers have to agree. Refusals
 * are checked twice over: for their exact message and for having left nothing behind.
 */
#include "core/Books.h"
#include "core/Gb18030.h"
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "core/ValidationError.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/CategoryHistory.h"
#include "import/logic/CsvText.h"
#include "import/logic/WorkbookSheet.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/NameList.h"
#include "masterdata/logic/NameListEditor.h"
#include "tests/support/BillFiles.h"
#include "tests/support/BillLines.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// Gives each test a fresh folder with two books. 家 is current; 别家 lets a test show that settings,
// history and remembered trades do not cross from one book to another. Switching is done by
// assigning CurrentBook, and objects built afterwards work on the new book.
class BillImportTest : public ::testing::Test
{
protected:
    BillImportTest()
    {
        folder.values().CurrentBook = QStringLiteral("家");
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
    }

    // Writes a bill into the test folder and returns its path. The extension follows the kind, and
    // the default name makes the file bill.csv, which some tests read again by that path. Give a
    // second bill its own name when the first is still needed. A statedCount of -1 leads to no
    // count warning; another value is the number the bill claims to hold.
    QString write(BillFile kind, const QList<QStringList> &rows, const QString &name = QStringLiteral("bill"),
                  int statedCount = -1)
    {
        const QString path = folder.path(name + (kind == BillFile::WeChatXlsx ? ".xlsx" : ".csv"));
        writeBill(path, kind, rows, statedCount);
        return path;
    }

    // Builds a new BillImport for each call, so a preview reflects the settings, the current book
    // and the trades remembered at that moment. Tests rely on this when they change a setting and
    // preview the same file again.
    BillImport::Preview preview(const QString &path, const QString &member = QStringLiteral("爸爸"))
    {
        return BillImport(folder.dm()).preview(BillReader::read(path), member);
    }

    QStringList described(const BillImport::Preview &p)
    {
        QStringList result;
        for (const BillLine &line : p.lines)
            result << describe(line);
        return result;
    }

    // Flattens a query into one string, with blanks between cells and '|' between rows, so a whole
    // table compares in one expectation. A blank inside a value looks the same as a cell border,
    // and an empty last cell leaves a trailing blank.
    QString rows(const char *sql)
    {
        QStringList result;
        Statement st = folder.db().prepare(QString::fromUtf8(sql));
        while (st.next()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i)
                cells << st.text(i);
            result << cells.join(' ');
        }
        return result.join('|');
    }

    // Returns the message of a refused file, or "not refused" when it was read, so that a missing
    // refusal shows up as a plain text mismatch. An exception of another type is not caught here
    // and fails the test.
    QString readError(const QString &path)
    {
        try {
            BillReader::read(path);
        } catch (const WorkbookError &e) {
            return e.message;
        }
        return QStringLiteral("not refused");
    }

    TestFolder folder;
};

// Rows differ in what they exercise: 美团 is plain, 超市 has padding, quotes and a line break inside
// its item, and 余额宝 is a move between accounts. The refund shares M004 with the closed trade, so
// it is skipped because its original was never booked. The last trade is still waiting for
// payment. Several tests pick rows by position, so a new row belongs at the end.
const QList<QStringList> AlipayRows = {
    {"2024-01-05 12:30:00", "餐饮美食", "美团", "mei***@tuan.com", "外卖,午餐", "支出", "25.50", "招商银行储蓄卡(1234)",
     "交易成功", "2024010522001\t", "M001\t", ""},
    {" 2024-01-06 08:00:00 ", "日用百货", "  超市  ", "/", "他说\"好\"\n第二行", "支出", " 35.00 ", "余额宝", "交易成功",
     "\t2024010622002\t", "", ""},
    {"2024-01-07 09:00:00", "转账红包", "李四", "/", "红包", "收入", "100.00", "", "交易成功", "2024010722003", "", ""},
    {"2024-01-08 10:00:00", "日用百货", "某店", "/", "退货", "支出", "12.00", "花呗", "交易关闭", "2024010822004", "M004", ""},
    {"2024-01-09 10:00:00", "投资理财", "余额宝", "/", "转入", "不计收支", "50.00", "账户余额", "交易成功", "2024010922005", "", ""},
    {"2024-01-10 10:00:00", "退款", "某店", "/", "退款-衣服", "收入", "12.00", "花呗", "退款成功", "2024011022006", "M004", ""},
    {"2024-01-11 10:00:00", "日用百货", "某店", "/", "衣服", "支出", "88.00", "花呗", "等待付款", "2024011122007", "", ""},
};

// The older layout states a refund in a column of the trade itself, index 13. The first trade,
// 199.00 with 49.00 refunded, therefore gives two lines, 199.00 and -49.00, and the third gives
// 20.00 and -20.00. That third trade also writes its date as 2019/1/3, which is booked as
// 2019-01-03.
const QList<QStringList> AlipayOlderRows = {
    {"2019010122001\t", "T1\t", "2019-01-01 10:00:00", "2019-01-01 10:00:05", "2019-01-01 10:00:05", "其他", "即时到账交易",
     "京东", "耳机", "199.00", "支出", "交易成功", "0.00", "49.00", "", "已支出"},
    {"2019010222002\t", "", "2019-01-02 10:00:00", "", "2019-01-02 10:00:00", "其他", "即时到账交易", "公司", "工资",
     "5000.00", "收入", "交易成功", "0.00", "0.00", "", "已收入"},
    {"2019010322003\t", "", "2019/1/3 9:05", "2019/1/3 9:05", "", "其他", "即时到账交易", "商店", "杯子", "20.00", "支出",
     "交易成功", "0.00", "20.00", "", "已支出"},
    {"2019010422004\t", "", "2019-01-04 10:00:00", "", "", "其他", "支付宝担保交易", "卖家", "书", "30.00", "支出", "交易关闭",
     "0.00", "0.00", "", ""},
    {"2019010522005\t", "", "2019-01-05 10:00:00", "", "", "其他", "即时到账交易", "余额宝", "转入", "10.00", "", "交易成功",
     "0.00", "0.00", "", "资金转移"},
};

// The fourth and fifth trades state their refund in the status: one in full, one ￥30.00 of ¥80.00.
// The sixth row is that same ￥30.00 refund as a trade of its own, tied to the fifth by number
// 10005, and must not be deducted a second time.
const QList<QStringList> WeChatRows = {
    {"2024-02-01 09:00:00", "商户消费", "星巴克", "拿铁", "支出", "¥32.00", "零钱", "支付成功", "4200001\t", "10001\t", "/"},
    {"2024-02-02 09:00:00", "微信红包", "妈妈", "/", "收入", "¥200.00", "/", "已存入零钱", "4200002\t", "/", "/"},
    {"2024-02-03 09:00:00", "零钱提现", "招商银行(1234)", "/", "/", "¥50.00", "零钱", "提现已到账", "4200003", "/", "/"},
    {"2024-02-04 09:00:00", "商户消费", "某店", "衣服", "支出", "¥100.00", "招商银行(1234)", "已全额退款", "4200004", "/", "/"},
    {"2024-02-05 09:00:00", "商户消费", "某店", "鞋", "支出", "¥80.00", "招商银行(1234)", "已退款(￥30.00)", "4200005", "10005", "/"},
    {"2024-02-06 09:00:00", "商户消费-退款", "某店", "鞋", "收入", "¥30.00", "招商银行(1234)", "已退款", "4200006", "10005", "/"},
    {"2024-02-07 09:00:00", "转账", "李四", "/", "支出", "¥1,000.00", "零钱", "对方已收钱", "4200007", "/", "/"},
    {"2024-02-08 09:00:00", "商户消费", "某店", "/", "支出", "¥5.00", "零钱", "支付失败", "4200008", "/", "/"},
};

// Eight rows give ten lines, because the fully and the partly refunded trades each add a refund
// line. The refund's own row is booked at 0.00, which remembers its number without moving money.
// The 提现 line is a transfer because 零钱 and the bank card are mapped to different accounts.
const QStringList WeChatExpected = {
    "booked 32.00 其他支出 微信钱包 爸爸",
    "booked 200.00 其他收入 微信钱包 爸爸",
    "booked 50.00 微信钱包->招行卡 爸爸",
    "booked 100.00 其他支出 招行卡 爸爸",
    "booked 退款 4200004 -100.00 其他支出 招行卡 爸爸",
    "booked 80.00 其他支出 招行卡 爸爸",
    "booked 退款 4200005 -30.00 其他支出 招行卡 爸爸",
    "booked 退款已计入 0.00 其他支出 招行卡 爸爸",
    "booked 1000.00 其他支出 微信钱包 爸爸",
    "skipped 交易失败 5.00",
};

} // namespace

TEST(CsvText, QuotesCommasLineBreaksAndPadding)
{
    const struct
    {
        const char *text;
        QList<QStringList> records;
        QList<int> lines;
    } cases[] = {
        {"a,b,c", {{"a", "b", "c"}}, {1}},
        {"a,\"b,c\",d\r\ne,f\r\n", {{"a", "b,c", "d"}, {"e", "f"}}, {1, 2}},
        {"\"he said \"\"hi\"\"\",x\n", {{"he said \"hi\"", "x"}}, {1}},
        {"\"two\nlines\",y\nz\n", {{"two\nlines", "y"}, {"z"}}, {1, 3}},
        {"  \"padded\"  , b\t,\n", {{"padded  ", " b\t", ""}}, {1}},
        {",,\n\n", {{"", "", ""}, {""}}, {1, 2}},
        {"a\"b,c", {{"a\"b", "c"}}, {1}},
    };
    // Some results are easy to get wrong when changing the parser. Blanks before an opening quote
    // are dropped but those after the closing quote are kept, so "padded" gains two trailing
    // blanks; a quote in the middle of an unquoted field is an ordinary character; and an empty
    // line is a record with one empty field.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto records = CsvText::parse(QString::fromUtf8(c.text));
        // Asserted, because the loop below indexes the expected lists by the number of parsed
        // records.
        ASSERT_EQ(records.size(), c.records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].fields, c.records[i]);
            EXPECT_EQ(records[i].line, c.lines[i]);
        }
    }
}

// A field may be as long as the longest a bill writes and not one character longer, however it is
// written: plain, quoted, or quoted with doubled quotes at the end.
TEST(CsvText, AFieldAsLongAsTheLimitIsReadAndOneLongerIsRefused)
{
    const QString limit(CsvText::MaxFieldLength, QLatin1Char('x'));
    // One short of the limit, to leave room for a final quote. Written doubled, that quote takes
    // two characters in the file but counts as one in the field, which makes exactly
    // MaxFieldLength.
    const QString quoteAtEnd = QString(CsvText::MaxFieldLength - 1, QLatin1Char('x'));
    const struct
    {
        QString text, field;
    } fits[] = {
        {"a," + limit + "\nb", limit},
        {"a,\"" + limit + "\"\nb", limit},
        {"a,\"" + quoteAtEnd + "\"\"\"\nb", quoteAtEnd + "\""},
    };
    for (const auto &c : fits) {
        const auto records = CsvText::parse(c.text);
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].fields.value(1), c.field);
        EXPECT_EQ(records[1].fields, QStringList{"b"});
    }
    // Each text decodes to MaxFieldLength + 1 characters: one x too many plain, one too many in
    // quotes, and a full field followed by a doubled quote. The last shows that the limit also
    // holds on the path that turns two quotes into one.
    for (const QString &text : {"a," + limit + "x\nb", "a,\"" + limit + "x\"\nb", "a,\"" + limit + "\"\"\"\nb"}) {
        try {
            CsvText::parse(text);
            ADD_FAILURE() << "not refused";
        } catch (const WorkbookError &e) {
            EXPECT_EQ(e.message, QStringLiteral("第 1 行 太长，不是账单的内容！"));
        }
    }
}

TEST(CsvText, DecodesUtf8WithOrWithoutMarkThenGb18030)
{
    // The sample mixes Chinese text, full-width brackets and the yen sign, so each expectation
    // covers characters whose bytes differ between the two encodings.
    const QString text = QStringLiteral("交易时间,金额（元）,¥12.50");
    EXPECT_EQ(CsvText::decode(text.toUtf8()), text);
    EXPECT_EQ(CsvText::decode("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(CsvText::decode(gb18030::encode(text).value()), text);
    // A character outside GBK, as GB18030 writes it.
    EXPECT_EQ(CsvText::decode("\x95\x32\x82\x36\xC9\xCC\xBB\xA7"), QStringLiteral("𠀀商户"));
    // Neither UTF-8 nor GB18030.
    EXPECT_EQ(CsvText::decode("\xBD\xBB\x80"), QString());
}

TEST_F(BillImportTest, EveryFormatBooksWhatItShouldAndSkipsTheRestWithTheReason)
{
    const struct
    {
        BillFile kind;
        const QList<QStringList> &rows;
        QStringList expected;
        // Amounts in the tables are whole units of 1/10000 yuan, so 25.50 appears as 255000 and a
        // refund of 49.00 as -490000.
        const char *postings; // date, category, amount, account, member, remark of InTable then OutTable
    } cases[] = {
        {BillFile::AlipayCurrent, AlipayRows,
         {"booked 25.50 外出就餐 招行卡 爸爸", "booked 35.00 日用百货 支付宝 爸爸", "booked 100.00 转账红包 支付宝 爸爸",
          "skipped 交易关闭 12.00", "skipped 转出和转入是同一账户，请设置付款方式对应的账户 50.00",
          "skipped 原交易没有记账 12.00", "skipped 交易未完成 88.00"},
         "2024-01-07 转账红包 1000000 支付宝 爸爸 李四 红包|2024-01-05 外出就餐 255000 招行卡 爸爸 美团 外卖,午餐|"
         "2024-01-06 日用百货 350000 支付宝 爸爸 超市 他说\"好\"\n第二行"},
        {BillFile::AlipayOlder, AlipayOlderRows,
         {"booked 199.00 其他支出 支付宝 爸爸", "booked 退款 2019010122001 -49.00 其他支出 支付宝 爸爸",
          "booked 5000.00 其他收入 支付宝 爸爸", "booked 20.00 其他支出 支付宝 爸爸",
          "booked 退款 2019010322003 -20.00 其他支出 支付宝 爸爸", "skipped 交易关闭 30.00",
          "skipped 转出和转入是同一账户，请设置付款方式对应的账户 10.00"},
         "2019-01-02 其他收入 50000000 支付宝 爸爸 公司 工资|2019-01-01 其他支出 1990000 支付宝 爸爸 京东 耳机|"
         "2019-01-01 其他支出 -490000 支付宝 爸爸 退款 京东 耳机|2019-01-03 其他支出 200000 支付宝 爸爸 商店 杯子|"
         "2019-01-03 其他支出 -200000 支付宝 爸爸 退款 商店 杯子"},
        {BillFile::WeChatCsv, WeChatRows, WeChatExpected, nullptr},
        {BillFile::WeChatCsvWithBom, WeChatRows, WeChatExpected, nullptr},
        {BillFile::WeChatXlsx, WeChatRows, WeChatExpected, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Each case needs a folder of its own. The three WeChat cases hold the same trade numbers,
        // so in a shared book the second would find its trades already imported.
        TestFolder book;
        book.values().CurrentBook = QStringLiteral("家");
        book.addBook(QStringLiteral("家"));
        BillSettings settings(book.dm());
        // These mappings decide the transfers. With 余额宝 mapped to 支付宝, the Alipay move into 余额宝
        // has the same account at both ends and is skipped; with 零钱 and the bank card on different
        // accounts, the WeChat withdrawal is booked from one to the other.
        settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
        settings.setAccount({"招商银行(1234)", "招行卡", ""});
        settings.setAccount({"余额宝", "支付宝", ""});
        settings.setAccount({"零钱", "微信钱包", ""});
        settings.setRule({"美团", false, "外出就餐"});
        settings.setRule({"美团", true, "退款收入"}); // the other direction's rule does not apply

        const QString path = book.path(c.kind == BillFile::WeChatXlsx ? "b.xlsx" : "b.csv");
        writeBill(path, c.kind, c.rows);
        const Bill bill = BillReader::read(path);
        BillImport import(book.dm());
        const BillImport::Preview p = import.preview(bill, QStringLiteral("爸爸"));
        QStringList got;
        for (const BillLine &line : p.lines)
            got << describe(line);
        EXPECT_EQ(got.join('\n').toStdString(), c.expected.join('\n').toStdString());

        const BillImport::Result result = import.run(p);
        EXPECT_EQ(result.booked, p.count(BillLine::Book));
        EXPECT_EQ(result.message(), QStringLiteral("账单导入 保存成功！\n共导入 %1 条交易。").arg(result.booked));
        Database &db = book.db();
        auto text = [&](const char *sql) {
            QStringList out;
            Statement st = db.prepare(QString::fromUtf8(sql));
            while (st.next()) {
                QStringList cells;
                for (int i = 0; i < st.columnCount(); ++i)
                    cells << st.text(i);
                out << cells.join(' ');
            }
            return out.join('|');
        };
        // The WeChat cases give no postings text; they are covered by the described lines and the
        // counts below.
        if (c.postings) {
            EXPECT_EQ(text("SELECT IDate, IName, IMoney, AName, FName, Remark FROM InTable UNION ALL "
                           "SELECT ODate, OName, OMoney, AName, FName, Remark FROM OutTable"),
                      QString::fromUtf8(c.postings));
        }
        // One log row per balance move, each an import; the balances equal their logs.
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM UList WHERE theE = '导入'"), result.booked);
        // Counted once more without the filter, so a row of another kind would show. For WeChat
        // both sides are 9, but not one row per line: seven lines move one balance each, the
        // transfer moves two, and the 0.00 refund moves none.
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM UList"), result.booked);
        // One remembered trade per booked line, whatever it moved. The refund lines and the 0.00
        // line count here too, which is how a later import recognises them.
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM UBill WHERE BName = '家'"), result.booked);
        EXPECT_TRUE(LedgerCheck::run(db, QStringLiteral("家")).ok());
        // Names a posting needs are created as a posting creates them.
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM SFamily WHERE FName = '爸爸'"), 1);
    }
}

// Follows one book through repeated and overlapping imports. The steps depend on each other, since
// each preview is judged against what the runs before it booked.
TEST_F(BillImportTest, TheSameBillTwiceBooksNothingAndAnOverlappingBillOnlyItsNewTrades)
{
    const QString first = write(BillFile::WeChatCsv, WeChatRows.mid(0, 5), "first");
    const BillImport::Result one = BillImport(folder.dm()).run(preview(first));
    EXPECT_EQ(one.booked, 6); // four trades, and the refunds two of them state

    const BillImport::Preview again = preview(first);
    EXPECT_EQ(again.count(BillLine::AlreadyThere), 6);
    // Five rows give seven lines, two of them refunds. No account is mapped in this test, so both
    // ends of the withdrawal fall on 微信钱包 and that line is skipped, which leaves six.
    EXPECT_EQ(again.summary().toStdString(), "共 7 条交易：导入 0 条，跳过 1 条，已导入过 6 条");
    EXPECT_EQ(BillImport(folder.dm()).run(again).booked, 0);

    // Trades 3 to 8: two of them were booked before.
    const QString overlapping = write(BillFile::WeChatXlsx, WeChatRows.mid(2), "second");
    const BillImport::Preview p = preview(overlapping);
    // The refund row of a trade whose own row stated the refund books nothing more, yet is remembered.
    EXPECT_EQ(described(p).join('|').toStdString(),
              "skipped 转出和转入是同一账户，请设置付款方式对应的账户 50.00|already 已导入过 100.00|already 已导入过 100.00|"
              "already 已导入过 80.00|already 已导入过 80.00|booked 退款已计入 0.00 其他支出 微信钱包 爸爸|"
              "booked 1000.00 其他支出 微信钱包 爸爸|skipped 交易失败 5.00");
    // A preview made before another import booked its trades books none of them again.
    const BillImport::Preview stale = preview(first);
    EXPECT_EQ(BillImport(folder.dm()).run(p).booked, 2);
    BillImport::Preview fresh = preview(write(BillFile::WeChatCsv, WeChatRows, "all"));
    fresh.lines[8].status = BillLine::Book; // as a preview made before the overlapping import saw it
    const BillImport::Result late = BillImport(folder.dm()).run(fresh);
    EXPECT_EQ(late.booked, 0);
    EXPECT_EQ(late.already, 1);
    EXPECT_EQ(late.message(), QStringLiteral("账单导入 保存成功！\n共导入 0 条交易。\n1 条交易已导入过，没有再导入。"));
    EXPECT_EQ(stale.count(BillLine::AlreadyThere), 6);
    // 32 + 100 - 100 + 80 - 30 + 0 + 1000 = 1082. The 200.00 red packet is income and stands in
    // the other table.
    EXPECT_EQ(folder.db().scalarInt("SELECT sum(OMoney) FROM OutTable"), Money::fromYuan(1082).units());
    // Six lines of the first import and the 1000.00 one moved a balance. The 0.00 refund was
    // booked as well but writes no log row, hence 7 and not 8.
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UList"), 7);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());

    // The same trade numbers in another book, or from the other service, are other trades.
    folder.values().CurrentBook = QStringLiteral("别家");
    EXPECT_EQ(preview(first).count(BillLine::Book), 6);
}

// Cancelled from its progress before any line, or after any, a bill books nothing; not cancelled, it
// books what it books without one.
TEST_F(BillImportTest, ABillCancelledFromItsProgressBooksNothing)
{
    const BillImport::Preview p = preview(write(BillFile::WeChatCsv, WeChatRows, "all"));
    const qint64 lines = p.lines.size();
    // A fingerprint of what an import writes. The counters in sqlite_sequence are part of it, so
    // even IDs used up by a cancelled run would show as a difference.
    const auto state = [&] {
        QStringList parts;
        for (const char *sql : {"SELECT count(*) FROM InTable", "SELECT count(*) FROM OutTable", "SELECT count(*) FROM UList",
                                "SELECT count(*) FROM UBill", "SELECT count(*) FROM SAccount",
                                "SELECT group_concat(name || seq) FROM sqlite_sequence"})
            parts << folder.db().scalarText(QString::fromUtf8(sql));
        return parts.join(' ');
    };
    const QString before = state();
    // The callback is asked before each line with the number already done, so stopAt 0 cancels
    // before the first line and the highest value after all lines but the last. As each cancelled
    // run must leave the book as it was, the same preview can be used throughout.
    for (qint64 stopAt = 0; stopAt < lines; ++stopAt) {
        const BillImport::Result result = BillImport(folder.dm()).run(p, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, lines);
            return done < stopAt;
        });
        EXPECT_TRUE(result.cancelled) << stopAt;
        EXPECT_EQ(state(), before) << stopAt;
    }
    qint64 told = 0;
    // The comparison doubles as the answer: done must run 0, 1, 2 and so on, and a repeated or
    // missing step returns false and cancels the run, which the checks below would catch. Skipped
    // lines are reported too, since told ends at the number of lines and not at the number booked.
    const BillImport::Result result = BillImport(folder.dm()).run(p, [&](qint64 done, qint64) { return done == told++; });
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(told, lines);
    EXPECT_EQ(result.booked, p.chosen());
    EXPECT_GT(result.booked, 0);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

// Treats the preview as something the user edits: leaving a line out, changing category, account
// or member, and clearing a required value. No settings exist here, so 余额宝 is an account of its
// own, unlike in the format test.
TEST_F(BillImportTest, ChosenAndChangedLinesAreBookedAsShownAndARefusedLineBooksNothing)
{
    BillImport::Preview p = preview(write(BillFile::AlipayCurrent, AlipayRows));
    p.lines[0].chosen = false;
    p.lines[1].category = QStringLiteral("超市购物");
    p.lines[1].account = QStringLiteral("现金");
    p.lines[1].member = QStringLiteral("妈妈");
    p.lines[2].member = QString();
    // The snapshot covers the book's tables as a whole. The refused line is the third, so this
    // also shows that the valid line before it left nothing behind.
    const QString before = tableSnapshot(folder.db(), Schema::bookTables());
    try {
        BillImport(folder.dm()).run(p);
        ADD_FAILURE() << "not refused";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message.toStdString(), "第 15 行：请选择 家庭成员！\n没有导入任何数据。"); // the trade before spans two lines
    }
    EXPECT_EQ(tableSnapshot(folder.db(), Schema::bookTables()), before);

    p.lines[2].member = QStringLiteral("爸爸");
    // The three are the edited 超市 purchase, the income from 李四 and the move into 余额宝. The others
    // are unchosen or were skipped by the preview.
    EXPECT_EQ(BillImport(folder.dm()).run(p).booked, 3);
    EXPECT_EQ(rows("SELECT ODate, OName, OMoney, AName, FName FROM OutTable"), "2024-01-06 超市购物 350000 现金 妈妈");
    // 余额宝 in from the balance is a transfer between the two.
    EXPECT_EQ(rows("SELECT AName, AMoney, theType FROM SAccount ORDER BY ID").toStdString(),
              "现金 -350000 现金|支付宝 500000 现金|余额宝 500000 现金");
    // The trade left out is not remembered: a later import offers it again.
    EXPECT_EQ(described(preview(write(BillFile::AlipayCurrent, AlipayRows.mid(0, 1), "again"))),
              QStringList{"booked 25.50 餐饮美食 支付宝 爸爸"});
}

TEST_F(BillImportTest, TheBooksDefaultsAndTheLongestMappingAndKeywordDecide)
{
    // These defaults apply where no setting matches. Only an expense category is given, so the
    // income trade below still falls back to 其他收入 while taking 工资卡 as its account.
    folder.values().DefaultItems.AName = QStringLiteral("工资卡");
    folder.values().DefaultItems.OName = QStringLiteral("日常");
    BillSettings settings(folder.dm());
    settings.setAccount({"花呗", "花呗", "妈妈"});
    settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
    // 某店 contains both keywords and takes the rule of the longer one, 服装; 小店 contains only the
    // shorter and takes 购物.
    settings.setRule({"店", false, "购物"});
    settings.setRule({"某店", false, "服装"});
    // The first method has "&红包" after the card's name and still finds the card's mapping. The
    // second takes its member 妈妈 from the mapping instead of the bill's 爸爸. The third method is
    // mapped nowhere, so the default account is used.
    const QList<QStringList> trades = {
        {"2024-01-05 12:30:00", "", "某店", "/", "裙子", "支出", "10", "招商银行储蓄卡(1234)&红包", "交易成功", "1", "", ""},
        {"2024-01-05 12:30:00", "", "小店", "/", "面", "支出", "10", "花呗", "交易成功", "2", "", ""},
        {"2024-01-05 12:30:00", "", "路人", "/", "", "支出", "10", "工商银行(9)", "交易成功", "3", "", ""},
        {"2024-01-05 12:30:00", "", "商户名字很长很长很长很长很长很长很长很长很长", "/", "", "收入", "10", "", "交易成功",
         "4", "", ""},
    };
    EXPECT_EQ(described(preview(write(BillFile::AlipayCurrent, trades))),
              (QStringList{"booked 10.00 服装 招行卡 爸爸", "booked 10.00 购物 花呗 妈妈", "booked 10.00 日常 工资卡 爸爸",
                           "booked 10.00 其他收入 工资卡 爸爸"}));
    // Teaching from a line: its counterparty gives its category, its method its account.
    BillImport import(folder.dm());
    BillImport::Preview p = import.preview(BillReader::read(folder.path("bill.csv")), QStringLiteral("爸爸"));
    p.lines[3].category = QStringLiteral("理财收益");
    p.lines[3].account = QStringLiteral("余额宝");
    import.learnCategory(p.lines[3]);
    import.learnAccount(p.lines[3], p.format, QStringLiteral("爸爸"));
    // The counterparty is longer than a keyword is kept, so its first 20 characters are stored.
    // The preview below shows that the shortened keyword still matches the full name.
    EXPECT_EQ(rows("SELECT theWord, theType, theName FROM SBillRule WHERE theType = '收入'").toStdString(),
              "商户名字很长很长很长很长很长很长很长很长 收入 理财收益");
    // The learned mapping holds no member although 爸爸 was passed along; the blank at the end is
    // that empty cell.
    EXPECT_EQ(rows("SELECT theMethod, AName, FName FROM SBillAccount WHERE AName = '余额宝'"), "账户余额 余额宝 ");
    EXPECT_EQ(described(preview(folder.path("bill.csv"))).last(), "booked 10.00 理财收益 余额宝 爸爸");
}

TEST_F(BillImportTest, MappingsAndRulesAreRefusedWhenIncompleteAndFollowRenamesAndBooks)
{
    BillSettings settings(folder.dm());
    // Returns the text of a refusal, or "not refused" when the setting was accepted, so each rule
    // can be checked in one line.
    auto refusal = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const ValidationError &e) {
            return e.message;
        }
        return QStringLiteral("not refused");
    };
    EXPECT_EQ(refusal([&] { settings.setAccount({" ", "卡", ""}); }), QStringLiteral("请输入 付款方式！"));
    EXPECT_EQ(refusal([&] { settings.setAccount({"零钱", "", ""}); }), QStringLiteral("请选择 账户名称！"));
    EXPECT_EQ(refusal([&] { settings.setRule({"", false, "餐饮"}); }), QStringLiteral("请输入 关键字！"));
    EXPECT_EQ(refusal([&] { settings.setRule({"美团", true, ""}); }), QStringLiteral("请选择 收入类别！"));
    // The name has 21 characters, one more than allowed.
    EXPECT_EQ(refusal([&] { settings.setRule({"美团", false, "一二三四五六七八九十一二三四五六七八九十一"}); }),
              QStringLiteral("支出类别 长度不能大于20！"));

    const qint64 account = Accounts(folder.dm()).create({"银行卡", "爸爸", "招行卡", "", "0"});
    const qint64 member = FamilyMembers(folder.dm()).create({"妈妈", "", "", ""});
    NameListEditor expenses(folder.dm(), NameList::get(NameList::Expense));
    NameListEditor incomes(folder.dm(), NameList::get(NameList::Income));
    // The same name goes into both lists on purpose: renaming it among the expenses must leave the
    // income rule alone.
    const qint64 dining = expenses.create("外出就餐", "");
    incomes.create("外出就餐", "");
    settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", "妈妈"});
    settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", "妈妈"}); // set again: still one mapping
    settings.setRule({"美团", false, "外出就餐"});
    settings.setRule({"饭团", true, "外出就餐"});
    // Keyword and direction together identify a rule, so this repeats the first one and two rules
    // remain.
    settings.setRule({"美团", false, "外出就餐"});
    EXPECT_EQ(rows("SELECT count(*) FROM SBillAccount"), "1");
    EXPECT_EQ(rows("SELECT count(*) FROM SBillRule"), "2");

    Accounts(folder.dm()).modify(account, {"银行卡", "爸爸", "招行储蓄卡", "", ""});
    FamilyMembers(folder.dm()).modify(member, {"母亲", "", "", ""});
    expenses.modify(dining, "餐饮", "");
    EXPECT_EQ(rows("SELECT theMethod, AName, FName FROM SBillAccount"), "招商银行储蓄卡(1234) 招行储蓄卡 母亲");
    // Only the expense rule follows the expense category's rename.
    EXPECT_EQ(rows("SELECT theWord, theType, theName FROM SBillRule ORDER BY ID"), "饭团 收入 外出就餐|美团 支出 餐饮");
    EXPECT_EQ(described(preview(write(BillFile::AlipayCurrent, AlipayRows.mid(0, 1)))),
              QStringList{"booked 25.50 餐饮 招行储蓄卡 母亲"});
    // Kept across openings of the book: another program sees the same.
    EXPECT_EQ(BillSettings(folder.dm()).accounts().size(), 1);
    EXPECT_EQ(BillSettings(folder.dm()).rules().size(), 2);
    // Books the trade so that UBill has a row too; the rename and the deletion below are checked
    // on all three tables.
    BillImport(folder.dm()).run(preview(folder.path("bill.csv")));

    folder.values().CurrentBook = QStringLiteral("别家");
    EXPECT_TRUE(BillSettings(folder.dm()).accounts().isEmpty());
    Books(folder.dm()).rename(QStringLiteral("家"), QStringLiteral("我家"));
    for (const char *table : {"SBillAccount", "SBillRule", "UBill"})
        EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE BName = '我家'").arg(table)),
                  std::string_view(table) == "SBillRule" ? 2 : 1)
            << table;
    Books(folder.dm()).deleteBook(QStringLiteral("我家"));
    // Counted without naming a book, which works because 别家 has stored nothing so far. Rows left
    // under either name of the deleted book would show.
    for (const char *table : {"SBillAccount", "SBillRule", "UBill"})
        EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0) << table;

    // Removing a method that was never mapped must pass without an exception.
    settings.removeAccount("x");
    folder.values().CurrentBook = QStringLiteral("别家");
    BillSettings other(folder.dm());
    other.setAccount({"零钱", "微信", ""});
    other.setRule({"美团", false, "外卖"});
    // The method is matched without its surrounding blanks. The rule removal after it names the
    // income direction and so leaves the expense rule in place.
    other.removeAccount(" 零钱 ");
    other.removeRule("美团", true);
    EXPECT_EQ(other.rules().size(), 1);
    other.removeRule("美团", false);
    EXPECT_TRUE(other.accounts().isEmpty());
    EXPECT_TRUE(other.rules().isEmpty());
}

TEST_F(BillImportTest, FilesThatAreNoBillOrHoldABadTradeAreRefused)
{
    const QString other = folder.path("other.csv");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("日期,金额\n2024-01-01,5\n");
    }
    EXPECT_EQ(readError(other), QStringLiteral("所选文件不是支付宝或微信支付的账单！"));
    // The program's own database file stands in for a file that is not text at all.
    EXPECT_EQ(readError(folder.folder().databasePath()), QStringLiteral("所选文件不是支付宝或微信支付的账单！"));
    // Compares the fixed first seven characters only; the rest of the message depends on the path
    // or the system.
    EXPECT_EQ(readError(folder.path("missing.csv")).left(7), QStringLiteral("无法打开文件："));

    QList<QStringList> bad = WeChatRows.mid(0, 2);
    bad[1][5] = QStringLiteral("¥2O.00");
    EXPECT_EQ(readError(write(BillFile::WeChatCsv, bad)), QStringLiteral("第 19 行 金额(元) “¥2O.00” 不是正确的金额！"));
    bad = WeChatRows.mid(0, 2);
    // Well formed, but February has no 30th day, so checking the pattern alone would let it
    // through.
    bad[0][0] = QStringLiteral("2024-02-30 09:00:00");
    EXPECT_EQ(readError(write(BillFile::WeChatCsv, bad)),
              QStringLiteral("第 18 行 交易时间 “2024-02-30 09:00:00” 不是正确的日期！"));
    bad = AlipayOlderRows.mid(0, 1);
    bad[0][13] = QStringLiteral("-1");
    EXPECT_EQ(readError(write(BillFile::AlipayOlder, bad)), QStringLiteral("第 12 行 成功退款(元) “-1” 不是正确的金额！"));
}

TEST_F(BillImportTest, TradeNumbersAWorkbookKeptAsNumbersAreRefusedNotGuessed)
{
    // With a title row, an empty row and the heading, the first trade lands on row 4, which the
    // message names. The trade numbers are stored as numeric cells, as a spreadsheet does after a
    // user saves it. At 4.2e27 neighbouring doubles lie far more than 1 apart, so adding 1 gives
    // the same value.
    SheetData data{{"微信支付账单明细"}, {}};
    QVariantList heading;
    for (const QString &h : billHeadings(BillFile::WeChatXlsx))
        heading << h;
    data << heading;
    // Both numbers read back as 4.20000000000000e+27: what tells the trades apart is lost, and a key
    // made of their time and amount would take two equal purchases for one.
    data << QVariantList{"2024-02-01 09:00:00", "商户消费", "店", "面", "支出", 12.5, "零钱", "支付成功", 4.2e27}
         << QVariantList{"2024-02-01 10:00:00", "商户消费", "店", "面", "支出", 12.5, "零钱", "支付成功", 4.2e27 + 1};
    const QString path = folder.path("numbers.xlsx");
    writeXlsx(path, data, {.sheetName = QStringLiteral("账单")});
    EXPECT_EQ(readError(path), QStringLiteral("第 4 行 交易单号 “4.2e+27” 不是完整的交易号！"));
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 0);
}

// Trades a bill would book under one number had their numbers destroyed (a spreadsheet made one of
// many): the bill is refused naming their lines, nothing booked. A trade it skips may share its
// purchase's number. A trade without its amount is a bad row, not one of nothing.
TEST_F(BillImportTest, TradesSharingOneNumberAndATradeWithoutItsAmountAreRefusedNamingTheLines)
{
    QList<QStringList> shared{WeChatRows[0], WeChatRows[1], WeChatRows[4], WeChatRows[6], WeChatRows[7]};
    for (QStringList &row : shared)
        row[8] = QStringLiteral("20240000000000000000");
    const QString bill = write(BillFile::WeChatCsv, shared);
    // The file itself reads without complaint; it is the preview that refuses it, with a
    // ValidationError instead of a WorkbookError, because only there is it known which trades
    // would be booked.
    try {
        preview(bill);
        ADD_FAILURE() << "not refused";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message.toStdString(), "第 18、19、20、21 行 交易号都是 “20240000000000000000”！\n"
                                           "账单中的交易号已损坏（例如被表格软件改成了数字），无法保证每笔交易只导入一次。\n没有导入任何数据。");
    }
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UBill"), 0);

    // A booked purchase and a failed payment under one number: no two booked trades share it, so
    // the bill passes.
    QList<QStringList> refund{WeChatRows[0], WeChatRows[7]};
    refund[1][8] = refund[0][8];
    EXPECT_EQ(described(preview(write(BillFile::WeChatCsv, refund, QStringLiteral("refund")))),
              QStringList({"booked 32.00 其他支出 微信钱包 爸爸", "skipped 交易失败 5.00"}));

    QList<QStringList> empty = WeChatRows.mid(0, 2);
    empty[1][5] = QString();
    EXPECT_EQ(readError(write(BillFile::WeChatCsv, empty, QStringLiteral("empty"))),
              QStringLiteral("第 19 行 金额(元) “” 不是正确的金额！"));
}

// A bill cut short (an interrupted download) or broken is refused whole, naming the line; the
// complete bill then books each trade once, at its true amount.
TEST_F(BillImportTest, CutAndBrokenBillsAreRefusedWholeNamingTheLine)
{
    const QList<QStringList> trades = WeChatRows.mid(0, 5);
    const QString complete = write(BillFile::WeChatCsv, trades, QStringLiteral("complete"));
    QFile completeFile(complete);
    ASSERT_TRUE(completeFile.open(QIODevice::ReadOnly));
    const QByteArray whole = completeFile.readAll();
    completeFile.close();
    // The last trade (line 22) is "…,支出,¥80.00,招商银行(1234),已退款(￥30.00),4200005,/,/".
    const qsizetype lastAmount = whole.lastIndexOf("\xC2\xA5" "80.00");
    // The card is named in several trades, so the search runs from the end to hit the last one.
    // Offsets here count bytes of the UTF-8 file, not characters.
    const qsizetype lastMethod = whole.lastIndexOf("招商银行(1234)");
    // lastIndexOf gives -1 when nothing is found, and the cut below would then keep three bytes
    // and test something else.
    ASSERT_GT(lastAmount, 0);

    QList<QStringList> quoted = AlipayRows.mid(0, 5);
    for (QStringList &row : quoted)
        row[4] = QStringLiteral("商品");
    const QString alipay = write(BillFile::AlipayCurrent, quoted, QStringLiteral("quoted"));
    QFile alipayFile(alipay);
    ASSERT_TRUE(alipayFile.open(QIODevice::ReadOnly));
    QByteArray unbalanced = alipayFile.readAll();
    alipayFile.close();
    // Searched and replaced in GB18030, the encoding of this bill; the UTF-8 bytes of the same
    // text would not be found.
    const QByteArray field = gb18030::encode(QStringLiteral(",商品,")).value();
    // Trade 2 of 5 (line 13) opens a quote that is never closed.
    const QByteArray opened = gb18030::encode(QStringLiteral(",\"商品,")).value();
    unbalanced.replace(unbalanced.indexOf(field, unbalanced.indexOf(field) + 1), field.size(), opened);

    const QString older = write(BillFile::AlipayOlder, AlipayOlderRows.mid(0, 3), QStringLiteral("older"));
    QFile olderFile(older);
    ASSERT_TRUE(olderFile.open(QIODevice::ReadOnly));
    QByteArray noFooter = olderFile.readAll();
    olderFile.close();
    // Cut before the line of dashes that opens its summary.
    noFooter.truncate(noFooter.lastIndexOf("\n", noFooter.lastIndexOf("-----------")) + 1);
    QByteArray noHeading = whole;
    noHeading.replace(QStringLiteral("交易时间,交易类型").toUtf8(), "时间,类型");

    QList<QStringList> numberless = trades;
    numberless[2][8] = QString();

    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    // In the first case the yen sign takes two bytes and two digits follow, so the cut leaves
    // "¥80", still a proper amount. The amount check would accept it; only the count of columns, 6
    // instead of 11, gives the cut away.
    const QList<Case> cases{
        {"cut inside the last amount", whole.left(lastAmount + 4),
         QStringLiteral("第 22 行 只有 6 列，少于表头的 11 列：账单不完整！")},
        {"cut after the payment column", whole.left(lastMethod) + "招商银行(1234)",
         QStringLiteral("第 22 行 只有 7 列，少于表头的 11 列：账单不完整！")},
        {"an unbalanced quote in trade 2 of 5", unbalanced,
         QStringLiteral("第 13 行 的引号没有结束：账单不完整或已损坏！")},
        {"the older Alipay bill without its closing summary", noFooter,
         QStringLiteral("第 14 行 之后缺少账单结尾的汇总：账单不完整！")},
        {"no heading row", noHeading, QStringLiteral("所选文件不是支付宝或微信支付的账单！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QStringLiteral("broken.csv"));
        QFile out(path);
        // All cases share one path, so the file is truncated first; otherwise a shorter bill would
        // keep the tail of the longer one before it.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closing writes out the buffered bytes before the file is read back.
        out.close();
        EXPECT_EQ(readError(path), c.message);
    }
    // A count that differs from the rows read is a bill the user edited: read, warned of with both
    // numbers, and booked only once the user accepts it.
    const struct
    {
        BillFile kind;
        const QList<QStringList> &rows;
        int stated;
        const char *warning;
    } edited[] = {
        {BillFile::WeChatCsv, trades, 8, "第 7 行 写明共8笔记录，读到的却是 5 笔：账单可能被修改过，请核对后再导入。"},
        {BillFile::AlipayCurrent, AlipayRows, 3, "第 7 行 写明共3笔记录，读到的却是 7 笔：账单可能被修改过，请核对后再导入。"},
        {BillFile::WeChatCsv, trades, -1, ""},
    };
    for (const auto &e : edited) {
        SCOPED_TRACE(e.warning);
        TestFolder book;
        book.values().CurrentBook = QStringLiteral("家");
        book.addBook(QStringLiteral("家"));
        const QString path = book.path("edited.csv");
        writeBill(path, e.kind, e.rows, e.stated);
        BillImport::Preview p = BillImport(book.dm()).preview(BillReader::read(path), QStringLiteral("爸爸"));
        EXPECT_EQ(p.countWarning.toStdString(), e.warning);
        if (p.countWarning.isEmpty())
            continue;
        try {
            BillImport(book.dm()).run(p);
            ADD_FAILURE() << "booked without the user's word";
        } catch (const ValidationError &refusal) {
            // The field name tells this refusal apart from one about a line's account, category or
            // member.
            EXPECT_EQ(refusal.field, QStringLiteral("count"));
        }
        EXPECT_EQ(book.db().scalarInt("SELECT count(*) FROM UList"), 0);
        // Accepting is a flag on the preview already made, so the file is not read again before
        // the second run.
        p.countAccepted = true;
        EXPECT_EQ(BillImport(book.dm()).run(p).booked, p.chosen());
        EXPECT_TRUE(LedgerCheck::run(book.db(), QStringLiteral("家")).ok());
    }
    // A trade without its number is never booked by a number made up from its other fields.
    EXPECT_EQ(readError(write(BillFile::WeChatCsv, numberless, QStringLiteral("numberless"))),
              QStringLiteral("第 20 行 交易单号 “” 不能为空！"));

    // The refusals so far used this folder's files and must have left its book empty, so the
    // figures below come from the complete bill alone.
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 0);
    const BillImport::Result first = BillImport(folder.dm()).run(preview(complete));
    EXPECT_EQ(first.booked, 6);
    // The inner query fixes the order before group_concat joins the amounts. These are 32, 100,
    // -100, 80 and -30 yuan; the 200.00 red packet is income and not in this table.
    EXPECT_EQ(folder.db().scalarText("SELECT group_concat(OMoney, ' ') FROM (SELECT OMoney FROM OutTable ORDER BY ID)").toStdString(),
              "320000 1000000 -1000000 800000 -300000");
    EXPECT_EQ(BillImport(folder.dm()).run(preview(complete)).booked, 0);
}

TEST(BillTables, AVersion3BookGainsThemKeepingEveryRowAndA3BackupStillRestores)
{
    TestFolder folder(false);
    // The old database is put in place by hand, so its directory has to exist before folder.db()
    // opens the file.
    QDir().mkpath(folder.path("Data"));
    const QString path = folder.folder().databasePath();
    {
        // Made as the first release made it and brought up by the steps to version 3.
        test::createVersion1Database(path);
        // Lives in an inner block, so that this connection is gone before the same file is opened
        // through the folder.
        Database v3;
        v3.open(path, test::dbPassword());
        Schema::upgrade(v3, 3);
        v3.run("INSERT INTO SBook (BName) VALUES ('家')");
        v3.run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-01-01', ?)", Money::fromYuan(3));
        v3.run("INSERT INTO UList (BName, theIn, theOut) VALUES ('家', ?, 0)", Money::fromYuan(3));
        // Marks the file as version 3, which is what the next opening goes by when it decides to
        // upgrade.
        v3.exec("PRAGMA user_version = 3");
        EXPECT_EQ(Schema::shapeProblem(v3), QString()); // a backup of version 3 is a usable backup
    }
    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    EXPECT_EQ(Schema::shapeProblem(db), QString());
    // ID and amount are checked together: 3 yuan are 30000 units, and a row copied under a new ID
    // would fail.
    EXPECT_EQ(db.scalarText("SELECT group_concat(ID || ':' || IMoney) FROM InTable"), QStringLiteral("1:30000"));
    EXPECT_EQ(Schema::bookTotals(db, "家", "UList"), std::pair(qint64(1), Money::fromYuan(3).units()));
    // The second insert must fail in the database itself. Uniqueness of book, source and number
    // holds there even if the lookups before it were passed by.
    db.run("INSERT INTO UBill (BName, theSource, theNo) VALUES ('家', '支付宝', '1')");
    EXPECT_THROW(db.run("INSERT INTO UBill (BName, theSource, theNo) VALUES ('家', '支付宝', '1')"), std::exception);

    // Lists the definitions as SQLite stores them. Indexes it makes on its own have no SQL text,
    // and without coalesce the NULL would swallow their whole line.
    auto schema = [](Database &d) {
        QStringList rows;
        Statement st = d.prepare("SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY type, name");
        while (st.next())
            rows << st.text(0);
        return rows.join('\n').toStdString();
    };
    TestFolder fresh;
    // An upgraded book must match a new one down to the text of its definitions, so a table
    // changed for new books needs the same change in the upgrade step.
    EXPECT_EQ(schema(db), schema(fresh.db()));
    // The folder holds one backup by now, although the test never asked for it.
    EXPECT_EQ(QDir(folder.folder().backupFolder()).entryList({"*-db.hbq"}, QDir::Files).size(), 1);

    // A book of this version missing one of them is no book this program made.
    fresh.db().exec("DROP TABLE SBillRule");
    EXPECT_NE(Schema::shapeProblem(fresh.db()), QString());
}

TEST_F(BillImportTest, RandomOverlappingBillsBookEachFinalTradeOnceAndBalancesEqualTheirLogs)
{
    // Trades of random direction, status, method and amount; bills cut from them at random and
    // imported in turn, some twice.
    std::mt19937 random(20240215);
    const char *directions[] = {"收入", "支出", "不计收支"};
    // Listed three times so that about three trades in five are final and get booked.
    const char *statuses[] = {"交易成功", "交易成功", "交易成功", "交易关闭", "等待付款"};
    const char *methods[] = {"招商银行储蓄卡(1234)", "余额宝", "花呗", "", "账户余额"};
    BillSettings(folder.dm()).setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
    BillSettings(folder.dm()).setAccount({"花呗", "花呗", "妈妈"});
    QList<QStringList> trades;
    qint64 expectedIn = 0, expectedOut = 0;
    for (int i = 0; i < 300; ++i) {
        const QString direction = QString::fromUtf8(directions[random() % 3]);
        const QString status = QString::fromUtf8(statuses[random() % 5]);
        const qint64 cents = 1 + qint64(random() % 1000000);
        // Numbering by 28 days a month gives valid dates without a calendar: trade 299 falls on
        // month 11, day 20. The comma in the item forces quoting in the file.
        trades << QStringList{QStringLiteral("2024-%1-%2 10:00:00").arg(1 + i / 28, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
                              "", QStringLiteral("对方%1").arg(i % 7), "/", QStringLiteral("商品,%1").arg(i), direction,
                              QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar('0')),
                              QString::fromUtf8(methods[random() % 5]), status, QStringLiteral("T%1\t").arg(i), "", ""};
        // The expected totals are kept apart from the import's own reckoning. One cent is 100
        // units, so 12.34 yuan, 1234 cents, adds 123400.
        if (status == QStringLiteral("交易成功") && direction != QStringLiteral("不计收支"))
            (direction == QStringLiteral("收入") ? expectedIn : expectedOut) += cents * 100;
    }
    int start = 0;
    for (int round = 0; round < 8; ++round) {
        // Each bill begins up to 39 trades before the end of the last one, never after it, so the
        // bills overlap but leave no gap. The last round takes the full list, which brings in
        // whatever is left and offers the rest again.
        const int from = std::max(0, start - int(random() % 40));
        const int to = std::min(int(trades.size()), from + 40 + int(random() % 80));
        start = round == 7 ? 0 : to;
        const QString path = write(BillFile::AlipayCurrent,
                                   round == 7 ? trades : trades.mid(from, to - from), QStringLiteral("r%1").arg(round));
        BillImport(folder.dm()).run(preview(path));
        // Checked after each round and asserted, so a failure names the first bill that upset the
        // books.
        ASSERT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok()) << round;
    }
    EXPECT_EQ(folder.db().scalarInt("SELECT coalesce(sum(IMoney), 0) FROM InTable"), expectedIn);
    EXPECT_EQ(folder.db().scalarInt("SELECT coalesce(sum(OMoney), 0) FROM OutTable"), expectedOut);
    // Moves between accounts cancel out in the sum, so the balances together come to income less
    // expenses.
    EXPECT_EQ(folder.db().scalarInt("SELECT sum(AMoney) FROM SAccount"), expectedIn - expectedOut);
    // Each remembered trade matches one posting. This holds because the 不计收支 trades with these
    // counterparties are not booked.
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UBill"),
              folder.db().scalarInt("SELECT (SELECT count(*) FROM InTable) + (SELECT count(*) FROM OutTable)"));
    EXPECT_EQ(preview(folder.path("r7.csv")).count(BillLine::Book), 0);
}

// A bill longer than one lookup of the remembered trades: every trade booked before is known
// wherever it stands, at the preview and again when the booking reads them inside its transaction.
TEST_F(BillImportTest, ALongBillKnowsEveryTradeBookedBeforeWhereverItStands)
{
    QList<QStringList> trades, everyThird;
    // Twelve months of at most 112 trades keep the dates valid: 1233 / 112 is 11, so the last
    // month is 12. Amounts run from 1.00 to 1234.00, none twice.
    for (int i = 0; i < 1234; ++i) {
        trades << QStringList{QStringLiteral("2024-%1-%2 10:00:00").arg(1 + i / 112, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
                              "", QStringLiteral("对方%1").arg(i % 7), "/", QStringLiteral("商品%1").arg(i), "支出",
                              QStringLiteral("%1.00").arg(1 + i), "", "交易成功", QStringLiteral("L%1\t").arg(i), "", ""};
        if (i % 3 == 0)
            everyThird << trades.last();
    }
    // Trades 0, 3, 6 up to 1233 are 412, which leaves 822 of the 1234 for the full bill.
    EXPECT_EQ(BillImport(folder.dm()).run(preview(write(BillFile::AlipayCurrent, everyThird, "third"))).booked, 412);

    const QString all = write(BillFile::AlipayCurrent, trades, "all");
    const BillImport::Preview p = preview(all);
    // Compares the keys in bill order and not just their number, so a trade recognised in place of
    // another would show. The keys come without the tab the file has after each number.
    QStringList known;
    for (const BillLine &line : p.lines)
        if (line.status == BillLine::AlreadyThere)
            known << line.key;
    QStringList expected;
    for (int i = 0; i < 1234; i += 3)
        expected << QStringLiteral("L%1").arg(i);
    EXPECT_EQ(known.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(p.count(BillLine::Book), 822);

    // Made before the first run, so it still holds the same 822 lines as bookable. Running it
    // afterwards puts the lookup inside the booking to the test. The result counts those 822 as
    // already there, but not the 412 the preview had recognised itself.
    const BillImport::Preview stale = preview(all);
    EXPECT_EQ(BillImport(folder.dm()).run(p).booked, 822);
    const BillImport::Result again = BillImport(folder.dm()).run(stale);
    EXPECT_EQ(again.booked, 0);
    EXPECT_EQ(again.already, 822);
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 1234);
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UBill"), 1234);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

// History proposes from the book's own postings, whether its table holds that book alone or others too.
TEST_F(BillImportTest, HistoryProposesFromTheBooksOwnPostingsAloneInItsTableOrNot)
{
    // Remarks have the form an import writes, counterparty first and then the item. 餐饮 has two
    // postings that begin with 食堂; the later single 零食 one, with a blank before the word, does not
    // outweigh them.
    folder.db().run("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) VALUES "
                    "('家', '2024-01-01', '餐饮', 10, '现金', '爸爸', '食堂 午饭'), ('家', '2024-01-02', '餐饮', 10, '现金', '爸爸', '食堂 晚饭'), "
                    "('家', '2024-01-03', '零食', 10, '现金', '爸爸', ' 食堂'), ('家', '2024-01-04', '零食', 10, '现金', '爸爸', '')");
    folder.db().run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) VALUES "
                    "('家', '2024-01-01', '工资', 10, '现金', '爸爸', '公司 一月')");
    // Switches the current book as a side effect, then builds a new history, so each call sees the
    // postings made up to then. The word goes in twice: to the constructor, which is given the
    // words to look up, and to propose.
    const auto proposed = [&](const char *book, const char *word, bool income) {
        folder.values().CurrentBook = QString::fromUtf8(book);
        return CategoryHistory(folder.dm(), {QString::fromUtf8(word)}).propose(QString::fromUtf8(word), income).toStdString();
    };
    EXPECT_EQ(proposed("家", "食堂", false), "餐饮");
    EXPECT_EQ(proposed("家", "公司", true), "工资");
    EXPECT_EQ(proposed("别家", "食堂", false), "");

    // Later postings of the other book, more of them, under another category.
    folder.db().run("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) VALUES "
                    "('别家', '2024-02-01', '零食', 10, '现金', '妈妈', '食堂 a'), ('别家', '2024-02-02', '零食', 10, '现金', '妈妈', '食堂 b'), "
                    "('别家', '2024-02-03', '零食', 10, '现金', '妈妈', '食堂 c')");
    // Were the two books mixed, 零食 would now lead 餐饮 by four postings to two and also be the
    // newer, so an unchanged answer shows that the book is told apart.
    EXPECT_EQ(proposed("家", "食堂", false), "餐饮");
    EXPECT_EQ(proposed("家", "公司", true), "工资");
    EXPECT_EQ(proposed("别家", "食堂", false), "零食");
    // The 公司 posting belongs to 家, so 别家 gets no proposal for it even now that it has postings of
    // its own.
    EXPECT_EQ(proposed("别家", "公司", true), "");
}
