#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvalo {

// Exact money: a count of ten-thousandths, the scale of the old Currency type.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromYuan(qint64 yuan) { return fromUnits(yuan * Scale); }

    // Typed amounts have at most this many integer digits (the ten-character amount boxes), so a
    // single amount can never come near the 64-bit range.
    static constexpr int MaxIntegerDigits = 10;

    // Accepts an optional sign, up to ten integer digits, an optional point with up to four decimals,
    // and thousands separators between digit groups. Anything else is refused; tooLarge is set when
    // the text is a number with too many digits.
    static std::optional<Money> parse(const QString &text, bool *tooLarge = nullptr);

    // The sum or difference, or nothing when it would leave the 64-bit range.
    static std::optional<Money> checkedAdd(Money a, Money b);
    static std::optional<Money> checkedSubtract(Money a, Money b);

    static QString tooLargeMessage();   // a typed amount with too many digits
    static QString outOfRangeMessage(); // a result that would leave the exact range

    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }

    // "1,234.50": thousands separators, two decimals, rounded half away from zero.
    QString toDisplay() const;
    // "1234.5": no separators, no trailing zeros beyond two decimals ("1234.50", "0.1234").
    QString toPlain() const;

    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    constexpr Money operator-() const { return fromUnits(-m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_units = 0;
};

// Percentage a / b * 100 in hundredths of a percent, rounded half away from zero.
qint64 percentHundredths(Money a, Money b);
// The fraction a / b in hundredths ("0.50" is 50), rounded half away from zero; 0 when b is 0.
qint64 ratioHundredths(Money a, Money b);
// Formats hundredths ("4000" -> "40.00") with thousands separators.
QString formatHundredths(qint64 hundredths);

// A sum as a plain decimal; nothing for the empty sum over no rows.
inline QString plainOrEmpty(const std::optional<Money> &sum)
{
    return sum ? sum->toPlain() : QString();
}
// A sum as a window's label shows it ("1,234.50"); nothing for the empty sum over no rows.
inline QString displayOrEmpty(const std::optional<Money> &sum)
{
    return sum ? sum->toDisplay() : QString();
}

} // namespace orvalo
