#include "import/logic/NumberFormat.h"

#include "import/logic/CellText.h"

#include <QRegularExpression>
#include <cmath>

namespace orvalo {

namespace {

// What a format code's first section shows, read outside quoted text, escapes and brackets.
NumberFormat ofCode(const QString &code)
{
    NumberFormat f;
    f.date = CellText::isDateFormat(-1, code);
    if (f.date)
        return f;
    int decimals = -1;
    bool afterPoint = false, fixed = true;
    CellText::forEachShown(code, [&](QChar c) {
        if (c == QLatin1Char(';'))
            return false; // the first section, for positive numbers
        // Percentages, exponents, fractions, texts and times of day ("hh:mm:ss.000") show no fixed decimals.
        if (QStringLiteral("%Ee/@hHsS").contains(c)) {
            fixed = false;
            return false;
        }
        if (c == QLatin1Char('.') && decimals < 0) {
            decimals = 0;
            afterPoint = true;
        } else if (afterPoint && (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?'))) {
            ++decimals;
        } else {
            afterPoint = false;
        }
        return true;
    });
    if (!fixed)
        return {};
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return {};
    f.decimals = decimals < 0 ? 0 : decimals;
    return f;
}

// "33.3333333333333" rounded half away from zero to the given decimals, digit by digit.
QString roundDecimal(const QString &text, int decimals)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    QString kept = whole + digits.mid(point + 1, decimals);
    if (digits.at(point + 1 + decimals) >= QLatin1Char('5')) {
        qsizetype i = kept.size() - 1;
        for (; i >= 0 && kept[i] == QLatin1Char('9'); --i)
            kept[i] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept[i].unicode() + 1);
    }
    QString out = kept.left(kept.size() - decimals) + QLatin1Char('.') + kept.right(decimals);
    const bool zero = !out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative && !zero ? QLatin1Char('-') + out : out;
}

} // namespace

NumberFormat NumberFormat::of(int formatId, const QString &code)
{
    if (!code.isEmpty())
        return ofCode(code);
    if (CellText::isDateFormat(formatId, QString()))
        return {.date = true};
    switch (formatId) {
    case 1: case 3: case 5: case 6: case 37: case 38: case 41: case 42:
        return {.decimals = 0};
    case 2: case 4: case 7: case 8: case 39: case 40: case 43: case 44:
        return {.decimals = 2};
    default:
        return {};
    }
}

QString NumberFormat::show(double value, bool from1904) const
{
    if (date)
        return CellText::date(value, from1904);
    const QString text = CellText::number(value);
    if (decimals < 2 || decimals > 4 || !std::isfinite(value))
        return text;
    // The decimals as the number reads in a general cell: a tiny number written with an exponent
    // is spelt out first.
    const QString plain = text.contains(QLatin1Char('e')) ? QString::number(value, 'f', 20) : text;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0 || plain.size() - point - 1 <= 4)
        return text;
    return roundDecimal(plain, decimals);
}

} // namespace orvalo
