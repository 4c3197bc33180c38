#pragma once

#include <QString>

namespace orvalo {

class Database;

// Plans of the book not yet executed whose date is today or earlier.
qint64 dueTodayCount(Database &db, const QString &book, const QString &todayText);

} // namespace orvalo
