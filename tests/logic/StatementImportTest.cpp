/*
 * Writes bank statements in the forms banks hand them out, takes them through
 * StatementReader::read and StatementImport's preview and run, and compares lines, statuses and
 * tables with fixed expectations. A preview is judged against the book as it stands, so a test
 * that wants to see what a run changed takes a new one. Wallet bills go through BillImport into
 * the same book, because a purchase found in both sources must end as one posting. One test
 * instead brings a version 5 file up to the current schema, in place and from a backup.
 */
#include "core/BackupRestore.h"
#include "core/Gb18030.h"
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "core/ValidationError.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/WorkbookSheet.h"
#include "masterdata/logic/Accounts.h"
#include "tests/support/BillFiles.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XlsFiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// How a bank hands its statement out.
enum class Container { GbkCsv, Utf8Csv, Utf8BomCsv, Utf16Tabs, Xlsx, Xls };

// Writes the same rows in any of the containers. The two workbook kinds return early; the four
// text kinds are first joined to one text and then differ in separator and encoding.
void writeStatement(const QString &path, Container kind, const QList<QStringList> &rows)
{
    if (kind == Container::Xlsx) {
        SheetData data;
        for (const QStringList &r : rows) {
            QVariantList cells;
            // An empty string goes in as an invalid QVariant, so the cell has no value instead of
            // an empty text.
            for (const QString &c : r)
                cells << (c.isEmpty() ? QVariant() : QVariant(c));
            data << cells;
        }
        writeXlsx(path, data);
        return;
    }
    if (kind == Container::Xls) {
        QByteArray records = Xls::dimensions(quint32(rows.size()), 16);
        // Empty cells get no label record; the column index still counts them, so the cells after
        // them keep their place.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    records += Xls::label(r, c, rows[r][c]);
        Xls::write(path, records);
        return;
    }
    QStringList lines;
    // Tab-separated rows are joined as they are, so no cell may hold a tab. The others go through
    // csvLine, since cells such as 8,000.00 hold the separator itself.
    for (const QStringList &r : rows)
        lines << (kind == Container::Utf16Tabs ? r.join(QLatin1Char('\t')) : csvLine(r));
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    // The workbook kinds have returned above, so default is reached by Utf8Csv alone. The UTF-16
    // encoder writes a byte order mark only when asked to by WriteBom.
    switch (kind) {
    case Container::GbkCsv: bytes = gb18030::encode(text).value(); break;
    case Container::Utf8BomCsv: bytes = "\xEF\xBB\xBF" + text.toUtf8(); break;
    case Container::Utf16Tabs: bytes = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text); break;
    default: bytes = text.toUtf8(); break;
    }
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
}

// Cuts at each separator and knows no quotes, so a row with a comma inside a cell has to be given
// as a list, as the 8,000.00 row of Cmb is. Empty parts are kept: "a,,b" gives three cells, and
// the columns stay aligned with the headings.
QStringList split(const char *line, QChar by = QLatin1Char(','))
{
    return QString::fromUtf8(line).split(by);
}

// One text line for each statement line: date, signed amount and party, a bar, then remark and
// balance. A layout without a balance column shows "-", which keeps it apart from a balance of
// 0.00.
QString described(const BankStatement &s)
{
    QStringList out;
    for (const StatementLine &l : s.lines)
        out << QStringLiteral("%1 %2 %3|%4 %5").arg(l.date, l.amount.toPlain(), l.party, l.remark,
                                                    l.balance ? l.balance->toPlain() : QStringLiteral("-"));
    return out.join(QLatin1Char('\n'));
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and the book
// 家, and no bookings pass from one test to the next.
class StatementImportTest : public ::testing::Test
{
protected:
    StatementImportTest()
    {
        folder.values().CurrentBook = QStringLiteral("家");
        folder.addBook(QStringLiteral("家"));
    }

    QString write(const QList<QStringList> &rows, const QString &name = QStringLiteral("s.csv"),
                  Container kind = Container::Utf8Csv)
    {
        const QString path = folder.path(name);
        writeStatement(path, kind, rows);
        return path;
    }

    // Reads the file and the layouts anew on each call, so maps saved meanwhile and lines booked
    // meanwhile count. The layouts are those of the current book.
    StatementImport::Preview preview(const QString &path, const QString &account = QStringLiteral("招行卡"))
    {
        return StatementImport(folder.dm()).preview(StatementReader::read(path, StatementMaps(folder.dm()).layouts()),
                                                    account, QStringLiteral("爸爸"));
    }

    // An Alipay bill of a trade paid with the card of the statement Cmb (its first line), and any more.
    QString oneTradeBill(const QList<QStringList> &more = {})
    {
        // Points the bill's payment method at 招行卡, the account that preview() uses by default.
        // Without a common account the bill's trade and the statement's line could not be taken
        // for the same purchase.
        BillSettings(folder.dm()).setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
        const QString bill = folder.path("bill.csv");
        // Same day, time and amount as the first line of Cmb. Further trades are put after it, and
        // each call writes bill.csv anew.
        QList<QStringList> trades = {
            {"2024-01-05 12:30:00", "餐饮美食", "美团", "x", "午餐", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功", "T1", "M1", ""},
        };
        writeBill(bill, BillFile::AlipayCurrent, trades + more);
        return bill;
    }
    BillImport::Preview billPreview(const QString &bill)
    {
        return BillImport(folder.dm()).preview(BillReader::read(bill), QStringLiteral("爸爸"));
    }
    // Empties the postings together with the tables that remember what was imported; if those
    // stayed, the next import would find its lines already taken. The balances go back to 0
    // because the postings behind them are gone and LedgerCheck compares the two. The payment
    // method set in oneTradeBill is kept.
    void clearBookings()
    {
        folder.db().exec("DELETE FROM OutTable; DELETE FROM InTable; DELETE FROM UList; DELETE FROM UBill; DELETE FROM UStatement; "
                         "DELETE FROM UBillOrder; UPDATE SAccount SET AMoney = 0");
    }

    QString statuses(const StatementImport::Preview &p)
    {
        // Indexed by the entry's status, so the words must stand in the order of the enum's
        // values.
        static const char *const words[] = {"booked", "skipped", "already", "linked", "ask"};
        QStringList out;
        for (const StatementEntry &e : p.lines)
            out << QStringLiteral("%1 %2 %3").arg(QLatin1String(words[e.status]), e.line.amount.toPlain(), e.category);
        return out.join(QLatin1Char('|'));
    }

    TestFolder folder;
};

// A full statement: three title lines, the headings at index 3, two lines at 4 and 5, then the
// summary. Tests rely on these places: index 5 is row 6 in messages. The balances follow from an
// opening 10000.00: less 25.50 is 9974.50, plus 8000.00 is 17974.50. The first line has tab-padded
// cells, the second an amount with a thousands comma.
const QList<QStringList> Cmb = {
    {"# 招商银行交易记录"}, {"# 账号: [6214********1234]"}, {"# 起始日期: [20240101]   终止日期: [20240131]"},
    split("交易日期,交易时间,收入,支出,余额,交易类型,交易备注"),
    split("\t20240105,\t12:30:00,,25.50,\t9974.50,银联快捷支付,支付宝-美团"),
    {"20240110", "09:00:00", "8,000.00", "", "17974.50", "代发工资", "某公司"},
    {""}, {"# 收入合计: 8000.00"}, {"# 支出合计: 25.50"},
};

} // namespace

// Every built-in layout is told by its headings, whatever the file's kind and encoding, and read:
// title and summary lines passed over, signed or in/out amounts, years from the title, padded cells.
TEST_F(StatementImportTest, EachBankLayoutIsRecognisedAndRead)
{
    const QChar tab = QLatin1Char('\t');
    // Signs differ by layout: a credit card's 199.00 is spending and reads as -199.00, its
    // -8,000.00 is a repayment and reads as 8000.00, while a debit card's -58.00 stays as it is. A
    // date without a year takes it from the title, but 12/28 under 2024年01月 belongs to the year
    // before: 2023-12-28.
    const struct
    {
        const char *layout;
        Container kind;
        QList<QStringList> rows;
        const char *lines;
    } cases[] = {
        {"招商银行储蓄卡", Container::GbkCsv, Cmb,
         "2024-01-05 -25.50 支付宝-美团|银联快捷支付 9974.50\n2024-01-10 8000.00 某公司|代发工资 17974.50"},
        {"招商银行信用卡", Container::Utf8Csv,
         {{"招商银行信用卡对账单 2024年01月"}, split("交易日,记账日,交易摘要,人民币金额,卡号末四位,交易地金额"),
          split("12/28,12/29,财付通-京东,199.00,5678,199.00"), {"01/05", "01/06", "还款", "-8,000.00", "5678", "-8000.00"}},
         "2023-12-28 -199.00 财付通-京东|5678 -\n2024-01-05 8000.00 还款|5678 -"},
        {"工商银行借记卡", Container::GbkCsv,
         {split("交易日期,摘要,交易场所,交易国家或地区简称,钞/汇,交易金额(收入),交易金额(支出),交易币种,记账金额(收入),记账金额(支出),记账币种,余额,对方户名"),
          {"2024-01-03", "消费", "支付宝-超市", "CHN", "钞", "", "35.00", "人民币", "", "35.00", "人民币", "1,965.00", "支付宝（中国）网络技术有限公司"},
          {"合计", "", "", "", "", "", "", "", "", "35.00"}},
         "2024-01-03 -35.00 支付宝（中国）网络技术有限公司|消费 支付宝-超市 1965.00"},
        {"工商银行信用卡", Container::Utf16Tabs,
         {split("交易日期\t记账日期\t交易类型\t商户名称/城市\t记账金额(存入)\t记账金额(支出)", tab),
          split("2024-01-08\t2024-01-09\t消费\t京东商城/北京\t\t299.00(CN)", tab),
          split("2024-01-20\t2024-01-20\t还款\t\t8,000.00(CN)\t", tab)},
         "2024-01-08 -299.00 京东商城/北京|消费 -\n2024-01-20 8000.00 |还款 -"},
        {"建设银行借记卡", Container::Xls,
         {{"中国建设银行个人活期账户交易明细"},
          split("序号,摘要,币别,钞汇,交易日期,交易金额,账户余额,交易地点/附言,对方账号与户名"),
          split("1,消费,人民币,钞,20240102,-58.00,942.00,财付通-美团外卖,财付通支付科技有限公司")},
         "2024-01-02 -58.00 财付通支付科技有限公司|消费 财付通-美团外卖 942.00"},
        {"建设银行信用卡", Container::Xlsx,
         {split("交易日,银行记账日,卡号后四位,交易描述,交易币/金额,结算币/金额"),
          split("2024-01-04,2024-01-05,4321,支付宝-饿了么,CNY/45.00,CNY/45.00")},
         "2024-01-04 -45.00 支付宝-饿了么|4321 -"},
        {"中国银行借记卡", Container::Utf8BomCsv,
         {split("记账日期,记账时间,币别,金额,余额,交易名称,渠道,网点名称,附言,对方账户名,对方卡号/账号,对方开户行"),
          split("2024/01/06,10:00:00,人民币,-120.00,880.00,网上快捷支付,网上银行,,支付宝,支付宝（中国）网络技术有限公司,,")},
         "2024-01-06 -120.00 支付宝（中国）网络技术有限公司|网上快捷支付 支付宝 880.00"},
        {"中国银行信用卡", Container::GbkCsv,
         {split("交易日期,银行记账日,卡号后四位,交易描述,存入,支出"), split("2024-01-07,2024-01-08,8888,财付通-滴滴出行,,23.40")},
         "2024-01-07 -23.40 财付通-滴滴出行|8888 -"},
        {"交通银行借记卡", Container::GbkCsv,
         {split("交易日期,摘要,收入金额,支出金额,余额,对方户名"), split("2024-01-09,网络支付,,66.00,934.00,支付宝-盒马")},
         "2024-01-09 -66.00 支付宝-盒马|网络支付 934.00"},
        {"交通银行信用卡", Container::Xlsx,
         {{"交通银行信用卡电子账单 2024/01"}, split("交易日期,记账日期,卡末四位,交易说明,交易金额,入账金额"),
          split("01/10,01/11,1111,美团支付-外卖,RMB 30.00,RMB 30.00")},
         "2024-01-10 -30.00 美团支付-外卖|1111 -"},
        {"农业银行借记卡", Container::Utf16Tabs,
         {split("交易日期\t交易时间\t交易金额\t本次余额\t对方户名\t对方账号\t交易行\t交易渠道\t交易用途\t摘要", tab),
          split("20240111\t081500\t+5000.00\t5500.00\t某公司\t\t\t\t工资\t代发", tab)},
         "2024-01-11 5000.00 某公司|工资 代发 5500.00"},
        {"农业银行信用卡", Container::GbkCsv,
         {split("交易日,入账日,卡号后四位,交易摘要,交易地点,入账金额/币种"), split("2024-01-12,2024-01-13,2222,支付宝-淘宝,,88.00/CNY")},
         "2024-01-12 -88.00 支付宝-淘宝|2222 -"},
    };
    // Indexed by Container, so the order must follow the enum. The four text kinds share .csv, the
    // tab-separated one included, so the extension does not tell them apart.
    const char *const names[] = {"a.csv", "a.csv", "a.csv", "a.csv", "a.xlsx", "a.xls"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        // Puts the layout's name in place of the "a", which gives each case its own file, such as
        // 招商银行储蓄卡.csv.
        const QString path = write(c.rows, QString::fromUtf8(names[int(c.kind)]).replace("a.", QString::fromUtf8(c.layout) + "."), c.kind);
        const BankStatement s = StatementReader::read(path, StatementLayout::builtIns());
        EXPECT_EQ(s.layout.name.toStdString(), c.layout);
        EXPECT_EQ(described(s).toStdString(), c.lines);
    }
}

TEST_F(StatementImportTest, ALineBetweenThatIsNoStatementLineIsRefusedAndADateWithoutYearNeedsATitle)
{
    QList<QStringList> broken = Cmb;
    // Goes in between the two good lines and so becomes row 6. A row that cannot be read is passed
    // over in the title or summary, but not here, where another statement line follows it.
    broken.insert(5, {"2024-13-40", "", "", "1.00", "", "", ""});
    // Gives back the message of a WorkbookError, or "not refused" when the reading succeeds, so a
    // missing refusal shows as a plain text difference.
    auto error = [&](const QList<QStringList> &rows) {
        try {
            StatementReader::read(write(rows), StatementLayout::builtIns());
        } catch (const WorkbookError &e) {
            return e.message.toStdString();
        }
        return std::string("not refused");
    };
    EXPECT_EQ(error(broken), "第 6 行 交易日期 “2024-13-40” 不是正确的日期：流水不完整或已损坏！");
    // No title row stands above the headings, so 01/05 has nowhere to take its year from.
    EXPECT_EQ(error({split("交易日,记账日,交易摘要,人民币金额,卡号末四位"), split("01/05,01/06,x,1.00,5678")}),
              "流水的日期没有年份，标题中也没有找到年份！");
    EXPECT_EQ(error({split("日子,钱,谁")}), "没有认出这份银行流水的格式，请选择或设置列的对应！");
}

// A bank without a built-in layout is mapped once; the map is saved in the book under its name,
// recognised by its headings from then on, and refused when it cannot read a statement.
TEST_F(StatementImportTest, AColumnMapIsSavedPerBookAndReadsItsBanksStatements)
{
    const QList<QStringList> rows = {{"某某农商银行 账户明细"}, split("日子,进账,出账,结余,对方,用途"),
                                     split("2024.02.01,100.00,,1100.00,张三,还钱"), split("2024.02.02,,20.00,1080.00,菜场,买菜")};
    const QString path = write(rows, "other.csv", Container::GbkCsv);
    StatementMaps maps(folder.dm());
    // Uses one column for money in and one for money out instead of a single amount, and its own
    // date format. The 20.00 under 出账 must come out as -20.00.
    const StatementLayout map{.name = QStringLiteral("农商行"), .encoding = QStringLiteral("GBK"), .date = QStringLiteral("日子"),
                              .dateFormat = QStringLiteral("yyyy.MM.dd"), .in = QStringLiteral("进账"), .out = QStringLiteral("出账"),
                              .party = QStringLiteral("对方"), .remark = QStringLiteral("用途"), .balance = QStringLiteral("结余")};
    // Each map breaks one rule: no name, the name of a built-in layout, no date column, and a
    // column for money in without one for money out or an amount. The field named in the error
    // must be the one at fault.
    const struct
    {
        StatementLayout map;
        const char *field;
    } refused[] = {
        {StatementLayout{.name = QString(), .date = QStringLiteral("日子"), .amount = QStringLiteral("x")}, "name"},
        {StatementLayout{.name = QStringLiteral("招商银行储蓄卡"), .date = QStringLiteral("日子"), .amount = QStringLiteral("x")}, "name"},
        {StatementLayout{.name = QStringLiteral("a"), .amount = QStringLiteral("x")}, "date"},
        {StatementLayout{.name = QStringLiteral("a"), .date = QStringLiteral("日子"), .in = QStringLiteral("进账")}, "amount"},
    };
    for (const auto &r : refused) {
        try {
            maps.save(r.map);
            ADD_FAILURE() << r.field;
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.field.toStdString(), r.field);
        }
    }
    // None of the four refused maps was stored.
    EXPECT_TRUE(maps.all().isEmpty());
    maps.save(map);
    maps.save(map); // saved again under its name: changed, not doubled
    // Asserted, because first() on an empty list would be undefined.
    ASSERT_EQ(maps.all().size(), 1);
    EXPECT_EQ(maps.all().first().dateFormat, QStringLiteral("yyyy.MM.dd"));
    const BankStatement s = StatementReader::read(path, maps.layouts());
    EXPECT_EQ(s.layout.name, QStringLiteral("农商行"));
    EXPECT_EQ(described(s).toStdString(), "2024-02-01 100.00 张三|还钱 1100.00\n2024-02-02 -20.00 菜场|买菜 1080.00");
    // Naming the layout outright must give the same lines as finding it by its headings.
    EXPECT_EQ(described(StatementReader::read(path, maps.layouts(), QStringLiteral("农商行"))), described(s));
    // Another book has its own maps.
    folder.addBook(QStringLiteral("别家"));
    folder.values().CurrentBook = QStringLiteral("别家");
    EXPECT_TRUE(StatementMaps(folder.dm()).all().isEmpty());
    // The file has not changed; the headings match no built-in layout and this book has no map for
    // them.
    EXPECT_THROW(StatementReader::read(path, StatementMaps(folder.dm()).layouts()), WorkbookError);
}

// A statement imported twice, or two that overlap, book each line once: the once-key holds the
// account, date, amount, counterparty, running balance and rank among identical lines.
TEST_F(StatementImportTest, EachLineOnceAcrossReimportsAndOverlapsAndIdenticalLinesStayTwo)
{
    const QStringList heading = split("交易日期,交易时间,收入,支出,余额,交易类型,交易备注");
    // a and b are equal down to the balance, so just their rank tells them apart. c is the line
    // that the second statement adds.
    const QStringList a = split("20240105,12:00:00,,10.00,990.00,消费,食堂"), b = split("20240105,12:00:00,,10.00,990.00,消费,食堂"),
                      c = split("20240106,12:00:00,,5.00,985.00,消费,食堂");
    // Two equal lines of one day (without a balance that tells them apart): two postings.
    const QString first = write({heading, a, b}, "first.csv");
    const QString overlap = write({heading, a, b, c}, "second.csv");
    const StatementImport::Result one = StatementImport(folder.dm()).run(preview(first));
    EXPECT_EQ(one.booked, 2);
    EXPECT_EQ(StatementImport(folder.dm()).run(preview(first)).booked, 0);
    const StatementImport::Preview p = preview(overlap);
    // Both equal lines are found again, each by its own rank, and just the new one is left to
    // book.
    EXPECT_EQ(statuses(p).toStdString(), "already -10.00 其他支出|already -10.00 其他支出|booked -5.00 其他支出");
    EXPECT_EQ(StatementImport(folder.dm()).run(p).booked, 1);
    // 10 + 10 + 5 = 25: the overlap has added the 5.00 alone.
    EXPECT_EQ(folder.db().scalarInt("SELECT sum(OMoney) FROM OutTable"), Money::fromYuan(25).units());
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
    // The key's parts are joined by the character 0x1F. Money stands in units of 1/10000 yuan:
    // -5.00 is -50000 and the balance 985.00 is 9850000. The final 1 is the rank. The account is
    // not among the parts.
    EXPECT_EQ(StatementImport::onceKey(p.lines[2].line).split(QChar(0x1F)), (QStringList{"2024-01-06", "-50000", "食堂", "9850000", "1"}));
    // The same lines on another account are that account's.
    EXPECT_EQ(preview(overlap, QStringLiteral("工资卡")).count(StatementEntry::Book), 3);
}

// The preview compares each running balance with the account's balance at the end of that day.
TEST_F(StatementImportTest, TheRunningBalanceIsComparedWithTheBooksBalanceAtTheEndOfThatDay)
{
    const QString path = write(Cmb);
    // Books an opening deposit of 10000.00 under the headings of Cmb, so that the account has the
    // balance from which Cmb's own balances run on.
    StatementImport(folder.dm()).run(preview(write({Cmb[3], split("20240101,08:00:00,10000.00,,10000.00,存入,开户")}, "open.csv")));
    const StatementImport::Preview p = preview(path);
    // Asserted, because the lines are taken by index below.
    ASSERT_EQ(p.lines.size(), 2);
    EXPECT_EQ(p.lines[0].bookBalance, Money::fromYuan(10000)); // the book before this statement's lines
    EXPECT_EQ(p.lines[0].line.balance, Money::parse(QStringLiteral("9974.50")));
    StatementImport(folder.dm()).run(p);
    // With both lines booked the book agrees with the statement: 10000.00 - 25.50 + 8000.00 =
    // 17974.50.
    EXPECT_EQ(preview(write(Cmb, "again.csv")).lines[1].bookBalance, Money::parse(QStringLiteral("17974.50")));
}

// One purchase paid through a wallet with a card is booked once, whichever source comes first;
// where several postings may be it, the preview asks and books nothing until told.
TEST_F(StatementImportTest, OneTradeOnceAcrossBillAndStatementInEitherOrderAndAnAmbiguousMatchIsAsked)
{
    const QString bill = oneTradeBill();
    // Hides the member of the same name, hence the this-> inside. It is called anew each time, so
    // each preview sees what has been booked since.
    auto billPreview = [&] { return this->billPreview(bill); };
    const QString statement = write(Cmb);

    for (bool billFirst : {true, false}) {
        SCOPED_TRACE(billFirst);
        clearBookings();
        if (billFirst) {
            EXPECT_EQ(BillImport(folder.dm()).run(billPreview()).booked, 1);
            const StatementImport::Preview p = preview(statement);
            // The bill's posting is already there, so the purchase is linked to it and the salary
            // line is the one left to book: linked 1, booked 1.
            EXPECT_EQ(p.lines[0].status, StatementEntry::Linked);
            const StatementImport::Result r = StatementImport(folder.dm()).run(p);
            EXPECT_EQ(r.linked, 1);
            EXPECT_EQ(r.booked, 1);
        } else {
            // With no bill yet, both statement lines are booked; the bill's trade then finds its
            // posting and is linked.
            EXPECT_EQ(StatementImport(folder.dm()).run(preview(statement)).booked, 2);
            const BillImport::Preview p = billPreview();
            EXPECT_EQ(p.lines[0].status, BillLine::Linked);
            EXPECT_EQ(BillImport(folder.dm()).run(p).linked, 1);
        }
        // The salary is income and goes to another table, so OutTable holds the one purchase
        // whichever source came first.
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 1);
        EXPECT_EQ(folder.db().scalarInt("SELECT sum(OMoney) FROM OutTable"), Money::parse(QStringLiteral("25.50"))->units());
        // Both sources again, in the other order: nothing more.
        EXPECT_EQ(StatementImport(folder.dm()).run(preview(statement)).booked, 0);
        EXPECT_EQ(BillImport(folder.dm()).run(billPreview()).booked, 0);
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 1);
        EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
    }

    // Two equal purchases in the bill within the window: the statement line asks which.
    clearBookings();
    // The same amount and payment method one day later, so both trades may be the statement's line
    // of 5 January.
    oneTradeBill({{"2024-01-06 09:00:00", "餐饮美食", "美团", "x", "早餐", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功", "T2", "M2", ""}});
    EXPECT_EQ(BillImport(folder.dm()).run(billPreview()).booked, 2);
    StatementImport::Preview asked = preview(statement);
    EXPECT_EQ(asked.lines[0].status, StatementEntry::Ask);
    EXPECT_EQ(asked.lines[0].candidates.size(), 2);
    EXPECT_FALSE(asked.lines[0].willBook()); // never guessed
    // The choice is an index into candidates, counted from 0, so 1 takes the second. The check on
    // UStatement below compares with candidates[1] for that reason.
    asked.lines[0].choice = 1;
    const StatementImport::Result r = StatementImport(folder.dm()).run(asked);
    EXPECT_EQ(r.linked, 1);
    // Linking adds no posting: the two from the bill are still the only expenses.
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 2);
    // The statement has one line of money out, so the sign is enough to pick the purchase and
    // leave out the salary.
    EXPECT_EQ(folder.db().scalarText("SELECT theT || theID FROM UStatement WHERE theMoney < 0"),
              asked.lines[0].candidates[1].table + QString::number(asked.lines[0].candidates[1].id));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

// A line linked to the other source's posting that the user books anew ("都不是，作为新记录导入") books
// a posting of its own, from either side, and is remembered by it.
TEST_F(StatementImportTest, ALinkedLineTheUserBooksAnewBooksItsOwnPosting)
{
    const QString bill = oneTradeBill();
    const QString statement = write(Cmb);
    for (bool billFirst : {true, false}) {
        SCOPED_TRACE(billFirst);
        clearBookings();
        if (billFirst) {
            BillImport(folder.dm()).run(billPreview(bill));
            StatementImport::Preview p = preview(statement);
            ASSERT_EQ(p.lines[0].status, StatementEntry::Linked);
            // -2 is the answer that none of the postings is this line, unlike 0 and above, which
            // pick a candidate. The run then books a line that the preview had marked as linked.
            p.lines[0].choice = -2;
            const StatementImport::Result r = StatementImport(folder.dm()).run(p);
            // The purchase booked anew and the salary; the bill in the other branch holds a single
            // trade and so books 1.
            EXPECT_EQ(r.booked, 2);
            EXPECT_EQ(r.linked, 0);
        } else {
            StatementImport(folder.dm()).run(preview(statement));
            BillImport::Preview p = billPreview(bill);
            ASSERT_EQ(p.lines[0].status, BillLine::Linked);
            p.lines[0].choice = -2;
            const BillImport::Result r = BillImport(folder.dm()).run(p);
            EXPECT_EQ(r.booked, 1);
            EXPECT_EQ(r.linked, 0);
        }
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM OutTable"), 2);
        // The bill's record still points to an expense that exists.
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UBill JOIN OutTable o ON o.ID = UBill.theID WHERE theT = 'OutTable'"), 1);
        // The two sources must not share a posting: the join finds none that both UBill and
        // UStatement point to.
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM UStatement s JOIN UBill b ON b.theT = s.theT AND b.theID = s.theID"), 0);
        EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
    }
}

// The category of a counterparty booked before is proposed, marked as a proposal; taught keywords win.
TEST_F(StatementImportTest, CategoriesLearnFromHistoryAndTaughtKeywordsWin)
{
    // History written straight into the table: three expenses whose remarks begin with 食堂, two
    // under 餐饮 and one under 零食. The more frequent category is expected although 零食 is the latest.
    // The account's balance is not moved by these rows.
    folder.db().run("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) VALUES "
                    "('家', '2023-12-01', '餐饮', 10, '招行卡', '爸爸', '食堂 午饭'), ('家', '2023-12-02', '餐饮', 10, '招行卡', '爸爸', '食堂 晚饭'), "
                    "('家', '2023-12-03', '零食', 10, '招行卡', '爸爸', '食堂 饮料')");
    const QString path = write({split("交易日期,交易时间,收入,支出,余额,交易类型,交易备注"), split("20240105,12:00:00,,10.00,990.00,,食堂")});
    const StatementImport::Preview learned = preview(path);
    EXPECT_EQ(learned.lines[0].category, QStringLiteral("餐饮"));
    EXPECT_TRUE(learned.lines[0].proposed);
    // The taught keyword names a category that the history does not have, so the result can come
    // from the rule alone, and it no longer counts as a proposal.
    BillSettings(folder.dm()).setRule({"食堂", false, "伙食"});
    const StatementImport::Preview taught = preview(path);
    EXPECT_EQ(taught.lines[0].category, QStringLiteral("伙食"));
    EXPECT_FALSE(taught.lines[0].proposed);
}

// A renamed account keeps the lines it took: the account stands beside the once-key, not in it.
TEST_F(StatementImportTest, ARenamedAccountKeepsItsLinesTaken)
{
    const QString path = write(Cmb);
    EXPECT_EQ(StatementImport(folder.dm()).run(preview(path)).booked, 2);
    const qint64 id = *folder.db().scalarInt("SELECT ID FROM SAccount WHERE AName = '招行卡'");
    // The third value is the new name; the ID stays the same.
    Accounts(folder.dm()).modify(id, {QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("工资卡"), QString(), QString()});
    // The lines are found under the new name. The old name now stands for an account that has
    // taken nothing, so both lines would be booked there again.
    EXPECT_EQ(preview(path, QStringLiteral("工资卡")).count(StatementEntry::AlreadyThere), 2);
    EXPECT_EQ(preview(path, QStringLiteral("招行卡")).count(StatementEntry::Book), 2);
}

namespace {

// A file as the previous release left it: made as the first release made it and brought up by the
// steps to version 5, so nothing of version 6 or later.
void makeVersion5(Database &db, const QString &path)
{
    test::createVersion1Database(path);
    db.open(path, test::dbPassword());
    // Stops at version 5 on purpose: the later steps must be run by the code under test when the
    // folder opens or restores the file. The caller's db stays open on it.
    Schema::upgrade(db, 5);
}

} // namespace

// Goes both ways an old file can arrive: lying at the folder's own database path when it is
// opened, or as a backup restored into a folder.
TEST(MoneyInTables, AVersion5BookGainsThemKeepingEveryRowAndA5BackupStillRestores)
{
    for (bool restored : {false, true}) {
        SCOPED_TRACE(restored);
        TestFolder folder(restored);
        const QString path = restored ? folder.path("old.hbq") : folder.folder().databasePath();
        // SQLite creates a missing file but not a missing directory, so Data has to be there
        // before the version 5 file is made.
        if (!restored)
            QDir().mkpath(folder.path("Data"));
        {
            // The inner scope closes this connection before the same file is opened or restored
            // below.
            Database v5;
            makeVersion5(v5, path);
            v5.run("INSERT INTO SBook (BName) VALUES ('家')");
            v5.run("INSERT INTO UBill (BName, theSource, theNo, theT, theID) VALUES ('家', '支付宝', 'T1', 'OutTable', 1)");
            EXPECT_EQ(Schema::shapeProblem(v5), QString()); // a backup of version 5 is a usable backup
        }
        if (restored)
            BackupRestore::restore(folder.db(), folder.folder(), path);
        Database &db = folder.db(); // opening upgrades
        EXPECT_EQ(db.userVersion(), Schema::Version);
        EXPECT_EQ(Schema::shapeProblem(db), QString());
        // The row written under version 5 has come through whole: T1, OutTable and 1 joined.
        EXPECT_EQ(db.scalarText("SELECT theNo || theT || theID FROM UBill"), QStringLiteral("T1OutTable1"));
        folder.values().CurrentBook = QStringLiteral("家");
        // Saving a map uses a table that version 5 did not have, so this shows that the upgraded
        // file works and not just that its shape is right.
        StatementMaps(folder.dm()).save({.name = QStringLiteral("农商行"), .date = QStringLiteral("日子"), .amount = QStringLiteral("钱")});
        EXPECT_EQ(StatementMaps(folder.dm()).all().size(), 1);
        db.run("INSERT INTO UStatement (BName, AName, theKey) VALUES ('家', '卡', 'k')");
        // The same book, account and key a second time: the table itself refuses it, so a line
        // cannot be remembered twice for one account.
        EXPECT_THROW(db.run("INSERT INTO UStatement (BName, AName, theKey) VALUES ('家', '卡', 'k')"), std::exception);
    }
}

// Cancelled from its progress, or refused at a line, a statement books nothing and says which line.
TEST_F(StatementImportTest, ACancelledOrRefusedStatementBooksNothing)
{
    StatementImport::Preview p = preview(write(Cmb));
    // Covers all the book's tables, so a trace left in any of them counts, not just a posting.
    const QString before = tableSnapshot(folder.db(), Schema::bookTables());
    // Progress answers false once one of the two lines is done, so the run stops with the first
    // line already worked through, and that line must be undone too.
    EXPECT_TRUE(StatementImport(folder.dm()).run(p, [](qint64 done, qint64) { return done < 1; }).cancelled);
    EXPECT_EQ(tableSnapshot(folder.db(), Schema::bookTables()), before);
    // The preview is used again, as the cancelled run booked nothing. The first line stays good
    // and the second loses its member, so the refusal comes after a line that could be booked.
    p.lines[1].member.clear();
    try {
        StatementImport(folder.dm()).run(p);
        ADD_FAILURE() << "not refused";
    } catch (const ValidationError &e) {
        // The line is named by its row in the file, not by its place in the preview: lines[1] is
        // row 6 of Cmb.
        EXPECT_EQ(e.message.toStdString(), "第 6 行：请选择 家庭成员！\n没有导入任何数据。");
    }
    EXPECT_EQ(tableSnapshot(folder.db(), Schema::bookTables()), before);
}
