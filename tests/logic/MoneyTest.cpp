/*
 * Checks how money text becomes a whole number of units, how units become text again, and how sums
 * behave at the edges. One unit is a ten-thousandth, so 12.5 is held as 125000 in a signed 64-bit
 * integer. Parsing and the checked operations answer with an empty optional when they refuse,
 * which lets the tables list accepted and refused input side by side. The tests use no fixture and
 * share no state, so they can run in any order.
 */
#include "core/Money.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvalo;

TEST(Money, ParsesDecimalTextExactlyAndRefusesTheRest)
{
    const struct
    {
        const char *text;
        // An empty value marks text that must be refused as a whole: "12a" is not read as 12.
        // Commas pass only where they part groups of three digits, so "1,234.50" gives 12345000
        // and "1,23" gives nothing.
        std::optional<qint64> units;
    } cases[] = {
        {"0", 0},
        {"12", 120000},
        {"12.5", 125000},
        {"-500", -5000000},
        {"+3.1234", 31234},
        {".5", 5000},
        {"1,234.50", 12345000},
        {" 7 ", 70000},
        {"0.30", 3000},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.23456", std::nullopt}, // finer than the Currency scale
        {"1,23", std::nullopt},
        {"1e5", std::nullopt},
        {"123456789012345", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto parsed = Money::parse(QString::fromUtf8(c.text));
        // The assertion ends the test on a mismatch, so the amounts below are read only when both
        // optionals hold one.
        ASSERT_EQ(parsed.has_value(), c.units.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->units(), *c.units) << c.text;
        }
    }
}

TEST(Money, DisplaysWithThousandsAndTwoDecimalsAndPlainWithoutSeparators)
{
    const struct
    {
        qint64 units;
        const char *display;
        const char *plain;
    } cases[] = {
        {0, "0.00", "0.00"},
        {12345000, "1,234.50", "1234.50"},
        {-25000000, "-2,500.00", "-2500.00"},
        {1234567891234, "123,456,789.12", "123456789.1234"},
        {49, "0.00", "0.0049"},
        {50, "0.01", "0.005"},
        {-50, "-0.01", "-0.005"},
        {10000000000, "1,000,000.00", "1000000.00"},
    };
    // Display rounds to two decimals with halves going away from zero: 49 units (0.0049) show as
    // 0.00, 50 as 0.01 and -50 as -0.01. Plain text rounds nothing; it keeps up to four decimals
    // and drops trailing zeros down to two.
    for (const auto &c : cases) {
        EXPECT_EQ(Money::fromUnits(c.units).toDisplay(), QString::fromUtf8(c.display)) << c.units;
        EXPECT_EQ(Money::fromUnits(c.units).toPlain(), QString::fromUtf8(c.plain)) << c.units;
    }
}

TEST(Money, SumsStayExact)
{
    // A debt of 0.30 repaid by 0.10 and 0.20 is settled.
    const Money debt = *Money::parse(QStringLiteral("0.30"));
    // In units this is 3000 - 1000 - 2000 = 0, where binary floating point would leave a tiny
    // remainder.
    const Money left = debt - *Money::parse(QStringLiteral("0.10")) - *Money::parse(QStringLiteral("0.20"));
    EXPECT_TRUE(left.isZero());
}

TEST(Money, PercentRoundsHalfAwayFromZero)
{
    // The result counts hundredths of a percent: 400 of 1000 is 40.00 %, hence 4000, and 2 of 3 is
    // 66.666... %, hence 6667. A whole of zero yields 0 instead of a division by zero.
    EXPECT_EQ(percentHundredths(Money::fromYuan(400), Money::fromYuan(1000)), 4000);
    EXPECT_EQ(percentHundredths(Money::fromYuan(1), Money::fromYuan(3)), 3333);
    EXPECT_EQ(percentHundredths(Money::fromYuan(2), Money::fromYuan(3)), 6667);
    EXPECT_EQ(percentHundredths(Money::fromYuan(1), Money()), 0);
    EXPECT_EQ(formatHundredths(123456789), QStringLiteral("1,234,567.89"));
}

TEST(Money, TypedAmountsHoldAtMostTenIntegerDigitsAndFourDecimals)
{
    const struct
    {
        const char *text;
        std::optional<qint64> units;
        // True for a well-formed number with too many digits, false for an accepted amount and for
        // text that is no number, such as "12a".
        bool tooLarge;
    } cases[] = {
        {"9999999999.9999", 99999999999999, false},
        {"-9,999,999,999", -99999999990000, false},
        {"0000000000012", 120000, false}, // leading zeros are no digits of the amount
        {"12345678901", std::nullopt, true},
        {"99,999,999,999", std::nullopt, true},
        {"1.23456", std::nullopt, true},
        {"99999999999999", std::nullopt, true}, // accepted before: sums of a few left the 64-bit range
        {"12a", std::nullopt, false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite of the expected value proves that parse sets the flag on
        // success as well as on refusal.
        bool tooLarge = !c.tooLarge;
        const auto parsed = Money::parse(QString::fromUtf8(c.text), &tooLarge);
        ASSERT_EQ(parsed.has_value(), c.units.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->units(), *c.units) << c.text;
        }
        EXPECT_EQ(tooLarge, c.tooLarge) << c.text;
    }
}

TEST(Money, CheckedArithmeticRefusesResultsOutsideTheRange)
{
    const Money max = Money::fromUnits(std::numeric_limits<qint64>::max());
    const Money min = Money::fromUnits(std::numeric_limits<qint64>::min());
    EXPECT_EQ(Money::checkedAdd(max, Money::fromUnits(-1)), Money::fromUnits(std::numeric_limits<qint64>::max() - 1));
    EXPECT_EQ(Money::checkedAdd(max, Money::fromUnits(1)), std::nullopt);
    EXPECT_EQ(Money::checkedAdd(min, Money::fromUnits(-1)), std::nullopt);
    // Zero minus the minimum would be 2^63, one more than the maximum, so negating the operand and
    // adding would overflow.
    EXPECT_EQ(Money::checkedSubtract(Money(), min), std::nullopt);
    EXPECT_EQ(Money::checkedSubtract(min, Money::fromUnits(-1)), Money::fromUnits(std::numeric_limits<qint64>::min() + 1));
}
