/*
 * Composes a workbook's title from the export's own data, and the page footer from the web
 * address.
 */
#include "reports/logic/ListExport.h"

namespace orvalo {

QString ListExport::title() const
{
    // Book B with suffix -S gives B-S, and with a date range B-S（from至to）.
    QString title = book + titleSuffix;
    if (dateRange)
        title += QStringLiteral("（") + dateRange->first + QStringLiteral("至") + dateRange->second + QStringLiteral("）");
    return title;
}

QString exportFooter(const QString &webAddress)
{
    QString address = webAddress;
    address.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("Orvalo ") + address + QStringLiteral(" 共&N页，第&P页");
}

} // namespace orvalo
