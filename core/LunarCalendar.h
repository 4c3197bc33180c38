#pragma once

#include <QDate>
#include <QString>

namespace orvalo::LunarCalendar {

// Packed lunar date: day in bits 0-4, month in bits 5-8, year in bits 9-20, bit 21 for a leap
// month; 0 outside the table (27 January 1990 to 10 February 2051).
quint32 lunarDate(const QDate &date);
// "农历二零二四年一月初一", or "输入越界" outside the table.
QString lunarText(const QDate &date);
// The status-bar date line: Gregorian date, lunar text and weekday.
QString dateLine(const QDate &date);

} // namespace orvalo::LunarCalendar
