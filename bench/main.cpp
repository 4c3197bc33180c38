// Builds a book with a million income and expense postings and their log rows, then times the
// operations a household waits for: saving one posting, opening the income list, the dashboard.
#include "BuildSettings.h"
#include "core/Dashboard.h"
#include "core/Gb18030.h"
#include "core/LedgerCheck.h"
#include "core/PagedQuery.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "bench/SyncBench.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "entries/TfrmInTable.h"
#include "entries/logic/Postings.h"
#include "reports/paint/ReportPainter.h"
#include "reports/TfrmP_In.h"
#include "reports/TfrmPage3.h"
#include "reports/logic/ListRequest.h"
#include "reports/logic/Statistics.h"
#include "reports/logic/WorkbookWriter.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/SheetImport.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/WorkbookReader.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"
#include "tests/support/HostileFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

using namespace orvalo;

namespace {

struct Figures
{
    double median, worst;
};

Figures measure(int runs, const std::function<void()> &operation)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        operation();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void report(const char *what, const Figures &f)
{
    std::printf("%-44s median %8.2f ms   worst %8.2f ms\n", what, f.median, f.worst);
    std::fflush(stdout);
}

// A memory figure of this process in MB, as the kernel counts it: "VmHWM" the peak resident
// memory since the last reset, "VmRSS" what is resident now.
double statusMegabytes(const char *field = "VmHWM:")
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

double peakMegabytes()
{
    return statusMegabytes();
}

void resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs a long job once and prints its time and the memory it took at its peak.
void reportLong(const char *what, const std::function<QString()> &job)
{
    resetPeak();
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    const QString detail = job();
    std::printf("%-44s %8.2f s   peak %6.1f MB (%.1f MB before)   %s\n", what, double(timer.elapsed()) / 1000,
                peakMegabytes(), before, qPrintable(detail));
    std::fflush(stdout);
}

// Postings and log rows written straight into the tables, as years of use would leave them: 137 a
// day (twenty years at a million), 50 categories a side, 10 accounts, 5 members. The running totals
// and aggregates are kept by their triggers as the rows go in.
const QStringList &benchAccounts()
{
    static const QStringList names = {"现金", "工资卡", "信用卡", "支付宝", "微信", "存折", "公积金", "股票账户", "基金", "零钱"};
    return names;
}

QString benchCategory(bool income, int i)
{
    return (income ? QStringLiteral("收入类%1") : QStringLiteral("支出类%1")).arg(i % 50);
}

void fill(TfrmDM &dm, int postings)
{
    Database &db = dm.db();
    Transaction tx(db);
    const QStringList &accounts = benchAccounts();
    const QStringList members = {"爸爸", "妈妈", "儿子", "女儿", "奶奶"};
    for (const QString &a : accounts)
        db.run("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) VALUES (?, '家', '启用', 0, '现金')", a);
    for (const QString &m : members)
        db.run("INSERT INTO SFamily (FName, BName) VALUES (?, '家')", m);
    Statement in = db.prepare("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) VALUES ('家', ?, ?, ?, ?, ?, '')");
    Statement out = db.prepare("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) VALUES ('家', ?, ?, ?, ?, ?, '')");
    Statement log = db.prepare("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE) "
                               "VALUES (?, ?, '', ?, ?, ?, 0, ?, '家', ?, ?, '新增')");
    const QDate first(2006, 1, 1);
    for (int i = 0; i < postings; ++i) {
        const bool income = i % 2 == 0;
        const QString date = first.addDays(i / 137).toString("yyyy-MM-dd");
        // Spread by multipliers prime to the counts, so every category meets every account and member.
        const QString account = accounts[(i * 7) % accounts.size()];
        const QString member = members[(i * 3 / 2) % members.size()];
        const QString category = benchCategory(income, (i / 2) * 17);
        const Money amount = Money::fromUnits(10000 + (i * 7919) % 5000000);
        Statement &st = income ? in : out;
        st.bindAll(date, category, amount, account, member);
        st.run();
        st.reset();
        log.bindAll(date, category, income ? amount : Money(), income ? Money() : amount, account, member,
                    income ? QStringLiteral("InTable") : QStringLiteral("OutTable"), db.lastInsertId());
        log.run();
        log.reset();
    }
    tx.commit();
}

// The same postings as a plain-text journal for hledger: one transaction each.
void writeJournal(Database &db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    for (const auto &[table, date, name, money, sign] :
         {std::tuple{"InTable", "IDate", "IName", "IMoney", "income"}, std::tuple{"OutTable", "ODate", "OName", "OMoney", "expenses"}}) {
        Statement st = db.prepare(QStringLiteral("SELECT %1, %2, %3, AName FROM %4 WHERE BName = '家' ORDER BY %1")
                                      .arg(QLatin1String(date), QLatin1String(name), QLatin1String(money), QLatin1String(table)));
        const bool income = QLatin1String(sign) == QLatin1String("income");
        while (st.next())
            out << st.text(0) << " " << st.text(1) << "\n    " << sign << ":" << st.text(1) << "  "
                << (income ? "-" : "") << st.money(2).toPlain() << "\n    assets:" << st.text(3) << "\n\n";
    }
}

// The reports of the statistics, period, cross-tab and analysis windows over the whole book, and the
// conditions they read from the entry tables; then the plain grouping they replace, and hledger when present.
void benchReports(TfrmDM &dm, const QString &folder, int postings)
{
    Statistics stats(dm);
    const int runs = 15;
    char label[96];
    double monthlyAll = 0;
    std::printf("\nreports (whole book unless said)\n");
    for (const QString &item : Statistics::groupItems()) {
        std::snprintf(label, sizeof label, "statistics by %s", qPrintable(item));
        report(label, measure(runs, [&] {
                   stats.groups(EntrySide::Income, item, QStringLiteral("金额降序"), {});
                   stats.totals(EntrySide::Income, {});
               }));
    }
    const QDate last = QDate(2006, 1, 1).addDays((postings - 1) / 137);
    report("monthly report, last 12 months", measure(runs, [&] { stats.periods(false, last.addMonths(-11), last, {}); }));
    const Figures all = measure(runs, [&] { stats.periods(false, QDate(2006, 1, 1), last, {}); });
    monthlyAll = all.median;
    report("monthly report, all 20 years", all);
    report("yearly report, all 20 years", measure(runs, [&] { stats.periods(true, QDate(2006, 1, 1), last, {}); }));
    for (const EntrySide side : {EntrySide::Income, EntrySide::Expense})
        for (const char *by : {"category", "account", "member"}) {
            std::snprintf(label, sizeof label, "cross-tab %s by %s", side == EntrySide::Income ? "income" : "expense", by);
            report(label, measure(runs, [&] { stats.crossTab(side, QLatin1String(by)); }));
        }
    for (const QString &item : Statistics::analysisItems(EntrySide::Expense)) {
        std::snprintf(label, sizeof label, "analysis by %s", qPrintable(item));
        report(label, measure(runs, [&] { stats.analysis(EntrySide::Expense, item, {}); }));
    }

    std::printf("\nconditions read partly or wholly from the entry tables\n");
    ReportFilter days;
    days.from = QStringLiteral("2009-03-15");
    days.to = QStringLiteral("2021-08-20");
    report("statistics by category, 2009-03-15..2021-08-20", measure(runs, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("收支类别"), QStringLiteral("金额降序"), days);
           }));
    ReportFilter dayAccount = days;
    dayAccount.account = benchAccounts().at(1);
    report("  the same, one account", measure(runs, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("收支类别"), QStringLiteral("金额降序"), dayAccount);
           }));
    ReportFilter member;
    member.member = QStringLiteral("妈妈");
    report("  by 家庭成员, the same days and account", measure(runs, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("家庭成员"), QStringLiteral("金额降序"), dayAccount);
           }));
    report("monthly report, one account and member", measure(runs, [&] {
               ReportFilter f = member;
               f.account = benchAccounts().at(2);
               stats.periods(false, QDate(2006, 1, 1), last, f);
           }));
    report("fallback: by day for one member", measure(5, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("日期"), QStringLiteral("金额降序"), member);
           }));
    ReportFilter category;
    category.category = benchCategory(true, 3);
    report("fallback: by day for one category", measure(5, [&] {
               stats.analysis(EntrySide::Income, QStringLiteral("日收入"), category);
           }));
    report("fallback: by day, the days and account above", measure(5, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("日期"), QStringLiteral("金额降序"), dayAccount);
           }));
    ReportFilter inMonth;
    inMonth.from = last.addDays(1 - last.day()).toString(Qt::ISODate);
    inMonth.to = last.toString(Qt::ISODate);
    inMonth.account = benchAccounts().at(3);
    report("fallback: within one month, one account", measure(runs, [&] {
               stats.groups(EntrySide::Income, QStringLiteral("收支类别"), QStringLiteral("金额降序"), inMonth);
           }));
    report("plain GROUP BY category (what they replace)", measure(5, [&] {
               Statement st = dm.db().prepare("SELECT IName, count(*), sum(IMoney) FROM InTable WHERE BName = ? GROUP BY IName");
               st.bind(1, dm.book());
               while (st.next()) {
               }
           }));
    report("plain GROUP BY month (what they replace)", measure(5, [&] {
               Statement st = dm.db().prepare("SELECT substr(IDate, 1, 7), count(*), sum(IMoney) FROM InTable WHERE BName = ? GROUP BY 1");
               st.bind(1, dm.book());
               while (st.next()) {
               }
           }));

    const QString hledger = QStandardPaths::findExecutable(QStringLiteral("hledger"));
    if (hledger.isEmpty()) {
        std::printf("hledger is not installed: its comparison is skipped\n");
        return;
    }
    const QString journal = QDir(folder).filePath("book.journal");
    writeJournal(dm.db(), journal);
    const Figures h = measure(3, [&] {
        QProcess p;
        p.start(hledger, {"-f", journal, "balance", "--monthly"});
        p.waitForFinished(-1);
        p.readAllStandardOutput();
    });
    report("hledger balance --monthly, same postings", h);
    std::printf("hledger / monthly report over 20 years: %.0f times\n", h.median / std::max(monthlyAll, 1e-3));
}

// Row r of the bench's income sheet: date, category, amount, account, member, remark.
struct IncomeSheetRow
{
    QDate date;
    const char *category;
    double amount;
    const char *account, *member;
    QString remark;
};

// A remark of the given length after the row's own words, of ideographs that do not repeat in any
// pattern a zip would find (so a sheet of few rows can be large).
QString longRemark(int r, int chars)
{
    QString text = QStringLiteral("第%1行").arg(r);
    quint32 x = quint32(r) * 2654435761u + 1;
    for (int i = 0; i < chars; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        text += QChar(char16_t(0x4E00 + x % 6000));
    }
    return text;
}

IncomeSheetRow incomeSheetRow(int r, int remarkChars = 0)
{
    static const char *categories[] = {"工资", "奖金", "利息", "兼职"};
    static const char *accounts[] = {"现金", "工资卡", "支付宝", "新账户"};
    return {QDate(2020, 1, 1).addDays(r / 50), categories[r % 4], 10 + (r % 1000) * 0.25, accounts[r % 4],
            r % 3 ? "爸爸" : "妈妈", longRemark(r, remarkChars)};
}

// An income sheet of many rows, written as a spreadsheet program would (shared strings, date cells).
void writeIncomeSheet(const QString &path, int rows, int remarkChars)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *headings[] = {"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const IncomeSheetRow row = incomeSheetRow(r, remarkChars);
        lxw_datetime dt{row.date.year(), row.date.month(), row.date.day(), 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 0, &dt, date);
        worksheet_write_string(sheet, lxw_row_t(r), 1, row.category, nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 2, row.amount, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 3, row.account, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 4, row.member, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 5, row.remark.toUtf8().constData(), nullptr);
    }
    workbook_close(book);
}

// The floor an import is held to: the sheet's rows and their log rows written by plain SQL in one
// transaction into a copy of the book whose triggers are set aside (rows, log rows, indexes, nothing
// derived). Returns seconds.
double plainInsert(const QString &bookPath, const QString &copyPath, int rows, int remarkChars)
{
    QFile::remove(copyPath);
    QFile::copy(bookPath, copyPath);
    Database db;
    db.open(copyPath, QString::fromUtf8(build::DatabasePassword));
    QStringList triggers;
    for (Statement st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger'"); st.next();)
        triggers << st.text(0);
    for (const QString &t : triggers)
        db.exec(QStringLiteral("DROP TRIGGER %1").arg(t));
    QElapsedTimer timer;
    timer.start();
    {
        Transaction tx(db);
        Statement in = db.prepare("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) VALUES ('家', ?, ?, ?, ?, ?, ?)");
        Statement log = db.prepare("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE) "
                                   "VALUES (?, ?, ?, ?, 0, ?, ?, ?, '家', 'InTable', ?, '导入')");
        for (int r = 1; r <= rows; ++r) {
            const IncomeSheetRow row = incomeSheetRow(r, remarkChars);
            const QString date = row.date.toString(Qt::ISODate);
            const Money amount = *Money::parse(QString::number(row.amount));
            in.bindAll(date, QString::fromUtf8(row.category), amount, QString::fromUtf8(row.account),
                       QString::fromUtf8(row.member), row.remark);
            in.run();
            in.reset();
            log.bindAll(date, QString::fromUtf8(row.category), row.remark, amount, QString::fromUtf8(row.account),
                        Money::fromUnits(qint64(r) * 10000), QString::fromUtf8(row.member), db.lastInsertId());
            log.run();
            log.reset();
        }
        tx.commit();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    db.close();
    QFile::remove(copyPath);
    return seconds;
}

// Imports the bench's income sheet of the given rows into the open book, booked as it is read (the
// command line's import), and beside it the floor on a copy of the same book; prints both and their
// ratio. Then the same sheet read whole and booked, as the window books what it shows, rolled back.
void benchImport(TfrmDM &dm, const QString &dir, int rows, const char *what, int remarkChars = 0)
{
    const QString sheetPath = QDir(dir).filePath("income.xlsx");
    writeIncomeSheet(sheetPath, rows, remarkChars);
    const double floor = plainInsert(dm.db().path(), QDir(dir).filePath("floor.hbq"), rows, remarkChars);
    resetPeak();
    const double before = statusMegabytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    SheetImport::Result result;
    try {
        result = SheetImport(dm, ImportKind::get(ImportKind::Income)).runFile(sheetPath);
    } catch (const WorkbookError &e) { // a sheet past the reader's bounds: refused, within them
        std::printf("import of %d rows from an .xlsx (%lld bytes) refused after %.2f s: %s; peak memory %.0f MiB above the %.0f MiB before\n",
                    rows, static_cast<long long>(QFileInfo(sheetPath).size()), double(timer.nsecsElapsed()) / 1e9,
                    qPrintable(e.message), peakMegabytes() - before, before);
        std::fflush(stdout);
        return;
    }
    const double total = double(timer.nsecsElapsed()) / 1e9;
    std::printf("import %d income rows from an .xlsx (%lld bytes) into %s, booked as read: %.2f s; "
                "peak memory %.0f MiB above the %.0f MiB before\n",
                result.count, static_cast<long long>(QFileInfo(sheetPath).size()), what, total, peakMegabytes() - before, before);
    std::printf("  plain SQL insert of the same rows and log rows, triggers set aside: %.2f s; import / insert = %.2f\n",
                floor, total / std::max(floor, 1e-3));
    std::fflush(stdout);
    {
        Transaction tx(dm.db()); // the import joins it; left without a commit: rolled back
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        timer.restart();
        try {
            const WorkbookSheet sheet = WorkbookReader::readSheet1(sheetPath);
            const double read = double(timer.nsecsElapsed()) / 1e9;
            SheetImport(dm, ImportKind::get(ImportKind::Income)).run(sheet);
            std::printf("  the same read whole, then booked (the window): read %.2f s, in all %.2f s, peak %.0f MiB above\n", read,
                        double(timer.nsecsElapsed()) / 1e9, peakMegabytes() - start);
        } catch (const WorkbookError &e) {
            std::printf("  the same read whole (the window): refused after %.2f s: %s; peak %.0f MiB above\n",
                        double(timer.nsecsElapsed()) / 1e9, qPrintable(e.message), peakMegabytes() - start);
        }
    }
    std::fflush(stdout);
}

// A year of Alipay trades as the service writes them: GB18030, description lines, quoted fields,
// padded trade numbers; one trade in ten closed, one in twenty not counted.
void writeAlipayBill(const QString &path, int trades)
{
    QStringList lines = {"------------------------------------------------------------------------------------",
                         "导出信息：", "共%1笔记录",
                         "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------",
                         "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,"};
    const char *parties[] = {"美团", "饿了么", "超市", "滴滴出行", "中国移动", "京东", "公司", "朋友"};
    const char *methods[] = {"招商银行储蓄卡(1234)", "余额宝", "花呗", "账户余额"};
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < trades; ++i) {
        const bool income = i % 13 == 0;
        const QString direction = i % 20 == 7 ? "不计收支" : income ? "收入" : "支出";
        lines << QStringLiteral("%1,日常,%2,/,\"商品%3,规格\",%4,%5,%6,%7,2025%8\t,,,")
                     .arg(first.addSecs(qint64(i) * 6300).toString("yyyy-MM-dd HH:mm:ss"), parties[i % 8])
                     .arg(i)
                     .arg(direction)
                     .arg(QString::number(1 + (i * 37) % 50000 / 100.0, 'f', 2), methods[i % 4],
                          i % 10 == 3 ? "交易关闭" : "交易成功")
                     .arg(i, 12, 10, QLatin1Char('0'));
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(gb18030::encode(lines.join("\r\n").arg(trades) + "\r\n").value());
}

// Reads a bill of the given trades, previews it and books it; prints the times.
void benchBill(TfrmDM &dm, const QString &dir, int trades)
{
    const QString path = QDir(dir).filePath("alipay.csv");
    writeAlipayBill(path, trades);
    BillSettings settings(dm);
    settings.setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
    settings.setRule({"美团", false, "外出就餐"});
    QElapsedTimer timer;
    timer.start();
    const Bill bill = BillReader::read(path);
    const double read = double(timer.nsecsElapsed()) / 1e6;
    BillImport import(dm);
    const BillImport::Preview preview = import.preview(bill, QStringLiteral("爸爸"));
    const double previewed = double(timer.nsecsElapsed()) / 1e6;
    const BillImport::Result result = import.run(preview);
    const double total = double(timer.nsecsElapsed()) / 1e6;
    std::printf("bill of %d trades (%lld bytes): read %.0f ms, previewed %.0f ms, %d booked in %.0f ms in all\n",
                int(bill.trades.size()), static_cast<long long>(QFileInfo(path).size()), read, previewed, result.booked,
                total);
    std::fflush(stdout);
}

// A year of money arriving from two sources: the 5,000-trade Alipay bill above, a quarter of it paid
// with the card, and the card's 2,000-line statement holding those card trades (as "支付宝-…")
// and other lines. The bill is booked first; the statement's wallet lines are then linked to it.
void benchMoneyIn(TfrmDM &dm, const QString &dir)
{
    const int trades = 5000;
    const QString billPath = QDir(dir).filePath("moneyin-alipay.csv");
    writeAlipayBill(billPath, trades);
    const char *parties[] = {"美团", "饿了么", "超市", "滴滴出行", "中国移动", "京东", "公司", "朋友"};
    QStringList lines{"# 招商银行交易记录", "交易日期,交易时间,收入,支出,余额,交易类型,交易备注"};
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0));
    Money balance = Money::fromYuan(100000);
    int linkable = 0;
    for (int i = 0, other = 0; lines.size() < 2002; ++i) {
        const bool card = i < trades && i % 4 == 0 && i % 10 != 3 && i % 20 != 7;
        const QDateTime at = first.addSecs(qint64(i) * 6300);
        const Money amount = *Money::parse(QString::number(1 + (i * 37) % 50000 / 100.0, 'f', 2));
        const bool in = card ? i % 13 == 0 : other % 3 == 0;
        QString party = card ? QStringLiteral("支付宝-%1").arg(QLatin1String(parties[i % 8])) : QStringLiteral("转账 某人%1").arg(other);
        if (!card && i % 4 != 1)
            continue;
        if (!card)
            ++other;
        else
            ++linkable;
        balance = in ? balance + amount : balance - amount;
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                     .arg(at.toString("yyyyMMdd"), at.toString("HH:mm:ss"), in ? amount.toPlain() : QString(),
                          in ? QString() : amount.toPlain(), balance.toPlain(), card ? QStringLiteral("快捷支付") : QStringLiteral("转账"),
                          party);
    }
    const QString statementPath = QDir(dir).filePath("moneyin-cmb.csv");
    {
        QFile file(statementPath);
        file.open(QIODevice::WriteOnly);
        file.write(gb18030::encode(lines.join("\r\n") + "\r\n").value());
    }
    BillSettings(dm).setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
    // Reading and previewing are this import's own; booking goes through the import booking path.
    QElapsedTimer timer;
    timer.start();
    const Bill bill = BillReader::read(billPath);
    const double billRead = double(timer.nsecsElapsed()) / 1e6;
    BillImport bills(dm);
    const BillImport::Preview billPreview = bills.preview(bill, QStringLiteral("爸爸"));
    const double billPreviewed = double(timer.nsecsElapsed()) / 1e6;
    const BillImport::Result billed = bills.run(billPreview);
    const double billBooked = double(timer.nsecsElapsed()) / 1e6;
    const BankStatement statement = StatementReader::read(statementPath, StatementMaps(dm).layouts());
    const double statementRead = double(timer.nsecsElapsed()) / 1e6;
    StatementImport statements(dm);
    const StatementImport::Preview preview = statements.preview(statement, QStringLiteral("招行卡"), QStringLiteral("爸爸"));
    const double statementPreviewed = double(timer.nsecsElapsed()) / 1e6;
    const StatementImport::Result result = statements.run(preview);
    const double total = double(timer.nsecsElapsed()) / 1e6;
    const double booking = (billBooked - billPreviewed) + (total - statementPreviewed);
    std::printf("money in: bill of %d trades read %.0f ms, previewed %.0f ms, %d booked in %.0f ms; statement of %d lines "
                "read %.0f ms, previewed %.0f ms, %d booked and %d linked (of %d wallet lines) in %.0f ms; read and previewed "
                "%.0f ms, booked %.0f ms, %.0f ms in all (%s 1 s)\n",
                trades, billRead, billPreviewed - billRead, billed.booked, billBooked - billPreviewed, int(statement.lines.size()),
                statementRead - billBooked, statementPreviewed - statementRead, result.booked, result.linked, linkable,
                total - statementPreviewed, total - booking, booking, total, total < 1000 ? "under" : "OVER");
    std::fflush(stdout);
}

Figures saveOne(Postings &income, int &n)
{
    return measure(30, [&] { income.save({"2026-12-15", "工资", QString::number(100 + n++), "工资卡", "爸爸", "bench"}); });
}

// The fund-flow log and the query windows, first page and labels, with real widgets.
void benchQueryWindows(WindowContext &ctx, int postings)
{
    const QDate last = QDate(2006, 1, 1).addDays((postings - 1) / 137);
    const auto openLog = [&](bool lastMonth) {
        TfrmPage3 window(ctx);
        window.resize(1000, 600);
        window.show();
        window.fromDate()->setDate(last.addMonths(-1));
        window.toDate()->setDate(last);
        window.tick("date")->setChecked(lastMonth); // a picker's change ticks it
        window.query();
        QApplication::processEvents();
    };
    report("open the fund-flow log, one month", measure(30, [&] { openLog(true); }));
    report("open the fund-flow log, no filter", measure(30, [&] { openLog(false); }));
    report("open the income query, whole book", measure(30, [&] {
               TfrmP_In window(ctx);
               window.resize(1000, 600);
               window.show();
               window.tick("date")->setChecked(false);
               window.query();
               QApplication::processEvents();
           }));
}

// The corners a million postings make slow, and what must not slow down with them: the save, the
// reports, the query windows, the bill and the check.
void benchCorners(TfrmDM &dm, RunTimeValues &values, const QString &dir, int postings, const QStringList &only)
{
    const auto wanted = [&](const char *part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    Postings income(dm, PostingKind::income());
    int n = 0;
    if (wanted("save"))
        report("save one income posting", saveOne(income, n));
    if (wanted("reports"))
        benchReports(dm, dir, postings);
    WindowContext ctx{dm, values, ProgramFolder(dir), [] {}, [](QWidget *) {}, [](bool) {}, [](const QString &) {}, [] {}};
    std::printf("\n");
    if (wanted("windows"))
        benchQueryWindows(ctx, postings);
    if (wanted("bill"))
        benchBill(dm, dir, 5000);
    if (wanted("quick_check"))
        reportLong("PRAGMA quick_check alone", [&] { return dm.db().scalarText("PRAGMA quick_check"); });
    if (wanted("check"))
        reportLong("check: quick_check, balances, aggregates", [&] {
            const LedgerCheck check = LedgerCheck::run(dm.db(), values.CurrentBook);
            return QStringLiteral("%1 aggregate row(s) differ from a scan, %2 unlogged")
                .arg(check.aggregateDrifts.size())
                .arg(check.unlogged.size());
        });
}

// "orvalo-bench read-one bill|sheet FILE": reads one file in a fresh process and prints what the
// reader did, the resident memory before reading and the peak after, tab-separated. A fresh process
// has no heap left over from making the files, so its peak is the reader's own.
// A sheet import into a book that does not sync and into one that does, from the same file: what
// recording its op adds (numbering every row it made, the op's arguments), the op's size, and a
// rebuild of the synced book from its genesis and that op.
void benchSyncedImport(const QString &dir, int rows)
{
    const QString sheetPath = QDir(dir).filePath("synced-income.xlsx");
    writeIncomeSheet(sheetPath, rows, 0);
    WorkbookReader::readSheet1(sheetPath); // read once before, so neither import reads it first
    double seconds[2] = {}, peaks[2] = {};
    for (const bool synced : {false, true}) {
        const QString path = QDir(dir).filePath(synced ? "synced.hbq" : "alone.hbq");
        {
            Database db;
            db.create(path, QString::fromUtf8(build::DatabasePassword));
        }
        RunTimeValues values;
        values.TodayText = QStringLiteral("2026-12-15");
        values.CurrentBook = QStringLiteral("家");
        TfrmDM dm(values);
        dm.openDatabase(path);
        dm.db().run("INSERT INTO SBook (BName) VALUES ('家')");
        if (synced)
            sync::SyncJournal::enable(dm.db(), values.CurrentBook, sync::DeviceId::random(), values.wallClock, values.TodayText);
        resetPeak();
        const double before = statusMegabytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const SheetImport::Result result = SheetImport(dm, ImportKind::get(ImportKind::Income)).runFile(sheetPath);
        seconds[synced] = double(timer.nsecsElapsed()) / 1e9;
        peaks[synced] = peakMegabytes() - before;
        if (!synced)
            continue;
        qint64 unnumbered = 0;
        for (const QString &table : sync::replicatedTables())
            unnumbered += dm.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE GID IS NULL").arg(table)).value_or(0);
        const qint64 opBytes = dm.db().scalarInt("SELECT length(theRecord) FROM SyncOp WHERE theKind = 'import.sheet'").value_or(0);
        std::printf("import %d income rows, booked as read: %.2f s in a book that does not sync, %.2f s in one that "
                    "syncs (recording +%.2f s, +%.0f%%); peak memory %.0f and %.0f MiB above the start; the op %lld bytes "
                    "(%.1f per row), rows left unnumbered: %lld\n",
                    result.count, seconds[0], seconds[1], seconds[1] - seconds[0], 100 * (seconds[1] / seconds[0] - 1), peaks[0], peaks[1],
                    static_cast<long long>(opBytes), double(opBytes) / std::max(result.count, 1), static_cast<long long>(unnumbered));
        std::fflush(stdout);
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        timer.restart();
        const std::optional<QString> differs = sync::ReplayCheck::run(dm.db(), values.CurrentBook);
        std::printf("  the synced book rebuilt from its genesis and that op and compared: %.2f s, peak %.0f MiB above, %s\n",
                    double(timer.nsecsElapsed()) / 1e9, peakMegabytes() - start, differs ? qPrintable(*differs) : "the same book");
        std::fflush(stdout);
    }
}

int readOne(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *kind = argv[2];
    const char *file = argv[3];
    const QString path = QString::fromLocal8Bit(file);
    resetPeak();
    const double start = statusMegabytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QString result;
    try {
        result = qstrcmp(kind, "bill") == 0 ? QStringLiteral("read, %1 trades").arg(BillReader::read(path).trades.size())
                                            : QStringLiteral("read, %1 rows").arg(WorkbookReader::readSheet1(path).rows.size());
    } catch (const WorkbookError &e) {
        result = QStringLiteral("refused: ") + e.message;
    }
    std::printf("%.2f\t%.1f\t%.1f\t%s\n", double(timer.elapsed()) / 1000, start, statusMegabytes(), qPrintable(result));
    return 0;
}

// Files that claim, index or expand to far more than they hold, and large bills, each read by a
// fresh process: what the reader did, and its peak resident memory above what the process held
// before reading.
void benchHostile(const QString &dir)
{
    std::printf("\nhostile and large files, each read in a fresh process (peak resident memory above its start):\n");
    QList<test::HostileFile> files = test::writeHostileFiles(dir, 16000000, true);
    const QString blank50 = QDir(dir).filePath("blank-50mb.csv");
    {
        QFile f(blank50);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(50000000, '\n'));
    }
    files.append({QStringLiteral("bill of 50 MB of blank lines"), blank50, true});
    const QString large = QDir(dir).filePath("alipay-large.csv");
    writeAlipayBill(large, 100000);
    files.append({QStringLiteral("Alipay bill of 100,000 trades"), large, true});
    for (const test::HostileFile &f : files) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("read-one"), f.bill ? QStringLiteral("bill") : QStringLiteral("sheet"), f.path});
        child.waitForFinished(-1);
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || out.size() < 4)
            std::printf("  %-48s CRASHED (exit %d)\n", qPrintable(f.name), child.exitCode());
        else
            std::printf("  %-48s %10lld bytes %7s s   peak +%7.1f MB   %s\n", qPrintable(f.name),
                        static_cast<long long>(QFileInfo(f.path).size()), qPrintable(out[0]),
                        out[2].toDouble() - out[1].toDouble(), qPrintable(out[3]));
        std::fflush(stdout);
        QFile::remove(f.path);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "read-one") == 0)
        return readOne(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "orvalo-bench bill" runs the bill import alone on an empty book.
    const bool billOnly = argc > 1 && qstrcmp(argv[1], "bill") == 0;
    const bool moneyInOnly = argc > 1 && qstrcmp(argv[1], "moneyin") == 0;
    const bool hostileOnly = argc > 1 && (qstrcmp(argv[1], "hostile") == 0 || qstrcmp(argv[1], "import") == 0);
    const int postings = billOnly || hostileOnly || moneyInOnly ? 0 : argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("db.hbq");
    {
        Database db;
        db.create(path, QString::fromUtf8(build::DatabasePassword));
    }
    RunTimeValues values;
    values.TodayText = QStringLiteral("2026-12-15");
    TfrmDM dm(values);
    dm.openDatabase(path);
    dm.db().run("INSERT INTO SBook (BName) VALUES ('家')");
    values.CurrentBook = QStringLiteral("家");
    if (billOnly) {
        benchBill(dm, dir.path(), 5000);
        return 0;
    }
    // "orvalo-bench corners FILE [PARTS]": the million-posting book kept in FILE (built there the first
    // time), and only the save, the reports, the windows, the bill and the check timed on a copy of it.
    if (argc > 2 && qstrcmp(argv[1], "corners") == 0) {
        const QString kept = QString::fromLocal8Bit(argv[2]);
        if (!QFile::exists(kept)) {
            fill(dm, 1000000);
            dm.db().close();
            QFile::copy(path, kept);
        } else {
            dm.db().close();
            QFile::remove(path);
            QFile::copy(kept, path);
            Database copy;
            copy.open(path, QString::fromUtf8(build::DatabasePassword));
            if (copy.userVersion() < Schema::version()) { // kept by an older build: upgraded once, and kept so
                QElapsedTimer upgrade;
                upgrade.start();
                Schema::upgrade(copy);
                std::printf("the kept book upgraded to version %d in %.1f s\n", Schema::version(), double(upgrade.elapsed()) / 1000);
                copy.close();
                QFile::remove(kept);
                QFile::copy(path, kept);
            }
        }
        dm.openDatabase(path);
        // An optional list of the parts to time: save, reports, windows, bill, quick_check, check.
        benchCorners(dm, values, dir.path(), 1000000,
                     argc > 3 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList());
        return 0;
    }
    if (moneyInOnly) {
        benchMoneyIn(dm, dir.path());
        return 0;
    }
    // "orvalo-bench sync [N]": the household sync on a book of N postings (a million).
    if (argc > 1 && qstrcmp(argv[1], "sync") == 0) {
        const int n = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
        fill(dm, n);
        std::printf("book with %d postings built\n", n);
        Postings income(dm, PostingKind::income());
        int k = 0;
        report("save one income posting (book that does not sync)", measure(30, [&] {
                   income.save({"2026-12-15", "工资", QString::number(100 + k++), "工资卡", "爸爸", "bench"});
               }));
        WindowContext ctx{dm, values, ProgramFolder(dir.path()), [] {}, [](QWidget *) {}, [](bool) {}, [](const QString &) {}, [] {}};
        std::printf("\nthe windows before the book syncs\n");
        benchQueryWindows(ctx, n);
        benchSync(dm, path, dir.path(), [&](TfrmDM &synced, RunTimeValues &v) {
            WindowContext c{synced, v, ProgramFolder(dir.path()), [] {}, [](QWidget *) {}, [](bool) {}, [](const QString &) {}, [] {}};
            benchQueryWindows(c, n);
        });
        return 0;
    }
    // "orvalo-bench import": 100,000 sheet rows into a book of 200,000 postings, beside the floor.
    // "orvalo-bench import ROWS CHARS": that many rows, each with a remark that long (300000 150 makes
    // a sheet of about 50 MB).
    if (argc > 1 && qstrcmp(argv[1], "import") == 0) {
        fill(dm, 200000);
        const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
        benchImport(dm, dir.path(), rows, "a book of 200,000 postings", argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0);
        reportLong("check of that book", [&] {
            QElapsedTimer quick;
            quick.start();
            dm.db().scalarText("PRAGMA quick_check");
            const double q = double(quick.elapsed()) / 1000;
            const bool ok = LedgerCheck::run(dm.db(), values.CurrentBook).aggregateDrifts.isEmpty();
            return QStringLiteral("quick_check alone %1 s; %2").arg(q, 0, 'f', 2).arg(ok ? "agrees" : "DRIFTED");
        });
        return 0;
    }
    // "orvalo-bench synced-import [rows]": a sheet import with and without recording its op.
    if (argc > 1 && qstrcmp(argv[1], "synced-import") == 0) {
        benchSyncedImport(dir.path(), argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000);
        return 0;
    }
    // "orvalo-bench hostile" reads the hostile and large files alone.
    if (argc > 1 && qstrcmp(argv[1], "hostile") == 0) {
        benchHostile(dir.path());
        return 0;
    }

    QElapsedTimer build;
    build.start();
    fill(dm, postings);
    std::printf("book with %d postings and %d log rows built in %.1f s\n\n", postings, postings,
                double(build.elapsed()) / 1000);

    Postings income(dm, PostingKind::income());
    int n = 0;
    report("save one income posting", saveOne(income, n));
    // Postings written straight in, rolled back: what the triggers add to a large import.
    const auto insertMany = [&](int count) {
        Transaction tx(dm.db());
        Statement st = dm.db().prepare("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES ('家', ?, ?, ?, ?, '妈妈')");
        for (int i = 0; i < count; ++i) {
            st.bindAll(QDate(2026, 1, 1).addDays(i % 300).toString(Qt::ISODate), benchCategory(true, i), Money::fromUnits(100 + i),
                       benchAccounts().at(i % 10));
            st.run();
            st.reset();
        }
    }; // left without a commit: rolled back
    report("10,000 postings in one transaction, kept", measure(5, [&] { insertMany(10000); }));
    report("open the income list (page + labels)", measure(30, [&] {
               PagedQuery list(dm.db(), income.listing().listQuery(dm, EntryFilter()));
               list.count();
               list.page(0, 200);
               income.listing().totals(dm, EntryFilter());
           }));
    report("open the income list, this month", measure(30, [&] {
               PagedQuery list(dm.db(), income.listing().listQuery(dm, EntryFilter::thisMonth()));
               list.count();
               list.page(0, 200);
               income.listing().totals(dm, EntryFilter::thisMonth());
           }));
    WindowContext ctx{dm, values, ProgramFolder(dir.path()), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
    report("open the income window (real widgets)", measure(30, [&] {
               TfrmInTable window(ctx);
               window.resize(1000, 600);
               window.show();
               QApplication::processEvents();
               if (window.frame()->model()->rowCount() > PagedTableModel::PageSize)
                   std::printf("the window loaded rows it does not show\n");
           }));
    report("dashboard refresh (mySum)", measure(30, [&] { Dashboard::compute(dm.db(), values.CurrentBook); }));
    benchReports(dm, dir.path(), postings);
    std::printf("\n");

    benchQueryWindows(ctx, postings);

    // A long export and a long report: time and memory, which must not grow with the rows.
    const auto request = [&](const QDate &from, const QDate &to) {
        ListRequest::Options options;
        options.dates = {from.toString("yyyy-MM-dd"), to.toString("yyyy-MM-dd")};
        return ListRequest(dm, "income", options);
    };
    const QDate first(2006, 1, 1);
    reportLong("export about 100,000 income rows", [&] {
        const QString file = QDir(dir.path()).filePath("export.xlsx");
        const ListExport list = request(first, first.addDays(1459)).workbook(first);
        WorkbookWriter::write(list, file, QString::fromUtf8(build::WebSite));
        return QString("%1 rows, %2 MB file").arg(list.rowCount).arg(QFileInfo(file).size() / 1e6, 0, 'f', 1);
    });
    reportLong("print about 10,000 income rows to PDF", [&] {
        const QString file = QDir(dir.path()).filePath("income.pdf");
        const int pages = ReportPainter::writePdf(request(first, first.addDays(145)).report(QDateTime::currentDateTime(), "x"), file);
        return QString("%1 pages, %2 MB file").arg(pages).arg(QFileInfo(file).size() / 1e6, 0, 'f', 1);
    });

    const int importRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    benchImport(dm, dir.path(), importRows, "the book above");
    benchBill(dm, dir.path(), 5000);
    // Money in on a book of its own, so the bill's trades are not the ones booked above.
    dm.db().run("INSERT INTO SBook (BName) VALUES ('流水')");
    values.CurrentBook = QStringLiteral("流水");
    benchMoneyIn(dm, dir.path());
    values.CurrentBook = QStringLiteral("家");
    const auto dropAggregateTriggers = [&] {
        for (const Schema::Aggregate &a : Schema::aggregates())
            for (const QString &table : Schema::aggregatedTables())
                for (const char *suffix : {"_Add", "_Remove", "_Change"})
                    dm.db().exec(QStringLiteral("DROP TRIGGER %1_%2%3").arg(QLatin1String(a.table), table, QLatin1String(suffix)));
    };
    reportLong("check: quick_check, balances, aggregates", [&] {
        // The filled log never moved the balances, so only the aggregates' verdict says anything here.
        const LedgerCheck check = LedgerCheck::run(dm.db(), values.CurrentBook);
        return QStringLiteral("%1 aggregate row(s) differ from a scan").arg(check.aggregateDrifts.size());
    });
    // The version step on this book: the aggregates gone as in a version 4 file, then built again.
    dropAggregateTriggers();
    for (const Schema::Aggregate &a : Schema::aggregates())
        dm.db().exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(a.table)));
    // Nor the tables of the later steps, which the upgrade makes again.
    for (const Schema::Table &t : Schema::tables())
        if (t.since > 5)
            dm.db().exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t.name)));
    dm.db().exec(QStringLiteral("PRAGMA user_version = 4"));
    reportLong("upgrade 4 -> 5: build the aggregates", [&] {
        Schema::upgrade(dm.db());
        return LedgerCheck::run(dm.db(), values.CurrentBook).aggregateDrifts.isEmpty() ? QStringLiteral("agree with a scan")
                                                                                     : QStringLiteral("DRIFTED");
    });
    // What the aggregates' triggers cost a save: the same save with them gone (the bench's book only).
    dropAggregateTriggers();
    report("save one income posting, no aggregates", saveOne(income, n));
    report("10,000 postings in one transaction, none", measure(5, [&] { insertMany(10000); }));
    benchHostile(dir.path());
    return 0;
}
