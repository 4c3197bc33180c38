#include "import/logic/CellText.h"

#include <QDate>
#include <cmath>

namespace orvalo::CellText {

QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const QString text = QString::number(value, 'g', 15);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString date(double serial, bool from1904)
{
    // The last day a spreadsheet shows is 9999-12-31.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466)
        return number(serial);
    const qint64 day = qint64(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
    // The 1900 system counts a 29 February 1900 that never was: serial 60.
    if (day == 60)
        return QStringLiteral("1900-02-29");
    const QDate base = day < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return base.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
}

bool isDateFormat(int formatId, const QString &code)
{
    // A workbook may give the code of any id, built-in ones too (82 "dd-mmm-yyyy"): the code decides.
    // Built-in date formats, the Chinese ones among them; times of day (18-21, 32-35, 45-47, 55, 56) are not dates.
    if (code.isEmpty()) {
        switch (formatId) {
        case 14: case 15: case 16: case 17: case 22:
        case 27: case 28: case 29: case 30: case 31: case 36:
        case 50: case 51: case 52: case 53: case 54: case 57: case 58:
            return true;
        default:
            return false;
        }
    }
    // A format code shows a date when it has a day or a year outside quoted text, escapes and brackets.
    bool date = false;
    forEachShown(code, [&](QChar c) {
        const QChar l = c.toLower();
        date = l == QLatin1Char('d') || l == QLatin1Char('y');
        return !date;
    });
    return date;
}

void forEachShown(const QString &code, const std::function<bool(QChar)> &shown)
{
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && !shown(c)) {
            return;
        }
    }
}

} // namespace orvalo::CellText
