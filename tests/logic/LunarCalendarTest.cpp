/*
 * Checks the conversion of Gregorian dates to lunar ones in three forms: Chinese text, a packed
 * integer and the full date line.
 */
#include "core/LunarCalendar.h"

#include <gtest/gtest.h>

using namespace orvalo;

TEST(LunarCalendar, TextsOfTheTableEdgesLeapMonthsAndYears)
{
    // The first and last convertible days sit next to the days just outside them, which give the
    // out-of-range text instead of a date.
    const struct
    {
        QDate date;
        const char *text;
    } cases[] = {
        {QDate(1990, 1, 26), "输入越界"},
        {QDate(1990, 1, 27), "农历一九九零年一月初一"},
        {QDate(2000, 1, 1), "农历一九九九年十一月二十五"},
        {QDate(2017, 8, 21), "农历二零一七年六月(闰)三十"},
        {QDate(2017, 7, 22), "农历二零一七年六月二十九"}, // the month before the 30-day leap month has 29
        {QDate(2017, 7, 23), "农历二零一七年六月(闰)初一"},
        {QDate(2023, 3, 22), "农历二零二三年二月(闰)初一"},
        {QDate(2024, 2, 10), "农历二零二四年一月初一"},
        {QDate(2024, 2, 29), "农历二零二四年一月二十"},
        {QDate(2024, 2, 19), "农历二零二四年一月初十"},
        {QDate(2024, 2, 20), "农历二零二四年一月十一"},
        {QDate(2051, 2, 10), "农历二零五零年十二月二十九"},
        {QDate(2051, 2, 11), "输入越界"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LunarCalendar::lunarText(c.date), QString::fromUtf8(c.text)) << c.date.toString().toStdString();
}

TEST(LunarCalendar, PackedValueCarriesYearMonthDayAndLeapBit)
{
    // The day takes bits 0 to 4, the month bits 5 to 8, the year bits 9 to 20, and bit 21 marks a
    // leap month. An out-of-range date packs to 0.
    const quint32 packed = LunarCalendar::lunarDate(QDate(2017, 8, 21));
    EXPECT_EQ(packed & 0x1F, 30u);
    EXPECT_EQ((packed >> 5) & 0xF, 6u);
    EXPECT_EQ((packed >> 9) & 0xFFF, 2017u);
    EXPECT_TRUE(packed & (1u << 21));
    EXPECT_EQ(LunarCalendar::lunarDate(QDate(1990, 1, 26)), 0u);
}

TEST(LunarCalendar, DateLineOfTheSpringFestival2024)
{
    EXPECT_EQ(LunarCalendar::dateLine(QDate(2024, 2, 10)),
              QStringLiteral("公历2024年02月10日 农历二零二四年一月初一  星期六"));
    EXPECT_TRUE(LunarCalendar::dateLine(QDate(2024, 2, 11)).endsWith(QStringLiteral("  星期日")));
}
