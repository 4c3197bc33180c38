/*
 * Pins down the short codes that quickCode builds from Chinese names, mixed text and symbols.
 * Tables of name, options, length limit and expected code go through one checking helper. A last
 * test walks the whole ideograph range and compares the initials with the full syllables, so a
 * wrong table entry shows up even for a character that no example uses.
 */
#include "core/QuickCode.h"

#include <gtest/gtest.h>

#include <set>

using orvalo::quickCode;

namespace {

// The options add up as bits, as the expected codes show: 1 writes whole syllables instead of
// initials, 2 puts '?' for a character without a reading, and 4 keeps symbols and spaces. So 3
// turns 给付 into "?FU", while 1 gives just "FU".
struct Case {
    const char *name;
    int options;
    int maxLength;
    const char *expected;
};

void checkCases(std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        // EXPECT_EQ lets the remaining cases run after a mismatch, and the message names the
        // input, since all cases share this line.
        EXPECT_EQ(quickCode(QString::fromUtf8(c.name), c.options, c.maxLength),
                  QString::fromUtf8(c.expected))
            << "name=\"" << c.name << "\" options=" << c.options << " maxLength=" << c.maxLength;
    }
}

} // namespace

TEST(QuickCode, DefaultCodesOfTypicalNames)
{
    checkCases({
        {"工资", 2, 255, "GZ"},
        {"银行卡", 2, 255, "YHK"},
        {"电子账户", 2, 255, "DZZH"},
        {"ATM取款", 2, 255, "ATMQK"},
        {"atm取款", 2, 255, "ATMQK"},
        {"3号-楼", 2, 255, "3HL"},
        {"给付", 2, 255, "?F"},
        {"①号", 2, 255, "1H"},
        {"Ｂ超", 2, 255, "BC"},
        {"ｂ超", 2, 255, "bC"},
        {"Ωα", 2, 255, "OA"},
        {"网银", 2, 255, "WY"},
        {"", 2, 255, ""},
        {" ,.;-_ !()", 2, 255, ""},
        // readings chosen by hand for characters with several
        {"行长重还乐朝调都会率种", 2, 255, "HZZHLCTDHLZ"},
        {"佛", 2, 255, "?"},
        {"给", 2, 255, "?"},
        {"髟", 2, 255, "?"},
        {"谁", 2, 255, "S"},
        {"嗯", 2, 255, "E"},
    });
}

TEST(QuickCode, SymbolRows)
{
    // A numbered symbol can yield two digits: ⅰⅹ gives 1 and 10, hence "110". Likewise a Greek
    // letter can yield two letters, as Θ gives "TH", even when only initials are asked for.
    checkCases({
        // numbered symbols of row 0xA2 become their digits
        {"ⅰⅹ", 2, 255, "110"},
        {"⒈⒛", 2, 255, "120"},
        {"⑴⒇", 2, 255, "120"},
        {"①⑩", 2, 255, "110"},
        {"㈠㈩", 2, 255, "110"},
        {"ⅠⅫ", 2, 255, "112"},
        {"第⑿期", 2, 7, "D12Q"},
        // full-width ASCII keeps letters and digits as they are
        {"Ａｚ０９", 2, 255, "Az09"},
        {"＃％＋　", 0, 255, ""},
        // Greek, two-letter transliterations included
        {"ΑΘΦΧΨω", 2, 255, "ATHPHKHPSO"},
        {"βθψ", 1, 255, "BTHPS"},
        // punctuation, kana, pinyin letters and 〇 have no reading
        {"、。", 2, 255, "??"},
        {"、。", 0, 255, ""},
        {"あé〇", 2, 255, "???"},
        {"工资【月】", 2, 255, "GZ?Y?"},
        {"工资（月）", 2, 255, "GZY"},
    });
}

TEST(QuickCode, OptionsAndLength)
{
    // 300 characters exceed the default limit of 255, so this also proves that the default cuts
    // the code and uses initials.
    const QString longName(300, QChar(0x94F6)); // 银
    EXPECT_EQ(quickCode(longName), QString(255, QLatin1Char('Y')));
    EXPECT_EQ(quickCode(longName, 2, 10), QString(10, QLatin1Char('Y')));

    // The limit counts letters of the code, not characters of the name, so 银行 cut at 5 ends inside
    // the second syllable as "YINHA". Zero or negative limits and negative options give an empty
    // code.
    checkCases({
        {"银行卡", 1, 255, "YINHANGKA"},
        {"率女略", 1, 255, "LVNVLVE"},
        {"给付", 0, 255, "F"},
        {"给付", 1, 255, "FU"},
        {"给付", 3, 255, "?FU"},
        {"3号-楼 a", 2, 255, "3HLA"},
        {"3号-楼 a", 6, 255, "3H-L A"},
        {"银行", 1, 5, "YINHA"},
        {"银行卡", 2, 0, ""},
        {"银行卡", 2, -1, ""},
        {"银行卡", -1, 255, ""},
        {"银行卡", -2, 255, ""},
        // characters GBK cannot encode turn into a single '?' byte
        {"한국", 2, 255, ""},
        {"한국", 4, 255, "??"},
        {"x😀y", 4, 255, "X?Y"},
        {"x😀y", 2, 255, "XY"},
    });
}

// Every CJK unified ideograph of GBK's core block has one reading except a
// known handful; whole-syllable codes must agree with the initials.
TEST(QuickCode, UnifiedIdeographTable)
{
    const QString expectedWithout = QString::fromUtf8("仏兙兡嗧坲桛梻烪瓧瓰瓱瓼甅佛给覅髟");
    std::set<char16_t> without;
    for (QChar ch : expectedWithout)
        without.insert(ch.unicode());

    // Collecting the characters without a reading and comparing sets at the end catches both a
    // lost reading and an unexpected new one.
    std::set<char16_t> found;
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u) {
        const QString ch(QChar{u});
        const QString initial = quickCode(ch);
        const QString whole = quickCode(ch, 1);
        ASSERT_EQ(initial.size(), 1) << "U+" << std::hex << unsigned(u);
        if (initial == QLatin1String("?")) {
            found.insert(u);
            // Option 1 lacks the '?' bit, so a character without a reading vanishes from the
            // whole-syllable code.
            EXPECT_TRUE(whole.isEmpty()) << "U+" << std::hex << unsigned(u);
            continue;
        }
        ASSERT_TRUE(initial[0] >= QLatin1Char('A') && initial[0] <= QLatin1Char('Z'))
            << "U+" << std::hex << unsigned(u);
        ASSERT_GE(whole.size(), 1);
        ASSERT_LE(whole.size(), 6);
        EXPECT_EQ(whole[0], initial[0]) << "U+" << std::hex << unsigned(u);
        for (QChar c : whole)
            ASSERT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) << "U+" << std::hex << unsigned(u);
    }
    EXPECT_EQ(found, without);
}
