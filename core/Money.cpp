#include "core/Money.h"

#include <QRegularExpression>

namespace orvalo {

namespace {

QString groupThousands(QString digits)
{
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

qint64 roundDiv(qint64 value, qint64 divisor)
{
    const qint64 half = divisor / 2;
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

} // namespace

std::optional<Money> Money::parse(const QString &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d+)?(?:\\.(\\d*))?\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    whole.remove(QLatin1Char(','));
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > MaxIntegerDigits || fraction.size() > 4) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    units += fraction.leftJustified(4, QLatin1Char('0')).toLongLong();
    if (match.captured(1) == QLatin1String("-"))
        units = -units;
    return fromUnits(units);
}

std::optional<Money> Money::checkedAdd(Money a, Money b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a.m_units, b.m_units, &sum))
        return std::nullopt;
    return fromUnits(sum);
}

std::optional<Money> Money::checkedSubtract(Money a, Money b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a.m_units, b.m_units, &difference))
        return std::nullopt;
    return fromUnits(difference);
}

QString Money::tooLargeMessage()
{
    return QStringLiteral("金额 最多10位整数、4位小数！请重新录入！");
}

QString Money::outOfRangeMessage()
{
    return QStringLiteral("金额 超出允许范围，未保存！");
}

QString Money::toDisplay() const
{
    return formatHundredths(roundDiv(m_units, Scale / 100));
}

QString Money::toPlain() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString fraction = QString::number(magnitude % Scale).rightJustified(4, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (m_units < 0 ? QStringLiteral("-") : QString())
        + QString::number(magnitude / Scale) + QLatin1Char('.') + fraction;
}

namespace {

// a * scale / b, rounded half away from zero; 0 when b is 0.
qint64 roundedQuotient(Money a, Money b, qint64 scale)
{
    if (b.isZero())
        return 0;
    __int128 num = static_cast<__int128>(a.units()) * scale;
    __int128 den = b.units();
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
    return static_cast<qint64>(q);
}

} // namespace

qint64 percentHundredths(Money a, Money b)
{
    return roundedQuotient(a, b, 10000);
}

qint64 ratioHundredths(Money a, Money b)
{
    return roundedQuotient(a, b, 100);
}

QString formatHundredths(qint64 hundredths)
{
    const qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
    return (hundredths < 0 ? QStringLiteral("-") : QString())
        + groupThousands(QString::number(magnitude / 100)) + QLatin1Char('.')
        + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace orvalo
