/*
 * Reads an .xls by letting LegacyWorkbook::readSheet fill a local SheetCollector, whose sheet() is
 * then returned.
 */
#include "import/logic/LegacyWorkbook.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/WorkbookReader.h"

namespace orvalo {

WorkbookSheet readXlsSheet(const QString &path, const QString &sheetName)
{
    SheetCollector collector;
    LegacyWorkbook::readSheet(path, sheetName, collector);
    return collector.sheet();
}

} // namespace orvalo
