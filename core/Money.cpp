/*
 * Reads typed amounts into exact ten-thousandths, adds and subtracts them with an overflow check,
 * and supplies the refusal messages. Display, plain text and quotients are handed to WideMoney, so
 * single amounts and wide sums share one set of rules.
 */
#include "core/Money.h"

#include "core/WideMoney.h"

#include <QRegularExpression>

namespace orvalo {

std::optional<Money> Money::parse(const QString &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // Separators must form full groups of three: "1,234" passes, "1,23" does not. Both number
    // parts are optional here, so a bare sign or point is refused below.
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
    // Leading zeros do not count towards the digit limit, but trailing zeros in the fraction do:
    // "1.50000" is too long.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > MaxIntegerDigits || fraction.size() > 4) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    // Padding gives the decimals their place value: "12.5" is 120000 + 5000. The sign comes last,
    // so "-0.5" keeps it although its whole part is 0.
    units += fraction.leftJustified(4, QLatin1Char('0')).toLongLong();
    if (match.captured(1) == QLatin1String("-"))
        units = -units;
    return fromUnits(units);
}

std::optional<Money> Money::checkedAdd(Money a, Money b)
{
    qint64 sum = 0;
    // The builtin returns true on overflow; the plain operators of Money make no such check.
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

// One set of display rules for stored and computed figures.
QString Money::toDisplay() const
{
    return WideMoney(*this).toDisplay();
}

QString Money::toPlain() const
{
    return WideMoney(*this).toPlain();
}

// A quotient that does not exist counts as 0. 1 against 4 gives 2500, that is 25.00 percent.
qint64 percentHundredths(Money a, Money b)
{
    return qint64(WideMoney::quotient(a, b, 10000).value_or(0));
}

qint64 ratioHundredths(Money a, Money b)
{
    return qint64(WideMoney::quotient(a, b, 100).value_or(0));
}

QString formatHundredths(qint64 hundredths)
{
    return WideMoney::formatHundredths(hundredths);
}

} // namespace orvalo
