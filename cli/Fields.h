#pragma once

#include <QDate>
#include <QString>

namespace orvalo::cli {

// A day as the tool takes it (YYYY-MM-DD); anything else is bad usage.
QDate parseDate(const QString &text);
// A row's ID: a positive whole number; anything else is bad usage.
qint64 parseId(const QString &text);
// A field of a tab-separated row: tabs, line breaks and backslashes cannot break the row.
QString escaped(QString field);

} // namespace orvalo::cli
