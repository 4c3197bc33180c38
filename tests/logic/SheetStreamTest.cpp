// A workbook booked as it is read (SheetImport::runFile) against the same workbook read whole and
// booked (SheetImport::run): the same rows booked, the same refusal, the same book.
#include "core/ValidationError.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// What one import left behind, compared field by field through the defaulted operator==. A refused
// import never gets to assign its Result, so count and endedAt stay -1, which tells it from an
// import that booked 0 rows.
struct Outcome
{
    int count = -1, endedAt = -1;
    bool cancelled = false;
    QString refusal;
    QString book;
    bool operator==(const Outcome &) const = default;
};

// Runs one import and turns its ending into values. Only ValidationError becomes a refusal; an
// exception of another type leaves the function and fails the test.
Outcome importInto(TestFolder &f, ImportKind::Id kind, const QString &file, bool streamed, const Progress &progress = {})
{
    Outcome o;
    try {
        SheetImport import(f.dm(), ImportKind::get(kind));
        // Reading the whole sheet happens inside the try as well, so a ValidationError thrown
        // while reading is recorded the same way as one thrown while booking.
        const SheetImport::Result r = streamed ? import.runFile(file, progress) : import.run(WorkbookReader::readSheet1(file), progress);
        o.count = r.count;
        o.endedAt = r.endedAt;
        o.cancelled = r.cancelled;
    } catch (const ValidationError &e) {
        // The field comes first, so a test can match just "amount:" or go on into the message, as
        // "amount:第 2 行" does.
        o.refusal = e.field + QLatin1Char(':') + e.message;
    }
    // Read after a refusal too, so rows left behind by a refused import would show as a
    // difference.
    o.book = wholeBook(f.db());
    return o;
}

// Imports the file both ways into two equal books; the outcomes must be equal.
Outcome bothWays(ImportKind::Id kind, const QString &file, const Progress &progress = {})
{
    // Two folders, so neither import meets rows the other has booked. Both get the same book name,
    // as the dumps are compared as text.
    TestFolder whole, streamed;
    for (TestFolder *f : {&whole, &streamed}) {
        f->addBook(QStringLiteral("家"));
        f->values().CurrentBook = QStringLiteral("家");
    }
    const Outcome a = importInto(whole, kind, file, false, progress);
    const Outcome b = importInto(streamed, kind, file, true, progress);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.endedAt, b.endedAt);
    EXPECT_EQ(a.cancelled, b.cancelled);
    EXPECT_EQ(a.refusal.toStdString(), b.refusal.toStdString());
    // Compared as a bool, so a mismatch does not print two whole books.
    EXPECT_TRUE(a.book == b.book);
    // The streamed outcome stands for both, since each field has just been compared.
    return b;
}

const QStringList Income{"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"};
const QStringList Transfer{"日期", "原账户", "到账账户", "转账金额", "家庭成员", "备注"};

const auto sheet = &sheetWithHeadings;

// The amount is a QVariant so that a case can pass text such as 十元 where a number belongs.
QVariantList income(int day, const QVariant &amount = 10)
{
    return {QStringLiteral("2024-1-%1").arg(day), QStringLiteral("工资"), amount, QStringLiteral("工行"), QStringLiteral("爸爸"),
            QStringLiteral("r")};
}

QVariantList transfer(const char *from, const char *to)
{
    // Five cells under six headings: the remark is left out.
    return {QStringLiteral("2024-1-1"), QString::fromUtf8(from), QString::fromUtf8(to), 5, QStringLiteral("爸爸")};
}

TEST(SheetStream, BookedAsReadItIsTheSameImportAsReadWhole)
{
    TestFolder files;
    struct Case
    {
        const char *name;
        ImportKind::Id kind;
        SheetData data;
        QString expected; // the refusal's start, or empty when booked
    };
    // Days run 1 to 28 and start again, so each date exists in January, while the amounts 1 to
    // 9000 are all different: row 29 is day 1 again but amount 29. A lost or repeated row
    // therefore changes the book.
    QList<QVariantList> many;
    for (int i = 0; i < 9000; ++i)
        many << income(1 + i % 28, 1 + i);
    // No case states a row count. Where the data ends is held by comparing count, endedAt and book
    // between the two ways.
    const QList<Case> cases{
        {"rows booked", ImportKind::Income, sheet(Income, {income(1), income(2), income(3)}), {}},
        {"thousands of rows", ImportKind::Income, sheet(Income, many), {}},
        {"a blank row ends the data", ImportKind::Income, sheet(Income, {income(1), {QStringLiteral("  ")}, income(2)}), {}},
        {"a row left out ends the data", ImportKind::Income, sheet(Income, {income(1), {}, income(2), {}, income(3)}), {}},
        {"blank rows at the end", ImportKind::Income, sheet(Income, {income(1), {}, {QStringLiteral(" ")}}), {}},
        {"a heading missing", ImportKind::Income, sheet(Income.mid(0, 5), {income(1)}), "heading:"},
        {"nothing but headings", ImportKind::Income, sheet(Income, {}), {}},
        {"a bad row", ImportKind::Income, sheet(Income, {income(1), income(2, QStringLiteral("十元"))}), "amount:"},
        {"the engines refuse a row", ImportKind::Transfer, sheet(Transfer, {transfer("甲", "乙"), transfer("甲", "甲")}), "destination:"},
        // Every row is checked before the engines' refusal counts: the bad row after it is the refusal.
        {"a bad row after one the engines refuse", ImportKind::Transfer,
         sheet(Transfer, {transfer("甲", "乙"), transfer("甲", "甲"), transfer("甲", ""), transfer("甲", "乙")}), "name:"},
        {"rows after a bad row are not checked", ImportKind::Income,
         sheet(Income, {income(1, QStringLiteral("x")), income(2, QStringLiteral("y"))}), "amount:第 2 行"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = files.path(QStringLiteral("sheet.xlsx"));
        writeXlsx(file, c.data);
        const Outcome o = bothWays(c.kind, file);
        // An empty prefix would match any refusal, so a case that should be booked needs its own
        // check.
        if (c.expected.isEmpty())
            EXPECT_TRUE(o.refusal.isEmpty()) << o.refusal.toStdString();
        else
            EXPECT_TRUE(o.refusal.startsWith(c.expected)) << o.refusal.toStdString();
    }
    // An empty workbook, and one whose rows are out of order (read whole instead).
    const QString file = files.path(QStringLiteral("odd.xlsx"));
    // A sheet without rows has no headings either and is refused for that.
    writeZip(file, minimalWorkbook(""));
    EXPECT_TRUE(bothWays(ImportKind::Income, file).refusal.startsWith("heading:"));
    // Row 3 stands before row 2. Row 1 holds just one of the six headings, so both ways must end
    // in the same heading refusal.
    writeZip(file, minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>日期</t></is></c></row>"
                                   "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>2024-1-1</t></is></c></row>"
                                   "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>2024-1-2</t></is></c></row>"));
    EXPECT_TRUE(bothWays(ImportKind::Income, file).refusal.startsWith("heading:"));
}

TEST(SheetStream, CancelledAfterSomeRowsItBooksNothing)
{
    TestFolder files;
    QList<QVariantList> rows;
    // 500 rows, so that stopping at 200 falls in the middle of the data.
    for (int i = 0; i < 500; ++i)
        rows << income(1 + i % 28);
    const QString file = files.path(QStringLiteral("sheet.xlsx"));
    writeXlsx(file, sheet(Income, rows));
    TestFolder f;
    f.addBook(QStringLiteral("家"));
    f.values().CurrentBook = QStringLiteral("家");
    // Taken after the book is added, so the comparison at the end sees just what the import did.
    const QString before = wholeBook(f.db());
    qint64 told = 0;
    const Outcome o = importInto(f, ImportKind::Income, file, true, [&](qint64 done, qint64) {
        told = done;
        return done < 200;
    });
    EXPECT_TRUE(o.cancelled);
    // told keeps the last number reported: 200 means the import stopped at the first false answer
    // and did not report further rows.
    EXPECT_EQ(told, 200);
    EXPECT_EQ(o.book, before);
}

} // namespace
