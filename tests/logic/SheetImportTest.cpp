/*
 * Runs the spreadsheet import end to end: rows are written to a real .xlsx or .xls file, read back
 * by WorkbookReader, booked by SheetImport into a temporary book, and then compared with SQL
 * results flattened to text. The fixture owns the database and the helpers that carry this path;
 * successful imports go through import or importFile, expected refusals through refusal or
 * refusalOf. The refusal helpers take a text snapshot of the book before and after, so a refusal
 * that leaves something behind fails even when its message is right. Money is compared in stored
 * integer units, 10000 to the yuan, so 0.5 in a sheet appears as 5000 in a table.
 */
#include "core/LedgerCheck.h"
#include "core/ValidationError.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/XlsFiles.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// GoogleTest builds a new fixture object for each test, so names, balances and IDs do not carry
// over from one test to another. Within a test they do, which is why tests that loop over cases
// either empty the tables or depend on refusals leaving no trace.
class SheetImportTest : public ::testing::Test
{
protected:
    // Makes 家 the current book, the one the imports are expected to write to. 别家 exists beside it
    // so that a row booked without regard to the current book can be noticed.
    SheetImportTest()
    {
        folder.values().CurrentBook = QStringLiteral("家");
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
    }

    // Writes the rows as an .xlsx, reads it back and imports it.
    SheetImport::Result import(ImportKind::Id kind, const SheetData &rows)
    {
        // The name is fixed, so a second import in the same test writes to the same path; a test
        // that needs two files side by side must name them itself and call importFile.
        const QString file = folder.path(QStringLiteral("sheet.xlsx"));
        writeXlsx(file, rows);
        return importFile(kind, file);
    }

    // Reads and books in one expression, so a ValidationError from either step reaches the caller.
    // Tests that watch or cancel the progress call SheetImport directly, because this helper
    // passes no callback.
    SheetImport::Result importFile(ImportKind::Id kind, const QString &file)
    {
        return SheetImport(folder.dm(), ImportKind::get(kind)).run(WorkbookReader::readSheet1(file));
    }

    // The refusal's message; the book must be as it was.
    QString refusal(ImportKind::Id kind, const SheetData &rows)
    {
        // Writing the file comes before refusalOf takes its snapshot and enters its try block, so
        // a failure to write the sheet cannot pass for a refused import.
        const QString file = folder.path(QStringLiteral("sheet.xlsx"));
        writeXlsx(file, rows);
        return refusalOf(kind, file);
    }

    // Catches ValidationError alone; another kind of exception escapes and fails the test, so a
    // database error is not mistaken for a proper refusal.
    QString refusalOf(ImportKind::Id kind, const QString &file)
    {
        const QString before = snapshot();
        try {
            importFile(kind, file);
        } catch (const ValidationError &e) {
            // Compared inside the handler, after the exception has left the import, so that
            // whatever the import undoes while unwinding is already undone.
            EXPECT_EQ(snapshot(), before);
            return e.message;
        }
        // ADD_FAILURE does not stop the test. The empty string returned next also differs from the
        // expected message, so the caller's own comparison fails as well and shows which case it
        // was.
        ADD_FAILURE() << "not refused";
        return {};
    }

    QString text(const QString &sql) { return folder.db().scalarText(sql); }

    // Flattens a query to one string: cells are joined by a space and rows by '|'. An empty cell
    // still leaves its separator, so a row ending in an empty remark reads "2024-01-06 奖金 5000 工行
    // 妈妈 " with a trailing space, and the expected texts must keep that space. A query without
    // rows gives an empty string.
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

    // Joins the contents of the listed tables, one line for each table, into a value that can be
    // compared with ==. The ID counters in sqlite_sequence are not in it; the cancellation test
    // appends them itself. A table the import starts writing to has to be added here before the
    // refusal tests can notice leftovers in it.
    QString snapshot()
    {
        QStringList parts;
        for (const char *sql : {"SELECT * FROM SAccount", "SELECT * FROM SFamily", "SELECT * FROM InD",
                                "SELECT * FROM PD", "SELECT * FROM TD", "SELECT * FROM InTable",
                                "SELECT * FROM OutTable", "SELECT * FROM ChangeT", "SELECT * FROM Borrow",
                                "SELECT * FROM Debt", "SELECT * FROM TTable", "SELECT * FROM UList"})
            parts << rows(sql);
        return parts.join('\n');
    }

    // Members are constructed before the constructor's body runs, so the database is already there
    // when the books are added.
    TestFolder folder;
};

// A short name for the helper that puts a heading row above data rows. It is a plain function
// pointer, so default arguments of the helper, if it has them, would not apply through it.
const auto sheet = &sheetWithHeadings;

// The order matters to the tests below: with() replaces cells by index (0 date, 2 amount, 3
// account, 4 member), mid(0, 5) drops 备注 by cutting the last one, and the formula tests put the
// amount in column C.
const QStringList IncomeHeadings{"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"};

// Each kind books its rows as the hand-made entries do, with the log rows of an import.
TEST_F(SheetImportTest, EachKindBooksRowsBalancesAndLogRows)
{
    // One import kind with the queries to run afterwards and the flattened text that rows() must
    // return for them. The strings are UTF-8 literals and are therefore converted with fromUtf8
    // before comparing.
    struct Case
    {
        ImportKind::Id kind;
        QStringList headings;
        const char *table;
        const char *entries;   // the entry table, in ID order
        const char *expectedEntries;
        const char *names;     // the names created, in the order they were
        const char *expectedNames;
        const char *expectedLog; // theType theT AName theIn theOut AMoney FName theE
        const char *expectedBalance; // of the new account
    };
    // Both sheet rows use the same new account, so the log shows a running balance: 1234.5 gives
    // 12345000, and adding 0.5 gives 12350000. Expense, Credit and Investment take money out, so
    // the same amounts stand in theOut and the balance is negative. The kind names and tables
    // cross over: Debt is booked in Borrow as money coming in, Credit in Debt as money going out.
    // For these two, the remark is followed by ':' and RMoney, which starts at 0.
    const QList<Case> cases{
        {ImportKind::Income, IncomeHeadings, "InTable",
         "SELECT IDate, IName, IMoney, AName, FName, Remark FROM InTable WHERE BName = '家' ORDER BY ID",
         "2024-01-05 工资 12345000 工行 爸爸 一月|2024-01-06 奖金 5000 工行 妈妈 ",
         "SELECT IName || theCount FROM InD WHERE BName = '家' ORDER BY ID", "工资0|奖金0",
         "工资 InTable 工行 12345000 0 12345000 爸爸 导入|奖金 InTable 工行 5000 0 12350000 妈妈 导入",
         "12350000"},
        {ImportKind::Expense, {"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"}, "OutTable",
         "SELECT ODate, OName, OMoney, AName, FName, Remark FROM OutTable ORDER BY ID",
         "2024-01-05 工资 12345000 工行 爸爸 一月|2024-01-06 奖金 5000 工行 妈妈 ",
         "SELECT OName || theCount FROM OutD WHERE BName = '家' ORDER BY ID", "工资0|奖金0",
         "工资 OutTable 工行 0 12345000 -12345000 爸爸 导入|奖金 OutTable 工行 0 5000 -12350000 妈妈 导入",
         "-12350000"},
        {ImportKind::Debt, {"日期", "债权人", "债务金额", "账户名称", "家庭成员", "备注"}, "Borrow",
         "SELECT BDate, BPro, BMoney, AName, FName, Remark || ':' || RMoney FROM Borrow ORDER BY ID",
         "2024-01-05 工资 12345000 工行 爸爸 一月:0|2024-01-06 奖金 5000 工行 妈妈 :0",
         "SELECT PName || theCount FROM PD WHERE BName = '家' ORDER BY ID", "工资0|奖金0",
         "债务 Borrow 工行 12345000 0 12345000 爸爸 导入|债务 Borrow 工行 5000 0 12350000 妈妈 导入",
         "12350000"},
        {ImportKind::Credit, {"日期", "债务人", "债权金额", "账户名称", "家庭成员", "备注"}, "Debt",
         "SELECT DDate, DPro, DMoney, AName, FName, Remark || ':' || RMoney FROM Debt ORDER BY ID",
         "2024-01-05 工资 12345000 工行 爸爸 一月:0|2024-01-06 奖金 5000 工行 妈妈 :0",
         "SELECT PName || theCount FROM PD WHERE BName = '家' ORDER BY ID", "工资0|奖金0",
         "债权 Debt 工行 0 12345000 -12345000 爸爸 导入|债权 Debt 工行 0 5000 -12350000 妈妈 导入",
         "-12350000"},
        {ImportKind::Investment, {"日期", "投资类别", "投资金额", "账户名称", "家庭成员", "备注"}, "TTable",
         "SELECT TDate, TName, TMoney, AName, FName, Remark FROM TTable ORDER BY ID",
         "2024-01-05 工资 12345000 工行 爸爸 一月|2024-01-06 奖金 5000 工行 妈妈 ",
         "SELECT TName || theCount FROM TD WHERE BName = '家' ORDER BY ID", "工资0|奖金0",
         "工资 TTable 工行 0 12345000 -12345000 爸爸 导入|奖金 TTable 工行 0 5000 -12350000 妈妈 导入",
         "-12350000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ImportKind::get(c.kind).caption.toStdString());
        // The kinds share one database in this loop, so the tables are emptied before each of
        // them. The expected texts hold no ID values, only the order by ID, so they do not depend
        // on where numbering goes on after the deletes.
        for (const char *table : {"SAccount", "SFamily", "InD", "OutD", "PD", "TD", "InTable", "OutTable", "Borrow",
                                  "Debt", "TTable", "UList"})
            folder.db().run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // An account that exists before the import and is named by no sheet row. Its balance is
        // checked to be 0 afterwards, which shows that the amounts went to 工行 alone.
        folder.db().run(QStringLiteral("INSERT INTO SAccount (AName, BName, thePY, theState, theCount, Remark, AMoney, "
                                       "theType, FName) VALUES ('现金', '家', 'XJ', '启用', 0, '', 0, '现金', '爸爸')"));
        // The two rows give the same kinds of values in different cell forms: a real date and a
        // number in the first, the texts "2024-1-6" and "0.5" in the second. Both must end up as
        // padded ISO dates and integer units.
        const auto result = import(c.kind, sheet(c.headings, {{QDate(2024, 1, 5), QStringLiteral("工资"), 1234.5,
                                                               QStringLiteral("工行"), QStringLiteral("爸爸"),
                                                               QStringLiteral("一月")},
                                                              {QStringLiteral("2024-1-6"), QStringLiteral("奖金"),
                                                               QStringLiteral("0.5"), QStringLiteral("工行"),
                                                               QStringLiteral("妈妈")}}));
        EXPECT_EQ(result.count, 2);
        EXPECT_EQ(result.message(), QStringLiteral("数据导入 保存成功！\n共导入 2 条数据。"));
        EXPECT_EQ(rows(c.entries), QString::fromUtf8(c.expectedEntries));
        EXPECT_EQ(rows(c.names), QString::fromUtf8(c.expectedNames));
        EXPECT_EQ(rows("SELECT theType, theT, AName, theIn, theOut, AMoney, FName, theE FROM UList ORDER BY ID"),
                  QString::fromUtf8(c.expectedLog));
        // The new account belongs to the row's member, is of kind 现金, and was not counted.
        EXPECT_EQ(rows("SELECT AName, AMoney, theType, FName FROM SAccount WHERE AName = '工行' AND theCount = 0"),
                  QStringLiteral("工行 %1 现金 爸爸").arg(QLatin1String(c.expectedBalance)));
        EXPECT_EQ(text(QStringLiteral("SELECT AMoney FROM SAccount WHERE AName = '现金'")), QStringLiteral("0"));
        EXPECT_EQ(rows("SELECT FName FROM SFamily WHERE BName = '家' ORDER BY ID"), QStringLiteral("爸爸|妈妈"));
        EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
        // The log rows point at the rows they book.
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM UList WHERE theID NOT IN (SELECT ID FROM %1)")
                           .arg(QLatin1String(c.table))),
                  QStringLiteral("0"));
        // Nothing reached the other book.
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM UList WHERE BName <> '家'")), QStringLiteral("0"));
    }
}

// Neither account exists beforehand. They are created in the order source, target, while the log
// rows come in the order target, source, so the two queries by ID expect opposite orders. 200 yuan
// is 2000000 units, and the source may go below zero.
TEST_F(SheetImportTest, ATransferCreatesBothAccountsAndLogsTheTargetFirst)
{
    const auto result = import(ImportKind::Transfer,
                               sheet({"日期", "原账户", "到账账户", "转账金额", "家庭成员", "备注"},
                                     {{QDate(2024, 3, 1), QStringLiteral("钱包"), QStringLiteral("银行卡"), 200,
                                       QStringLiteral("爸爸"), QStringLiteral("存钱")}}));
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(rows("SELECT CDate, OldN, NewN, CMoney, FName, Remark FROM ChangeT"),
              QStringLiteral("2024-03-01 钱包 银行卡 2000000 爸爸 存钱")); // no " 钱包->银行卡"
    EXPECT_EQ(rows("SELECT AName, AMoney, theType, FName FROM SAccount ORDER BY ID"),
              QStringLiteral("钱包 -2000000 现金 爸爸|银行卡 2000000 现金 爸爸"));
    EXPECT_EQ(rows("SELECT theType, theT, AName, theIn, theOut, AMoney, theE FROM UList ORDER BY ID"),
              QStringLiteral("转账 ChangeT 银行卡 2000000 0 2000000 导入|转账 ChangeT 钱包 0 2000000 -2000000 导入"));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

// Row numbers in the messages are those of the sheet, where the headings are row 1, so the first
// data row is reported as 第 2 行. Cases with a good row in front expect 第 3 行, which shows that the
// number follows the bad row.
TEST_F(SheetImportTest, RefusalsNameTheRowTheHeadingAndTheValueAndImportNothing)
{
    const QVariantList good{QStringLiteral("2024-1-5"), QStringLiteral("工资"), 10, QStringLiteral("工行"),
                            QStringLiteral("爸爸"), QStringLiteral("备")};
    // Copies the good row and changes one cell, so a refusal can be caused by that cell alone.
    auto with = [&](int column, const QVariant &value) {
        QVariantList row = good;
        row[column] = value;
        return row;
    };
    struct Case
    {
        const char *name;
        SheetData data;
        QString message;
    };
    const QString nothing = QStringLiteral("\n没有导入任何数据。");
    // Values are quoted as they stand in the sheet: a member of two spaces counts as empty but is
    // shown with its spaces. Amounts may have four decimals, so 1.23456 is refused rather than
    // rounded. 12345678901 yuan would be about 1.2e14 units and fit a 64-bit integer, so the
    // accepted range is narrower than the integer's. The names over the limit have 25 and 21
    // characters against 20.
    const QList<Case> cases{
        {"no 备注 heading", sheet(IncomeHeadings.mid(0, 5), {good}), "EXCEL表格头部缺少“备注”！" + nothing},
        {"an unreadable date", sheet(IncomeHeadings, {good, with(0, QStringLiteral("2024/1/5"))}),
         "第 3 行 日期 “2024/1/5” 不是正确的日期（yyyy-mm-dd）！" + nothing},
        {"a day that is none", sheet(IncomeHeadings, {with(0, QStringLiteral("2023-2-29"))}),
         "第 2 行 日期 “2023-2-29” 不是正确的日期（yyyy-mm-dd）！" + nothing},
        {"a row without a date", sheet(IncomeHeadings, {good, with(0, QVariant())}),
         "第 3 行 日期 “” 不能为空！" + nothing},
        {"a row without a member", sheet(IncomeHeadings, {with(4, QStringLiteral("  "))}),
         "第 2 行 家庭成员 “  ” 不能为空！" + nothing},
        {"an amount that is text", sheet(IncomeHeadings, {with(2, QStringLiteral("十元"))}),
         "第 2 行 金额 “十元” 不是正确的金额！" + nothing},
        {"an amount with five decimals", sheet(IncomeHeadings, {with(2, 1.23456)}),
         "第 2 行 金额 “1.23456” 不是正确的金额！" + nothing},
        {"an amount too large", sheet(IncomeHeadings, {with(2, 12345678901.0)}),
         "第 2 行 金额 “12345678901” 超出了金额的范围！" + nothing},
        {"a date with a digit too many", sheet(IncomeHeadings, {with(0, QStringLiteral("2024-01-123"))}),
         "第 2 行 日期 “2024-01-123” 不是正确的日期（yyyy-mm-dd）！" + nothing},
        {"a date followed by more than a time", sheet(IncomeHeadings, {with(0, QStringLiteral("2024-01-12 10:30 后"))}),
         "第 2 行 日期 “2024-01-12 10:30 后” 不是正确的日期（yyyy-mm-dd）！" + nothing},
        {"an account name over the limit", sheet(IncomeHeadings, {good, with(3, QStringLiteral("中国工商银行股份有限公司北京分行储蓄卡尾号1234"))}),
         "第 3 行 账户名称 “中国工商银行股份有限公司北京分行储蓄卡尾号1234” 长度不能大于20！" + nothing},
        {"a member name over the limit", sheet(IncomeHeadings, {with(4, QString(21, QChar(u'爸')))}),
         "第 2 行 家庭成员 “" + QString(21, QChar(u'爸')) + "” 长度不能大于20！" + nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(ImportKind::Income, c.data), c.message);
    }
    // The engine's own refusal, met while booking, takes back the rows booked before it.
    const QStringList transferHeadings{"日期", "原账户", "到账账户", "转账金额", "家庭成员", "备注"};
    // The first transfer is valid and would create 甲 and 乙; the second has the same account on
    // both sides. The snapshot comparison in refusalOf therefore covers created accounts, balances
    // and log rows as well as the transfer itself.
    EXPECT_EQ(refusal(ImportKind::Transfer,
                      sheet(transferHeadings, {{QStringLiteral("2024-1-1"), QStringLiteral("甲"), QStringLiteral("乙"), 5,
                                                QStringLiteral("爸爸")},
                                               {QStringLiteral("2024-1-1"), QStringLiteral("甲"), QStringLiteral("甲"), 5,
                                                QStringLiteral("爸爸")}})),
              "第 3 行：到账账户 不能与 原账户 一样！请重新选择！" + nothing);
}

// An amount written as a formula books the result the sheet stored with it (FreeXL alone reads an
// .xls formula as an empty cell, which would book 0.00); a formula stored without one is a bad row.
TEST_F(SheetImportTest, FormulaAmountsBookTheirStoredResultsAndOneWithoutIsABadRow)
{
    // The empty third text is a placeholder: both builders below put the formula cell in its place
    // at index 2.
    const QStringList good{"2024-1-5", "工资", "", "工行", "爸爸", "备"};
    // Writes the sheet XML by hand, because the test must control whether a formula cell has a
    // stored value <v> beside its <f>. Cell references count from 1 and the headings take row 1,
    // so amounts[r] lands in row r + 2: the second amount is cell C3. Column letters come from 'A'
    // + c, which is enough for these six columns.
    auto xlsx = [&](const QString &name, const QList<QByteArray> &amounts) {
        QByteArray data = "<row r=\"1\">";
        for (int c = 0; c < IncomeHeadings.size(); ++c)
            data += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"inlineStr\"><is><t>" + IncomeHeadings[c].toUtf8()
                    + "</t></is></c>";
        data += "</row>";
        for (int r = 0; r < amounts.size(); ++r) {
            const QByteArray n = QByteArray::number(r + 2);
            data += "<row r=\"" + n + "\">";
            for (int c = 0; c < good.size(); ++c)
                data += c == 2 ? "<c r=\"C" + n + "\">" + amounts[r] + "</c>"
                               : "<c r=\"" + QByteArray(1, char('A' + c)) + n + "\" t=\"inlineStr\"><is><t>" + good[c].toUtf8()
                                     + "</t></is></c>";
            data += "</row>";
        }
        const QString file = folder.path(name);
        writeZip(file, minimalWorkbook(data));
        return file;
    };
    // The .xls counterpart: nullopt stands for a formula without a stored result. Rows count from
    // 0 here, so amounts[r] is written to r + 1, which is the same sheet row as in the .xlsx
    // builder. The dimensions must include the heading row, hence amounts.size() + 1.
    auto xls = [&](const QString &name, const QList<std::optional<double>> &amounts) {
        QByteArray records = Xls::dimensions(quint32(amounts.size() + 1), 6);
        for (int c = 0; c < IncomeHeadings.size(); ++c)
            records += Xls::label(0, c, IncomeHeadings[c]);
        for (int r = 0; r < amounts.size(); ++r)
            for (int c = 0; c < good.size(); ++c)
                records += c == 2 ? Xls::formula(r + 1, c, amounts[r]) : Xls::label(r + 1, c, good[c]);
        const QString file = folder.path(name);
        Xls::write(file, records);
        return file;
    };
    const QString nothing = QStringLiteral("\n没有导入任何数据。");
    const QString uncomputed = QStringLiteral("第 3 行 金额 “” 是没有计算结果的公式！") + nothing;
    // The first row has a usable result of 12.5 and the second has none, so the expected message
    // names row 3. Both file formats must lead to the same words.
    EXPECT_EQ(refusalOf(ImportKind::Income, xlsx("bad.xlsx", {"<f>10+2.5</f><v>12.5</v>", "<f>C2*2</f>"})), uncomputed);
    EXPECT_EQ(refusalOf(ImportKind::Income, xls("bad.xls", {12.5, std::nullopt})), uncomputed);

    // Both files go into the same book, so the query below finds two rows, each with 12.5 yuan as
    // 125000 units.
    EXPECT_EQ(importFile(ImportKind::Income, xlsx("good.xlsx", {"<f>10+2.5</f><v>12.5</v>"})).count, 1);
    EXPECT_EQ(importFile(ImportKind::Income, xls("good.xls", {12.5})).count, 1);
    EXPECT_EQ(rows("SELECT IDate, IMoney FROM InTable ORDER BY ID"), QStringLiteral("2024-01-05 125000|2024-01-05 125000"));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

TEST_F(SheetImportTest, ABadAmountInRow500ImportsNothing)
{
    // Index i is sheet row i + 2, so i == 498 is row 500, with 498 valid rows before it and 101
    // after it. The bad amount has a capital letter O in place of the first zero. Taking i % 28
    // keeps the day between 1 and 28, so no date is refused first.
    QList<QVariantList> data;
    for (int i = 0; i < 600; ++i)
        data.append({QStringLiteral("2024-1-%1").arg(1 + i % 28), QStringLiteral("工资"),
                     i == 498 ? QVariant(QStringLiteral("1O0")) : QVariant(100), QStringLiteral("工行"),
                     QStringLiteral("爸爸"), QString()});
    EXPECT_EQ(refusal(ImportKind::Income, sheet(IncomeHeadings, data)),
              QStringLiteral("第 500 行 金额 “1O0” 不是正确的金额！\n没有导入任何数据。"));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM InTable")), QStringLiteral("0"));
}

// The book's total stays in range (a month near the limit, another as far below), while January's
// running aggregates would leave it: the import is refused whole, in the system's words.
TEST_F(SheetImportTest, AnImportThatWouldCarryARunningAggregateOutOfRangeImportsNothing)
{
    // Leaves room for 5 units below the 64-bit maximum, while the 10 yuan imported into January
    // are 100000 units. The January sum thus overflows although the whole book, near - near +
    // 200000, stays small.
    const qint64 near = std::numeric_limits<qint64>::max() - 5;
    // Inserted directly into the table, because amounts of this size could not come in through a
    // sheet.
    for (const auto &[date, units] : {std::pair("2024-01-20", near), std::pair("2024-02-20", -near)})
        folder.db().run(QStringLiteral("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) "
                                       "VALUES ('家', ?, '工资', ?, '甲', '爸爸')"),
                        QString::fromLatin1(date), units);
    // The harmless February row stands first, so the refusal has to cover it too and not just the
    // January row that leaves the range.
    const QString message = refusal(
        ImportKind::Income, sheet(IncomeHeadings, {{QStringLiteral("2024-2-5"), QStringLiteral("工资"), 10, QStringLiteral("工行"),
                                                    QStringLiteral("爸爸"), QString()},
                                                   {QStringLiteral("2024-1-5"), QStringLiteral("工资"), 10, QStringLiteral("工行"),
                                                    QStringLiteral("爸爸"), QString()}}));
    // Looks for the message as a part, so that text around it, such as a row number, does not
    // matter.
    EXPECT_TRUE(message.contains(Money::outOfRangeMessage())) << message.toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM InTable")), QStringLiteral("2"));
}

// Cancelled from its progress after some rows, an import books nothing: rows, balances, log rows
// and the next IDs are as they were, and a later import goes on from there.
TEST_F(SheetImportTest, AnImportCancelledFromItsProgressBooksNothing)
{
    import(ImportKind::Income, sheet(IncomeHeadings, {{QStringLiteral("2024-1-1"), QStringLiteral("工资"), 5,
                                                        QStringLiteral("工行"), QStringLiteral("爸爸")}}));
    // The names repeat at different periods (7 categories, 5 accounts, 3 members), so the early
    // rows create names and the later ones reuse them. A cancelled run therefore has both created
    // names and changed balances to take back.
    QList<QVariantList> data;
    for (int i = 0; i < 300; ++i)
        data.append({QStringLiteral("2024-2-%1").arg(1 + i % 28), QStringLiteral("奖金%1").arg(i % 7), 100 + i,
                     QStringLiteral("账户%1").arg(i % 5), QStringLiteral("成员%1").arg(i % 3), QString()});
    const QString file = folder.path(QStringLiteral("big.xlsx"));
    writeXlsx(file, sheet(IncomeHeadings, data));
    const WorkbookSheet big = WorkbookReader::readSheet1(file);
    // sqlite_sequence holds the last ID given out by each AUTOINCREMENT table. Including it shows
    // that a cancelled import does not use up IDs either.
    const QString before = snapshot() + rows("SELECT * FROM sqlite_sequence ORDER BY name");

    // The callback returns false once done reaches stopAt, which cancels the import. The progress
    // starts at 0 and rises by one, so stopping at 120 takes 121 calls, the last one with 120. The
    // values cover a stop before the first row, after it, midway, and with one row left. Every
    // round reuses the same book, which works because the round before left it unchanged.
    for (const qint64 stopAt : {qint64(0), qint64(1), qint64(120), qint64(299)}) {
        QList<qint64> told;
        const auto result = SheetImport(folder.dm(), ImportKind::get(ImportKind::Income))
                                .run(big, [&](qint64 done, qint64 total) {
                                    EXPECT_EQ(total, 300);
                                    told << done;
                                    return done < stopAt;
                                });
        EXPECT_TRUE(result.cancelled) << stopAt;
        EXPECT_EQ(result.count, 0) << stopAt;
        EXPECT_EQ(told.size(), stopAt + 1) << stopAt;
        EXPECT_EQ(told.last(), stopAt) << stopAt;
        EXPECT_EQ(snapshot() + rows("SELECT * FROM sqlite_sequence ORDER BY name"), before) << stopAt;
    }

    // Told of every row, to the last, an import that goes on books them all.
    qint64 last = -1;
    // Starting from -1 makes the first expected value 0. A full run reports 0 to 300 without a
    // gap, which is 301 calls for 300 rows.
    const auto result = SheetImport(folder.dm(), ImportKind::get(ImportKind::Income)).run(big, [&](qint64 done, qint64) {
        EXPECT_EQ(done, last + 1);
        last = done;
        return true;
    });
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(last, 300);
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM InTable")), QStringLiteral("301"));
    // The row imported at the start of the test has ID 1 and is the one 工资 row, so the first 奖金
    // row must get ID 2 even after four cancelled runs.
    EXPECT_EQ(text(QStringLiteral("SELECT min(ID) FROM InTable WHERE IName <> '工资'")), QStringLiteral("2"));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

// Columns are found by their headings, so their order is free and the extra 其他 column is ignored.
// The blank row is sheet row 4 and ends the import, although row 5 holds valid data.
TEST_F(SheetImportTest, RowsInAnyColumnOrderWithEmptyAmountsBlankRowsAndCutTexts)
{
    // A name of exactly the limit is kept whole; a longer one is refused (see the refusals).
    const QString twentyName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    // Ten characters over the length kept: the query below expects 60. Unlike names, which are
    // refused when too long, a remark is cut.
    const QString longRemark = QString(70, QChar(u'备'));
    const auto result = import(
        ImportKind::Investment,
        SheetData{{QStringLiteral("备注"), QStringLiteral("家庭成员"), QStringLiteral("账户名称"), QStringLiteral("投资金额"),
                   QStringLiteral("投资类别"), QStringLiteral("日期"), QStringLiteral("其他")},
                  {longRemark, QStringLiteral("爸爸"), QStringLiteral("工行"), QVariant(), twentyName, QDate(2024, 5, 1)},
                  {QString(), QStringLiteral("爸爸"), QStringLiteral("工行"), 7, QStringLiteral("基金"),
                   QStringLiteral("2024-05-02 10:30")},
                  {},
                  {QString(), QStringLiteral("爸爸"), QStringLiteral("工行"), 9, QStringLiteral("基金"),
                   QStringLiteral("2024-5-3")},
                  {}});
    EXPECT_EQ(result.count, 2);
    // The third line of the message appears because data follows the blank row. In the second
    // import of this test nothing but blank rows follows, and the message ends after the count.
    EXPECT_EQ(result.message(), QStringLiteral("数据导入 保存成功！\n共导入 2 条数据。\n第 4 行之后的数据没有导入。"));
    // The empty amount is stored as 0 and its row still counts. The time in "2024-05-02 10:30" is
    // dropped, and 7 yuan become 70000 units.
    EXPECT_EQ(rows("SELECT TDate, TName, TMoney, length(Remark) FROM TTable ORDER BY ID"),
              QStringLiteral("2024-05-01 %1 0 60|2024-05-02 基金 70000 0").arg(twentyName));
    // An empty amount books 0 and moves no money.
    EXPECT_EQ(folder.dm().RetAMoney(QStringLiteral("工行")).units(), -70000);
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());

    // Blank rows after the data are no data.
    const auto trailing = import(ImportKind::Income, sheet(IncomeHeadings, {{QStringLiteral("2024-1-1"),
                                                                              QStringLiteral("工资"), 1,
                                                                              QStringLiteral("工行"),
                                                                              QStringLiteral("爸爸")},
                                                                             {},
                                                                             {}}));
    EXPECT_EQ(trailing.message(), QStringLiteral("数据导入 保存成功！\n共导入 1 条数据。"));
}

TEST_F(SheetImportTest, AnXlsFixtureImportsWithItsDateCells)
{
    // The path is put together from adjacent string literals, so ORVALO_SOURCE_DIR has to be
    // defined as a quoted string when the tests are built.
    const auto result = SheetImport(folder.dm(), ImportKind::get(ImportKind::Income))
                            .run(WorkbookReader::readSheet1(QStringLiteral(ORVALO_SOURCE_DIR "/tests/fixtures/import/income.xls")));
    EXPECT_EQ(result.count, 3);
    // The third row shows that an amount of 0 is booked like others, and that 29 February is
    // accepted in a leap year; 2023-2-29 is among the refusals above.
    EXPECT_EQ(rows("SELECT IDate, IName, IMoney, AName, FName FROM InTable ORDER BY ID"),
              QStringLiteral("2024-01-05 工资 12345000 工商银行 爸爸|2024-01-06 奖金 3000 现金 妈妈|"
                             "2024-02-29 利息 0 工商银行 爸爸"));
    EXPECT_TRUE(LedgerCheck::run(folder.db(), QStringLiteral("家")).ok());
}

} // namespace
