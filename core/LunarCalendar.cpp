/*
 * Finds the lunar date of a Gregorian day by counting days from a fixed epoch and subtracting
 * month lengths read from one table word per year. The result travels as one packed number, which
 * lunarText unpacks into Chinese numerals and dateLine joins with the Gregorian date and weekday.
 * Dates outside the table become 0, and then a fixed text.
 */
#include "core/LunarCalendar.h"

namespace orvalo::LunarCalendar {

namespace {

// One word per lunar year from 1990: bits 0-11 month lengths (set = 30 days), bits 12-15 the leap code.
constexpr quint16 YearTable[] = {
    0x5F52, 0x0E92, 0x0D26, 0x352E, 0x0A57, 0x8AD6, 0x035A, 0x06D5, 0x5B69, 0x0749,
    0x0693, 0x4A9B, 0x052B, 0x0A5B, 0x2AAE, 0x056A, 0x7DD5, 0x0BA4, 0x0B49, 0x5D53,
    0x0A95, 0x052D, 0x455D, 0x0AB5, 0x9BAA, 0x05D2, 0x0DA5, 0xEEAA, 0x0D4A, 0x0C95,
    0x4A9E, 0x0556, 0x0AD5, 0x2ADA, 0x06D2, 0x6765, 0x0725, 0x064B, 0x5657, 0x0CAB,
    0x055A, 0x356E, 0x0B56, 0xBF52, 0x0B52, 0x0B25, 0xED2B, 0x0A4B, 0x04AB, 0x52BB,
    0x05AD, 0x0B6A, 0x2DAA, 0x0D92, 0x7EA5, 0x0D25, 0x0A55, 0xDA5D, 0x04B6, 0x05B5,
    0x36D6,
};
constexpr int FirstYear = 1990;
constexpr qint64 LastOffset = 22295;

// The first day of lunar year 1990, so offset 0 is month 1, day 1; it must move together with
// FirstYear and the table's first word.
const QDate &epoch()
{
    static const QDate first(1990, 1, 27);
    return first;
}

const QString Numerals[] = {
    QStringLiteral("零"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"),
    QStringLiteral("八"), QStringLiteral("九"), QStringLiteral("十"),
};

// Days start at 1, so a real date is never 0. The leap flag is the top bit, so packed values do
// not sort by date.
quint32 pack(int year, int month, int day, bool leap)
{
    return quint32(day) | (quint32(month) << 5) | (quint32(year) << 9) | (leap ? (1u << 21) : 0u);
}

QString monthText(int month)
{
    return month <= 10 ? Numerals[month] : Numerals[10] + Numerals[month - 10];
}

// Gives 初十 for 10, 十五 for 15, 二十 for 20 and 二十一 for 21: the tens numeral appears only from 20 on.
QString dayText(int day)
{
    if (day <= 10)
        return QStringLiteral("初") + Numerals[day];
    const int tens = day / 10;
    const int units = day % 10;
    return (tens >= 2 ? Numerals[tens] : QString()) + Numerals[10] + (units ? Numerals[units] : QString());
}

} // namespace

quint32 lunarDate(const QDate &date)
{
    qint64 d = epoch().daysTo(date);
    if (!date.isValid() || d < 0 || d > LastOffset)
        return 0;
    // 26 February 1990 is offset 30: month 1 has 29 days, leaving 1, which is month 2, day 2.
    for (int i = 0; i < int(std::size(YearTable)); ++i) {
        const quint16 word = YearTable[i];
        const int code = word >> 12;
        // Codes 1 to 12 name a leap month of 29 days; 13 to 15 mean months 5 to 7 with a leap
        // month of 30.
        const int leapMonth = code == 0 ? 0 : (code <= 12 ? code : code - 8);
        const int leapLength = code >= 13 ? 30 : 29;
        for (int m = 1; m <= 12; ++m) {
            int length = 29 + ((word >> (m - 1)) & 1);
            // With these codes the ordinary month is one day shorter than its bit says: 0xEEAA has
            // bit 5 set, yet month 6 gets 29 days and its leap month 30.
            if (m == leapMonth && code >= 13)
                --length;
            if (d < length)
                return pack(FirstYear + i, m, int(d) + 1, false);
            d -= length;
            // The leap month follows the ordinary month of the same number, so its days are taken
            // off before the next month.
            if (m == leapMonth) {
                if (d < leapLength)
                    return pack(FirstYear + i, m, int(d) + 1, true);
                d -= leapLength;
            }
        }
    }
    return 0;
}

QString lunarText(const QDate &date)
{
    const quint32 packed = lunarDate(date);
    if (packed == 0)
        return QStringLiteral("输入越界");
    const int day = packed & 0x1F;
    const int month = (packed >> 5) & 0xF;
    const int year = (packed >> 9) & 0xFFF;
    const bool leap = packed & (1u << 21);
    QString yearText;
    for (const QChar digit : QString::number(year))
        yearText += Numerals[digit.digitValue()];
    return QStringLiteral("农历") + yearText + QStringLiteral("年") + monthText(month) + QStringLiteral("月")
        + (leap ? QStringLiteral("(闰)") : QString()) + dayText(day);
}

QString dateLine(const QDate &date)
{
    static const QString Weekdays[] = {
        QStringLiteral("  星期一"), QStringLiteral("  星期二"), QStringLiteral("  星期三"),
        QStringLiteral("  星期四"), QStringLiteral("  星期五"), QStringLiteral("  星期六"),
        QStringLiteral("  星期日"),
    };
    // Qt counts weekdays from Monday as 1, hence the - 1. A date outside the lunar table still
    // shows its Gregorian part and weekday.
    return QStringLiteral("公历") + date.toString(QStringLiteral("yyyy")) + QStringLiteral("年")
        + date.toString(QStringLiteral("MM")) + QStringLiteral("月") + date.toString(QStringLiteral("dd"))
        + QStringLiteral("日 ") + lunarText(date) + Weekdays[date.dayOfWeek() - 1];
}

} // namespace orvalo::LunarCalendar
