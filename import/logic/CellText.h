#pragma once

#include <QString>
#include <functional>

namespace orvalo::CellText {

// A number as a spreadsheet shows it in a general cell: at most 15 significant digits, so
// 0.1 + 0.2 computed in the sheet reads "0.3".
QString number(double value);

// A date cell's serial day as "yyyy-mm-dd" (the time of day dropped); the number itself when it
// is no day a spreadsheet can show.
QString date(double serial, bool from1904);

// Whether a number format shows a date: its format code when the workbook gives one, else the
// built-in format of the id.
bool isDateFormat(int formatId, const QString &code);

// Calls shown with each character of a format code that is no quoted text, escape or bracketed
// part, until it returns false.
void forEachShown(const QString &code, const std::function<bool(QChar)> &shown);

} // namespace orvalo::CellText
