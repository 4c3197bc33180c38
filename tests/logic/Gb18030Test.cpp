#include "core/Gb18030.h"

#include <gtest/gtest.h>

using namespace orvalo;

namespace {

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    return QByteArray(reinterpret_cast<const char *>(std::data(list)), qsizetype(list.size()));
}

} // namespace

// Bytes as glibc's iconv writes them: ASCII, GBK's two-byte codes, four-byte codes in and past the BMP.
TEST(Gb18030, DecodesAndEncodesEachKindOfCode)
{
    const struct
    {
        QString text;
        QByteArray code;
    } cases[] = {
        {QStringLiteral(""), QByteArray()},
        {QStringLiteral("2026-12-01,12.50"), QByteArrayLiteral("2026-12-01,12.50")},
        {QStringLiteral("交易时间,金额（元）"),
         bytes({0xbd, 0xbb, 0xd2, 0xd7, 0xca, 0xb1, 0xbc, 0xe4, ',', 0xbd, 0xf0, 0xb6, 0xee, 0xa3, 0xa8, 0xd4, 0xaa,
                0xa3, 0xa9})},
        {QStringLiteral("¥12"), bytes({0x81, 0x30, 0x84, 0x36, '1', '2'})},
        {QStringLiteral("€ḿ"), bytes({0xa2, 0xe3, 0xa8, 0xbc})},
        {QStringLiteral("𠀀商户"), bytes({0x95, 0x32, 0x82, 0x36, 0xc9, 0xcc, 0xbb, 0xa7})},
        {QString(QChar(0xFFFF)), bytes({0x84, 0x31, 0xa4, 0x39})},
        {QString::fromUcs4(U"\U0010FFFF", 1), bytes({0xe3, 0x32, 0x9a, 0x35})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gb18030::decode(c.code), c.text) << c.code.toHex().constData();
        EXPECT_EQ(gb18030::encode(c.text), c.code) << qPrintable(c.text);
    }
}

TEST(Gb18030, RefusesWhatIsNotGb18030)
{
    const QByteArray refused[] = {
        bytes({0x80}),                   // never a lead byte
        bytes({0xff, 0x41}),             // nor this
        bytes({'a', 0xbd}),              // a two-byte code cut short
        bytes({0xbd, 0x7f}),             // a trail byte no code has
        bytes({0xbd, 0xff}),
        bytes({0x81, 0x30, 0x81}),       // a four-byte code cut short
        bytes({0x81, 0x30, 0x20, 0x30}), // a third byte out of range
        bytes({0x84, 0x31, 0xa5, 0x30}), // past the BMP's codes, before the others start
        bytes({0xe3, 0x32, 0x9a, 0x36}), // past U+10FFFF
    };
    for (const QByteArray &code : refused)
        EXPECT_EQ(gb18030::decode(code), std::nullopt) << code.toHex().constData();
    EXPECT_EQ(gb18030::encode(QStringView(u"a\xD800")), std::nullopt);
    EXPECT_EQ(gb18030::encode(QStringView(u"\xDC00" "b")), std::nullopt);
}

// Every character of the BMP comes back from its code, and every two-byte code from its character.
// Private-use characters may have none: GB18030 gave some of their codes to real characters.
TEST(Gb18030, EveryCharacterRoundTrips)
{
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text{QChar(char16_t(c))};
        const std::optional<QByteArray> code = gb18030::encode(text);
        if (!code && QChar::category(c) == QChar::Other_PrivateUse)
            continue;
        ASSERT_TRUE(code) << std::hex << unsigned(c);
        ASSERT_EQ(gb18030::decode(*code), text) << std::hex << unsigned(c);
    }
    int twoByteCodes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const QByteArray code = bytes({(unsigned char)lead, (unsigned char)trail});
            const std::optional<QString> text = gb18030::decode(code);
            ASSERT_TRUE(text) << code.toHex().constData();
            ASSERT_EQ(gb18030::encode(*text), code) << code.toHex().constData();
            ++twoByteCodes;
        }
    EXPECT_EQ(twoByteCodes, 126 * 190);
}
