#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/ImportOpArgs.h"
#include "import/logic/SheetImport.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "tests/support/BillFiles.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"

#include <QCborArray>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace orvalo;
using namespace orvalo::sync;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");

DeviceId deviceA()
{
    return *DeviceId::fromBytes(QByteArray("\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a", 8));
}

DeviceId deviceB()
{
    return *DeviceId::fromBytes(QByteArray(8, '\x0b'));
}

DeviceId deviceC()
{
    return *DeviceId::fromBytes(QByteArray(8, '\x0c'));
}

// The heading row of an import kind, its parts in order.
QStringList headingsOf(ImportKind::Id id)
{
    const ImportKind &kind = ImportKind::get(id);
    return {kind.headings.begin(), kind.headings.end()};
}

WorkbookSheet sheet(ImportKind::Id id, const QList<QStringList> &rows)
{
    WorkbookSheet s{headingsOf(id), {}};
    int number = 2;
    for (const QStringList &cells : rows)
        s.rows << SheetRow{number++, cells};
    return s;
}

// An Alipay trade row: time, category, counterparty, its account, description, direction, amount,
// method, status, trade number, seller's order, remark.
QStringList trade(const char *day, const char *party, const char *direction, const char *amount, const char *method,
                  const char *status, const char *no, const char *order = "", const char *category = "日用百货")
{
    return {QStringLiteral("2024-01-%1 10:00:00").arg(QLatin1String(day)), QString::fromUtf8(category), QString::fromUtf8(party),
            "/", "商品", QString::fromUtf8(direction), QLatin1String(amount), QString::fromUtf8(method),
            QString::fromUtf8(status), QLatin1String(no), QLatin1String(order), ""};
}

const QStringList T1 = trade("05", "美团", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功", "T1", "M1");
const QStringList T2 = trade("06", "超市", "支出", "35.00", "余额宝", "交易成功", "T2");
const QStringList T3 = trade("07", "李四", "收入", "100.00", "", "交易成功", "T3");
const QStringList T4 = trade("08", "书店", "支出", "40.00", "花呗", "交易成功", "T4");
// A trade and its refund, the refund listed first as a bill lists the newest first.
const QStringList Refund = trade("12", "某店", "收入", "12.00", "花呗", "退款成功", "T5_1", "M5", "退款");
const QStringList T5 = trade("09", "某店", "支出", "88.00", "花呗", "交易成功", "T5", "M5");

// A bank card's statement: the wallet's trade T1 (linked to the bill's posting when the bill came
// first) and a salary.
const QList<QStringList> Card = {
    {"# 招商银行交易记录"},
    {"交易日期", "交易时间", "收入", "支出", "余额", "交易类型", "交易备注"},
    {"20240105", "12:30:00", "", "25.50", "9974.50", "银联快捷支付", "支付宝-美团"},
    {"20240110", "09:00:00", "8000.00", "", "17974.50", "代发工资", "某公司"},
};

// One household device: its own program folder and copy of the book. The first makes the book and
// its genesis; the others join from its snapshot.
struct Device
{
    explicit Device(const DeviceId &id, Device *first = nullptr)
    {
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        folder.values().wallClock = [this] { return wall += 1000; };
        if (first) {
            const Gid book = SyncJournal::synced(first->db())->gid;
            SyncMerge::join(dm(), GenesisSnapshot::of(first->db(), book), book, id);
            return;
        }
        folder.addBook(Book);
        BillSettings(dm()).setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
        SyncJournal::enable(db(), Book, id, folder.values().wallClock, folder.values().TodayText);
    }

    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }
    std::vector<OpRecord> ops() { return SyncJournal::ops(db(), SyncJournal::state(db(), Book)->gid); }
    std::vector<OpRecord> opsAfterGenesis()
    {
        std::vector<OpRecord> all = ops();
        std::erase_if(all, [](const OpRecord &op) { return op.kind == QLatin1String("genesis"); });
        return all;
    }
    qint64 scalar(const char *sql) { return db().scalarInt(QString::fromUtf8(sql)).value_or(-1); }

    void importSheet(ImportKind::Id id, const QList<QStringList> &rows)
    {
        SheetImport(dm(), ImportKind::get(id)).run(sheet(id, rows));
    }
    BillImport::Result importBill(const QList<QStringList> &trades)
    {
        const QString path = folder.path(QStringLiteral("bill%1.csv").arg(++files));
        test::writeBill(path, test::BillFile::AlipayCurrent, trades);
        BillImport import(dm());
        return import.run(import.preview(BillReader::read(path), QStringLiteral("爸爸")));
    }
    StatementImport::Result importStatement(const QList<QStringList> &rows)
    {
        QStringList lines;
        for (const QStringList &r : rows)
            lines << test::csvLine(r);
        const QString path = folder.path(QStringLiteral("card%1.csv").arg(++files));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        out.close();
        StatementImport import(dm());
        return import.run(import.preview(StatementReader::read(path, StatementMaps(dm()).layouts()), QStringLiteral("招行卡"),
                                         QStringLiteral("爸爸")));
    }

    // How replay here takes an op another device sent.
    QString apply(const OpRecord &op)
    {
        Transaction tx(db());
        const QString state = SyncMerge::applyOne(dm(), op);
        tx.commit();
        return state;
    }
    SyncMerge::Result merge(Device &from) { return SyncMerge::merge(dm(), from.ops()); }
    std::optional<QString> differs(Device &other) { return BookDump::firstDifference(db(), Book, other.db(), Book); }

    TestFolder folder;
    qint64 wall = 1741392000000;
    int files = 0;
};

QStringList describe(const QCborArray &names)
{
    QStringList out;
    for (const QCborValue &n : names)
        out << QStringLiteral("%1:%2").arg(n.toArray().at(0).isNull() ? QStringLiteral("new") : QStringLiteral("gid"),
                                           n.toArray().at(1).toString());
    return out;
}

QList<QStringList> incomeRows(int n)
{
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows << QStringList{QStringLiteral("2024-02-%1").arg(1 + i % 28), i % 2 ? "奖金" : "工资", QString::number(100 + i) + ".25",
                            "工资卡", "妈妈", QStringLiteral("第%1行").arg(i)};
    return rows;
}

} // namespace

// Each run records one op carrying its rows as checked, names by GID (new ones by the GIDs the run
// gave them) and amounts in units; a run refused, cancelled or booking nothing records nothing.
TEST(SyncImportOps, EachImportRunRecordsOneOpOfItsRowsAndARefusedRunNone)
{
    Device a(deviceA());
    Postings(a.dm(), PostingKind::income()).save({"2024-01-01", "工资", "1", "工资卡", "爸爸", ""});
    const Gid salary = *SyncJournal::gidOf(a.db(), "InD", a.scalar("SELECT ID FROM InD WHERE IName = '工资'"));

    a.importSheet(ImportKind::Income, {{"2024-2-3", " 工资 ", "5000.5", "工资卡", "妈妈", "二月"},
                                       {"2024-02-04", "奖金", "", "工资卡", "妈妈", ""}});
    auto ops = a.opsAfterGenesis();
    ASSERT_EQ(ops.size(), 2u);
    const OpRecord &sheetOp = ops[1];
    EXPECT_EQ(sheetOp.kind, QStringLiteral("import.sheet"));
    EXPECT_EQ(sheetOp.args.value("kind").toString(), QStringLiteral("income"));
    const QCborArray names = sheetOp.args.value("names").toArray();
    EXPECT_EQ(describe(names), (QStringList{"gid:工资", "gid:工资卡", "gid:妈妈", "gid:奖金"}));
    EXPECT_EQ(names.at(0).toArray().at(0).toByteArray(), salary.toBytes());
    // 妈妈 and 奖金 were made by this run: named by the GIDs it gave them.
    EXPECT_EQ(names.at(2).toArray().at(0).toByteArray(),
              SyncJournal::gidOf(a.db(), "SFamily", a.scalar("SELECT ID FROM SFamily WHERE FName = '妈妈'"))->toBytes());
    EXPECT_EQ(Gid::fromBytes(names.at(3).toArray().at(0).toByteArray())->op(), sheetOp.id);
    EXPECT_EQ(sheetOp.args.value("rows").toArray(),
              (QCborArray{QCborArray{2, "2024-02-03", 0, 50005000, 1, 2, "二月"}, QCborArray{3, "2024-02-04", 3, 0, 1, 2, ""}}));
    EXPECT_EQ(a.scalar("SELECT count(*) FROM InTable WHERE GID IS NULL OR theVer IS NULL"), 0);
    EXPECT_EQ(a.scalar("SELECT count(*) FROM UList WHERE theSeq IS NULL"), 0);

    // A sheet read as it is booked records the same way.
    const QString xlsx = a.folder.path("expense.xlsx");
    test::writeXlsx(xlsx, test::sheetWithHeadings(headingsOf(ImportKind::Expense), {{"2024-03-01", "菜", 12.5, "现金", "爸爸", "市场"}}));
    EXPECT_EQ(SheetImport(a.dm(), ImportKind::get(ImportKind::Expense)).runFile(xlsx).count, 1);
    ops = a.opsAfterGenesis();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2].args.value("rows").toArray().at(0).toArray().at(3).toInteger(), 125000);

    // Refused by the sheet's check, by an engine (a transfer to its own account), by the size of one
    // op; cancelled; nothing left to book: no op, no seq used.
    EXPECT_THROW(a.importSheet(ImportKind::Income, {{"2024-02-30", "工资", "1", "工资卡", "妈妈", ""}}), ValidationError);
    EXPECT_THROW(a.importSheet(ImportKind::Transfer, {{"2024-02-01", "现金", "1", "工资卡", "妈妈", ""},
                                                      {"2024-02-01", "现金", "1", "现金", "妈妈", ""}}),
                 ValidationError);
    EXPECT_TRUE(SheetImport(a.dm(), ImportKind::get(ImportKind::Income))
                    .run(sheet(ImportKind::Income, incomeRows(3)), [](qint64 done, qint64) { return done < 2; })
                    .cancelled);
    // A transfer logs two rows: half as many fit in one op.
    const QList<QStringList> tooMany(ImportOpArgs::maxRows(2) + 1, {"2024-02-01", "现金", "1", "工资卡", "妈妈", ""});
    try {
        a.importSheet(ImportKind::Transfer, tooMany);
        ADD_FAILURE() << "an import too large for one op booked";
    } catch (const ValidationError &e) {
        EXPECT_TRUE(e.message.contains(QStringLiteral("262144"))) << e.message.toStdString();
    }
    a.importSheet(ImportKind::Income, {});
    EXPECT_EQ(a.opsAfterGenesis().size(), 3u);
    EXPECT_EQ(SyncJournal::state(a.db(), Book)->lastSeq, 4u);
    EXPECT_EQ(a.scalar("SELECT count(*) FROM InTable"), 3);

    // A bill: one op of the lines it books, each with its trade's key; the refund names its original's
    // place among them (listed after it) and both settle again at replay.
    const BillImport::Result billed = a.importBill({T1, T2, Refund, T5});
    EXPECT_EQ(billed.booked, 4);
    ops = a.opsAfterGenesis();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[3].kind, QStringLiteral("import.bill"));
    EXPECT_EQ(ops[3].args.value("source").toString(), QStringLiteral("支付宝"));
    const QCborArray lines = ops[3].args.value("lines").toArray();
    QStringList keys;
    for (const QCborValue &l : lines)
        keys << l.toMap().value("key").toString() + "/" + l.toMap().value("kind").toString() + "/"
                    + QString::number(l.toMap().value("amount").toInteger()) + "/"
                    + QString::number(l.toMap().value("originalLine").toInteger());
    EXPECT_EQ(keys, (QStringList{"T1/expense/255000/-1", "T2/expense/350000/-1", "T5_1/refund/-120000/3", "T5/expense/880000/-1"}));

    // A statement: its wallet line linked to the bill's posting, carried by that posting's GID.
    const StatementImport::Result taken = a.importStatement(Card);
    EXPECT_EQ(taken.linked, 1);
    EXPECT_EQ(taken.booked, 1);
    ops = a.opsAfterGenesis();
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[4].kind, QStringLiteral("import.statement"));
    const QCborArray statementLines = ops[4].args.value("lines").toArray();
    ASSERT_EQ(statementLines.size(), 2);
    const qint64 t1 = a.scalar("SELECT theID FROM UBill WHERE theNo = 'T1'");
    EXPECT_EQ(statementLines.at(0).toMap().value("link").toArray(),
              (QCborArray{"OutTable", SyncJournal::gidOf(a.db(), "OutTable", t1)->toBytes()}));
    EXPECT_TRUE(statementLines.at(1).toMap().value("link").isUndefined());
    // Taken again: every line is there already; nothing booked, nothing recorded.
    const StatementImport::Result again = a.importStatement(Card);
    EXPECT_EQ(again.booked + again.linked, 0);
    EXPECT_EQ(a.importBill({T1, T2}).booked, 0);
    EXPECT_EQ(a.opsAfterGenesis().size(), 5u);
}

// A table of imports of every kind recorded on one device and merged into another after each: the
// same rows under the same GIDs, the same balances, log, totals and aggregates, and each book is what
// a rebuild from its genesis and ops makes.
TEST(SyncImportOps, ReplayingTheImportsOfEveryKindReproducesTheBook)
{
    const QList<std::pair<const char *, std::function<void(Device &)>>> runs = {
        {"income", [](Device &d) { d.importSheet(ImportKind::Income, incomeRows(40)); }},
        {"expense", [](Device &d) { d.importSheet(ImportKind::Expense, {{"2024-03-01", "菜", "12.5", "现金", "爸爸", "市场"}}); }},
        {"transfer", [](Device &d) { d.importSheet(ImportKind::Transfer, {{"2024-03-02", "工资卡", "300", "现金", "爸爸", "取现"}}); }},
        {"debt", [](Device &d) { d.importSheet(ImportKind::Debt, {{"2024-03-03", "张三", "1000", "现金", "爸爸", "借"}}); }},
        {"credit", [](Device &d) { d.importSheet(ImportKind::Credit, {{"2024-03-04", "李四", "200", "现金", "妈妈", ""}}); }},
        {"investment", [](Device &d) { d.importSheet(ImportKind::Investment, {{"2024-03-05", "基金", "500", "工资卡", "妈妈", ""}}); }},
        {"bill", [](Device &d) { d.importBill({T1, T2, T3, Refund, T5}); }},
        {"statement", [](Device &d) { d.importStatement(Card); }},
        {"the same bill again, with one more trade", [](Device &d) { d.importBill({T4, T1, T2}); }},
    };
    Device a(deviceA());
    Device b(deviceB(), &a);
    for (const auto &[what, run] : runs) {
        SCOPED_TRACE(what);
        const size_t before = a.opsAfterGenesis().size();
        run(a);
        ASSERT_EQ(a.opsAfterGenesis().size(), before + 1);
        b.merge(a);
        EXPECT_EQ(b.differs(a), std::nullopt);
    }
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(ReplayCheck::run(d->db(), Book), std::nullopt);
        EXPECT_TRUE(LedgerCheck::run(d->db(), Book).ok());
        EXPECT_EQ(d->scalar("SELECT count(*) FROM SyncOp WHERE theState <> 'applied'"), 0);
    }
    EXPECT_EQ(b.scalar("SELECT count(*) FROM UBill"), 6);
    EXPECT_GT(b.scalar("SELECT count(*) FROM UStatement WHERE theT = 'OutTable'"), 0);
}

// One trade booked on two devices books once: the same bill op replayed twice against one book
// books nothing the second time, and two devices' overlapping bills book each trade once, the later
// op only what the earlier left.
TEST(SyncImportOps, ATradeBookedOnTwoDevicesBooksOnceAtReplay)
{
    Device a(deviceA());
    Device b(deviceB(), &a);
    Device c(deviceC(), &a);
    // Offline, each books its own bill and the card's statement.
    EXPECT_EQ(a.importBill({T1, T2, T3}).booked, 3);
    EXPECT_EQ(b.importBill({T2, T3, T4}).booked, 3);
    EXPECT_EQ(a.importStatement(Card).linked, 1);
    const OpRecord billA = a.opsAfterGenesis().at(0);
    const OpRecord billB = b.opsAfterGenesis().at(0);

    EXPECT_EQ(c.apply(billA), QStringLiteral("applied"));
    // The same run once more, as if a second device had recorded it: applied, nothing doubled.
    OpRecord again = billA;
    again.id.device = deviceC();
    again.id.seq = 1;
    EXPECT_EQ(c.apply(again), QStringLiteral("applied"));
    EXPECT_EQ(c.scalar("SELECT count(*) FROM UBill"), 3);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM OutTable") + c.scalar("SELECT count(*) FROM InTable"), 3);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM SyncIdMap WHERE theTable = 'UBill'"), 3);

    // Both devices exchange, each way, twice: one book, each trade and line once.
    // One of them learns of an op sorting before its own and takes its own back to replay it after.
    bool rewound = false;
    for (int round = 0; round < 2; ++round) {
        const SyncMerge::Result intoB = b.merge(a), intoA = a.merge(b);
        rewound = rewound || intoB.rewound > 0 || intoA.rewound > 0 || intoB.rebuilt || intoA.rebuilt;
    }
    EXPECT_TRUE(rewound);
    EXPECT_EQ(a.differs(b), std::nullopt);
    // Rebuilt from genesis, a's rows are replayed under the IDs they had: the same book.
    {
        Transaction tx(a.db());
        SyncMerge::rebuild(a.dm(), a.ops());
        tx.commit();
    }
    EXPECT_EQ(a.differs(b), std::nullopt);
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->scalar("SELECT count(*) FROM UBill"), 4);
        EXPECT_EQ(d->scalar("SELECT count(DISTINCT theNo) FROM UBill"), 4);
        EXPECT_EQ(d->scalar("SELECT count(*) FROM UStatement"), 2);
        // T1..T4 and the salary.
        EXPECT_EQ(d->scalar("SELECT count(*) FROM OutTable") + d->scalar("SELECT count(*) FROM InTable"), 5);
        EXPECT_EQ(d->scalar("SELECT count(*) FROM SyncOp WHERE theState <> 'applied'"), 0);
        EXPECT_EQ(ReplayCheck::run(d->db(), Book), std::nullopt);
        EXPECT_TRUE(LedgerCheck::run(d->db(), Book).ok());
    }
    // The op that sorts later books only what the earlier left: T4, the first posting it makes.
    const OpRecord &later = CanonicalOrder{}(billA, billB) ? billB : billA;
    const char *onlyIts = &later == &billB ? "T4" : "T1";
    const qint64 id = a.db().scalarInt(QStringLiteral("SELECT theID FROM UBill WHERE theNo = ?"), QString::fromLatin1(onlyIts)).value();
    EXPECT_EQ(SyncJournal::gidOf(a.db(), QStringLiteral("OutTable"), id)->op(), later.id);
}

// An op whose linked posting is not in the book, or that is malformed, is refused whole: kept as
// refused, nothing of it booked.
TEST(SyncImportOps, AnOpThatCannotBeBookedAsRecordedIsRefusedWhole)
{
    Device a(deviceA());
    Device b(deviceB(), &a);
    a.importBill({T1});
    a.importStatement(Card);
    const auto ops = a.opsAfterGenesis();
    EXPECT_EQ(b.apply(ops.at(1)), QStringLiteral("refused")); // the bill's posting never arrived
    EXPECT_EQ(b.scalar("SELECT count(*) FROM InTable"), 0);

    OpRecord broken = ops.at(0);
    QCborArray lines = broken.args.value("lines").toArray();
    QCborMap line = lines.at(0).toMap();
    line.insert(QStringLiteral("account"), 7);
    lines[0] = line;
    broken.args.insert(QStringLiteral("lines"), lines);
    EXPECT_EQ(b.apply(broken), QStringLiteral("refused"));
    EXPECT_EQ(b.scalar("SELECT count(*) FROM OutTable"), 0);
    EXPECT_EQ(b.scalar("SELECT count(*) FROM SyncOp WHERE theState = 'refused'"), 2);
}

// One trade brought by two sources on two devices offline, a wallet's bill on one and the card's
// statement on the other, is booked once whichever sorts first: the later, booked anew at its origin
// for want of the other's posting, is linked to it at replay.
TEST(SyncImportOps, ATradeOfTwoSourcesOnTwoDevicesBooksOnce)
{
    for (const bool statementFirst : {true, false}) {
        SCOPED_TRACE(statementFirst);
        Device a(deviceA());
        Device b(deviceB(), &a);
        b.wall += statementFirst ? -86400000 : 86400000;
        EXPECT_EQ(a.importBill({T1}).booked, 1);
        EXPECT_EQ(b.importStatement(Card).booked, 2);
        b.merge(a);
        a.merge(b);
        // The statement's op sorts before the bill's, or after it.
        EXPECT_EQ(a.ops().back().kind, QLatin1String(statementFirst ? "import.bill" : "import.statement"));
        EXPECT_EQ(a.differs(b), std::nullopt);
        for (Device *d : {&a, &b}) {
            EXPECT_EQ(d->scalar("SELECT count(*) FROM OutTable"), 1); // T1 once, the salary beside it
            EXPECT_EQ(d->scalar("SELECT count(*) FROM InTable"), 1);
            EXPECT_EQ(d->scalar("SELECT count(*) FROM UBill b JOIN UStatement s ON s.theT = b.theT AND s.theID = b.theID"), 1);
            EXPECT_EQ(ReplayCheck::run(d->db(), Book), std::nullopt);
            EXPECT_TRUE(LedgerCheck::run(d->db(), Book).ok());
        }
    }
}
