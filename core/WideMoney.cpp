/*
 * Formats, rounds and divides 128-bit amounts in integer arithmetic, and rebuilds a sum that SQL
 * delivered in two halves. Formatting takes the sign off first and puts it back last, because
 * digits() handles only non-negative values.
 */
#include "core/WideMoney.h"

#include <limits>

namespace orvalo {

namespace {

using Units = WideMoney::Units;

Units magnitudeOf(Units v) { return v < 0 ? -v : v; }

// Decimal digits of a non-negative value; QString::number has no 128-bit form.
QString digits(Units v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString text;
    while (v > 0) {
        text.prepend(QLatin1Char(char('0' + int(v % 10))));
        v /= 10;
    }
    return text;
}

// Works from the right, so an insertion never shifts a position still to come: "1234567" gets
// commas at 4, then 1. Stopping at 0 keeps "123" free of a leading comma.
QString groupThousands(QString text)
{
    for (qsizetype i = text.size() - 3; i > 0; i -= 3)
        text.insert(i, QLatin1Char(','));
    return text;
}

// Rounds half away from zero for a positive divisor. Division truncates, so negatives are
// mirrored: by 100, 12350 gives 124 and -12350 gives -124.
Units roundDiv(Units value, Units divisor)
{
    const Units half = divisor / 2;
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

QString sign(Units v) { return v < 0 ? QStringLiteral("-") : QString(); }

} // namespace

std::optional<Money> WideMoney::narrow() const
{
    if (m_units < std::numeric_limits<qint64>::min() || m_units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return Money::fromUnits(qint64(m_units));
}

QString WideMoney::toDisplay() const
{
    return formatHundredths(roundDiv(m_units, Money::Scale / 100));
}

QString WideMoney::toPlain() const
{
    const Units magnitude = magnitudeOf(m_units);
    // Without the padding, 5 units would read ".5" instead of ".0005". Trimming stops at two
    // places, so 12345000 gives "1234.50".
    QString fraction = digits(magnitude % Money::Scale).rightJustified(4, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return sign(m_units) + digits(magnitude / Money::Scale) + QLatin1Char('.') + fraction;
}

std::optional<Units> WideMoney::quotient(WideMoney part, WideMoney whole, qint64 scale)
{
    if (whole.isZero())
        return std::nullopt;
    Units num = part.m_units * scale;
    Units den = whole.m_units;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Doubling both sides adds an exact half even when den is odd. For 1 / 8 at scale 100, (200 +
    // 8) / 16 gives 13.
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
}

QString WideMoney::formatHundredths(Units hundredths)
{
    const Units magnitude = magnitudeOf(hundredths);
    return sign(hundredths) + groupThousands(digits(magnitude / 100)) + QLatin1Char('.')
        + digits(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

WideMoney WideMoney::fromHalves(qint64 highSum, qint64 lowSum)
{
    // The low half is never negative, even for negative values: -1 splits into -1 and 4294967295,
    // and -4294967296 + 4294967295 is -1 again.
    return fromUnits(Units(highSum) * (Units(1) << 32) + lowSum);
}

QString splitSum(const QString &expression)
{
    return QStringLiteral("sum((%1) >> 32), sum((%1) & 4294967295)").arg(expression);
}

} // namespace orvalo
