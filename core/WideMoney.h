#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

namespace orvalo {

// A figure computed on reading (a sum of kept totals, a surplus, a total of a report's rows). Stored
// amounts and totals stay in the 64-bit range; their sums and differences may not, so these are
// 128-bit ten-thousandths, which no sum of 64-bit amounts a file can hold comes near. Shown by the
// same rules as Money.
class WideMoney
{
public:
    using Units = __int128;

    constexpr WideMoney() = default;
    constexpr WideMoney(Money m) : m_units(m.units()) {} // widening is always exact
    static constexpr WideMoney fromUnits(Units units) { WideMoney w; w.m_units = units; return w; }

    constexpr Units units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    // The figure as a stored amount, or nothing when it lies outside the 64-bit range.
    std::optional<Money> narrow() const;
    double toDouble() const { return double(m_units) / Money::Scale; }

    QString toDisplay() const; // "1,234.50"
    QString toPlain() const;   // "1234.5"

    constexpr WideMoney operator+(WideMoney o) const { return fromUnits(m_units + o.m_units); }
    constexpr WideMoney operator-(WideMoney o) const { return fromUnits(m_units - o.m_units); }
    constexpr WideMoney operator-() const { return fromUnits(-m_units); }
    WideMoney &operator+=(WideMoney o) { m_units += o.m_units; return *this; }
    WideMoney &operator-=(WideMoney o) { m_units -= o.m_units; return *this; }
    constexpr bool operator==(const WideMoney &) const = default;
    constexpr auto operator<=>(const WideMoney &o) const { return m_units <=> o.m_units; }

    // part / whole × scale, rounded half away from zero; nothing when whole is 0.
    static std::optional<Units> quotient(WideMoney part, WideMoney whole, qint64 scale);
    // Hundredths ("4000" -> "40.00") with thousands separators.
    static QString formatHundredths(Units hundredths);

    // A SQL sum split into a sum of high halves and a sum of low halves of 64-bit values (value >> 32
    // and value & 4294967295), which SQLite adds without leaving its range; see splitSum().
    static WideMoney fromHalves(qint64 highSum, qint64 lowSum);

private:
    Units m_units = 0;
};

// The SQL of the two half sums of a 64-bit column or expression, "sum(x >> 32), sum(x & 4294967295)",
// for WideMoney::fromHalves. Exact for up to 2^31 rows, where sum(x) fails with "integer overflow".
QString splitSum(const QString &expression);

// A sum as a plain decimal, or as a label shows it; nothing for the empty sum over no rows.
inline QString plainOrEmpty(const std::optional<WideMoney> &sum)
{
    return sum ? sum->toPlain() : QString();
}
inline QString displayOrEmpty(const std::optional<WideMoney> &sum)
{
    return sum ? sum->toDisplay() : QString();
}

} // namespace orvalo
