/*
 * Chooses a workbook reader by the file's first bytes, whatever its extension, and words failures
 * for the user. readSheet1() runs the actual reading inside guarded(), and messageOf() turns an
 * exception into text.
 */
#include "import/logic/WorkbookReader.h"

#include "import/logic/LegacyWorkbook.h"

#include <QFile>
#include <QtEndian>
#include <new>

namespace orvalo {

namespace {
// Declared ahead because readSheet1() calls it before its definition below.
WorkbookSheet readSheet1Unguarded(const QString &path);
} // namespace

namespace WorkbookReader {

QString damagedMessage()
{
    return QStringLiteral("EXCEL文件已损坏，无法读取！");
}

QString tooLargeMessage()
{
    return QStringLiteral("EXCEL文件的数据太多，无法读取！");
}

QString outOfMemoryMessage()
{
    return QStringLiteral("内存不足，无法读取所选文件！");
}

QString messageOf(const std::exception &failure)
{
    // Casting a pointer gives null for another type, so each kind is tried in turn; a
    // WorkbookError keeps its own message.
    if (const auto *own = dynamic_cast<const WorkbookError *>(&failure))
        return own->message;
    if (dynamic_cast<const std::bad_alloc *>(&failure))
        return outOfMemoryMessage();
    return QStringLiteral("所选文件无法读取！");
}

WorkbookSheet readSheet1(const QString &path)
{
    return guarded([&] { return readSheet1Unguarded(path); });
}

} // namespace WorkbookReader

namespace {

WorkbookSheet readSheet1Unguarded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开文件：%1").arg(path));
    // A shorter file gives fewer bytes and simply fails the tests below.
    const QByteArray head = file.read(8);
    file.close();
    const QString sheet = QStringLiteral("Sheet1");
    // These bytes open any ZIP archive, so the .xlsx reader must itself cope with one that holds
    // no workbook.
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return readXlsxSheet(path, sheet);
    if (head == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return readXlsSheet(path, sheet);
    // Excel 2.x to 4.0 wrote a bare record stream: a BOF record (0x0009, 0x0209, 0x0409) first.
    if (head.size() >= 4) {
        // Bytes 09 02 06 00 give type 0x0209 and length 6, so the file is reported as an old
        // format.
        const quint16 type = qFromLittleEndian<quint16>(head.constData());
        const quint16 length = qFromLittleEndian<quint16>(head.constData() + 2);
        if ((type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 && length <= 16)
            throw WorkbookError(LegacyWorkbook::oldFormatMessage());
    }
    throw WorkbookError(QStringLiteral("所选文件不是EXCEL文件！"));
}

} // namespace

} // namespace orvalo
