/*
 * Counts open plans by comparing PDate as text, which follows date order as long as both sides are
 * yyyy-MM-dd.
 */
#include "plans/logic/DuePlans.h"

#include "core/Database.h"

namespace orvalo {

qint64 dueTodayCount(Database &db, const QString &book, const QString &todayText)
{
    return db.scalarInt(QStringLiteral("SELECT count(*) FROM UPlan WHERE BName = ? AND PState = ? AND PDate <= ?"),
                        book, QStringLiteral("否"), todayText)
        .value_or(0);
}

} // namespace orvalo
