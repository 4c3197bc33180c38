#include "import/logic/CellText.h"
#include "core/platform/Platform.h"
#include "import/logic/LegacyWorkbookScan.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/WorkbookReader.h"

#include <QFile>
#include <freexl.h>

namespace orvalo {

namespace {

class Handle
{
public:
    explicit Handle(const QString &path)
    {
        m_status = freexl_open(platform::fopenPath(path).constData(), &m_handle);
    }
    ~Handle()
    {
        // Closed even when opening failed, as the library asks.
        if (m_handle)
            freexl_close(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return m_status == FREEXL_OK && m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
    int m_status = FREEXL_OK;
};

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

QString cellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(v.value.double_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        // A date cell gives its day; the time of day is dropped.
        return QString::fromUtf8(v.value.text_value).left(10);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

WorkbookSheet readXlsSheet(const QString &path, const QString &sheetName)
{
    // Declarations are checked before FreeXL allocates by them.
    const LegacyWorkbookScan scan = LegacyWorkbookScan::scan(path, sheetName);
    Handle book(path);
    if (!book.ok())
        damaged();
    unsigned int count = 0;
    if (freexl_get_info(book.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        damaged();
    int index = -1;
    for (unsigned int i = 0; i < count && i <= 0xFFFF && index < 0; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.get(), static_cast<unsigned short>(i), &name) == FREEXL_OK && name
            && (sheetName.isEmpty() || QString::fromUtf8(name).compare(sheetName, Qt::CaseInsensitive) == 0))
            index = int(i);
    }
    if (index < 0)
        throw WorkbookError(QStringLiteral("EXCEL文件中没有工作表 %1！").arg(sheetName));
    if (freexl_select_active_worksheet(book.get(), static_cast<unsigned short>(index)) != FREEXL_OK)
        damaged();
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book.get(), &rows, &columns) != FREEXL_OK)
        damaged();
    if (rows > unsigned(WorkbookLimits::Rows) || qint64(rows) * columns > WorkbookLimits::LegacyCells)
        throw WorkbookError(WorkbookReader::tooLargeMessage());
    SheetCollector collector;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(book.get(), r, c, &value) != FREEXL_OK)
                damaged();
            collector.put(int(r) + 1, c, cellText(value));
        }
    }
    // FreeXL leaves formula cells empty; the result the file stored is what the sheet shows.
    for (const LegacyWorkbookScan::Formula &f : scan.formulas) {
        if (f.result)
            collector.put(f.row + 1, f.column, *f.result);
        else
            collector.markUncomputed(f.row + 1, f.column);
    }
    return collector.sheet();
}

} // namespace orvalo
