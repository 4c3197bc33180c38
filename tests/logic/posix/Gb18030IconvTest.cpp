#include "core/Gb18030.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace orvalo;

namespace {

// glibc's own converter, strictly: nothing when it refuses the input. An ASCII letter goes first,
// or the converter takes a leading U+FEFF for a byte order mark and drops it.
std::optional<QByteArray> convert(const char *to, const char *from, const QByteArray &input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray in = 'a' + input;
    QByteArray out(input.size() * 4 + 16, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const bool done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0
                      && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!done)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    if (!out.startsWith('a'))
        return std::nullopt;
    return out.sliced(1);
}

std::optional<QString> iconvDecode(const QByteArray &code)
{
    const std::optional<QByteArray> utf8 = convert("UTF-8", "GB18030", code);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8('a' + *utf8).sliced(1); // Qt would drop a leading U+FEFF too
}

} // namespace

// The table is made from glibc's charmap; glibc's converter is separate code and must agree on
// every two-byte code, every four-byte code of the BMP's range and each plane past it.
TEST(Gb18030Iconv, DecodesEveryCodeAsGlibcDoes)
{
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x30; trail <= 0xFF; ++trail) {
            const char code2[] = {char(lead), char(trail)};
            const QByteArray code(code2, 2);
            ASSERT_EQ(gb18030::decode(code), iconvDecode(code)) << code.toHex().constData();
        }
    for (int b1 = 0x81; b1 <= 0xE3; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    if (b1 > 0x84 && b1 < 0x90)
                        break; // no codes between the BMP's and the planes'
                    if (b1 >= 0x90 && (b3 - 0x81) % 16 != 0)
                        continue; // past the BMP one formula: a sample of each plane
                    const char code4[] = {char(b1), char(b2), char(b3), char(b4)};
                    const QByteArray code(code4, 4);
                    ASSERT_EQ(gb18030::decode(code), iconvDecode(code)) << code.toHex().constData();
                }
}

TEST(Gb18030Iconv, EncodesEveryBmpCharacterAsGlibcDoes)
{
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text{QChar(char16_t(c))};
        ASSERT_EQ(gb18030::encode(text), convert("GB18030", "UTF-8", text.toUtf8())) << std::hex << unsigned(c);
    }
}
