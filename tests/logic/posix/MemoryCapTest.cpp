// Address-space caps need setrlimit and forked death tests, which only POSIX systems have.
#include "import/logic/BillReader.h"
#include "import/logic/WorkbookReader.h"
#include "tests/support/BillFiles.h"
#include "tests/support/SheetFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace orvalo;
using namespace orvalo::test;

namespace {

// In a child: caps the address space a little above what is in use, then reads. A refusal exits
// 0; a file read whole exits 1; memory running out that escapes the reader ends the child.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

[[noreturn]] void readUnderCap(const std::function<void()> &read)
{
    // What the test freed before is still heap inside the address space: it is used up first (and
    // never given back: the child ends), so the cap leaves the reader only its headroom.
    for (const size_t size : {size_t(16) << 10, size_t(1) << 10, size_t(64)}) {
        const qint64 start = addressSpace();
        while (addressSpace() < start + (1 << 20))
            for (int i = 0; i < 256; ++i)
                if (!std::malloc(size))
                    break;
    }
    const qint64 used = addressSpace();
    const rlimit cap{rlim_t(used + (4 << 20)), rlim_t(used + (4 << 20))};
    setrlimit(RLIMIT_AS, &cap);
    try {
        read();
    } catch (const WorkbookError &e) {
        std::fprintf(stderr, "refused: %s\n", e.what());
        std::fflush(stderr);
        std::_Exit(0);
    }
    std::_Exit(1);
}

} // namespace

TEST(MemoryCap, RunningOutOfMemoryIsTheImportsErrorNeverACrash)
{
    QTemporaryDir dir;
    const auto path = [&](const QString &name) { return dir.filePath(name); };
    // Each capped read runs in a fresh run of this test alone: what earlier tests freed and left
    // mapped would otherwise feed the reader beyond its cap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QList<QStringList> trades;
    for (int i = 0; i < 100000; ++i)
        trades << QStringList{"2024-02-01 09:00:00", "商户消费", QStringLiteral("商户%1").arg(i), "商品", "支出", "¥32.00",
                              "零钱", "支付成功", QStringLiteral("42%1").arg(i, 12, 10, QChar('0')), "/", "/"};
    const QString bill = path(QStringLiteral("large.csv"));
    writeBill(bill, BillFile::WeChatCsv, trades);
    QByteArray rows;
    for (int r = 1; r <= 100000; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (char c = 'A'; c <= 'F'; ++c)
            rows += "<c r=\"" + QByteArray(1, c) + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>文字" + QByteArray::number(r)
                    + "</t></is></c>";
        rows += "</row>";
    }
    const QString sheet = path(QStringLiteral("large.xlsx"));
    writeZip(sheet, minimalWorkbook(rows));
    const std::function<void()> readBill = [&] { BillReader::read(bill); };
    const std::function<void()> readSheet = [&] { WorkbookReader::readSheet1(sheet); };
    // Both read whole without the cap.
    ASSERT_NO_THROW(readBill());
    ASSERT_NO_THROW(readSheet());
    EXPECT_EXIT(readUnderCap(readBill), ::testing::ExitedWithCode(0), "refused: ");
    EXPECT_EXIT(readUnderCap(readSheet), ::testing::ExitedWithCode(0), "refused: ");
}

