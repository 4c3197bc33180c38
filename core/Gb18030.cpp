/*
 * Converts bytes to UTF-16 text and back through two included tables: an array indexed by two-byte
 * code, and runs of consecutive characters for four-byte codes. Decoding reads the tables directly
 * and picks the form from the second byte. Encoding searches reverse indexes built from the same
 * tables on first use. Either direction gives up on the whole input at the first sequence it
 * cannot convert, so a caller gets complete output or nothing.
 */
#include "core/Gb18030.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace orvalo::gb18030 {

namespace {

struct GbFourByteRun
{
    uint32_t linear; // the first code's place among all four-byte codes
    char32_t first;  // its character; the run's codes name consecutive characters
    uint32_t count;
};

#include "Gb18030Table.inc"

constexpr int TwoByteTrails = 190; // 0x40–0x7E and 0x80–0xFE

// Numbers the codes row by row, 190 trails to a lead, closing the gap at 0x7F: B0 A1 gives 47 *
// 190 + 96 = 9026. -1 means the pair lies outside the two-byte area.
int twoByteIndex(uint8_t lead, uint8_t trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail > 0xFE)
        return -1;
    return (lead - 0x81) * TwoByteTrails + (trail < 0x7F ? trail - 0x40 : trail - 0x41);
}

bool isFourByteDigit(uint8_t b)
{
    return b >= 0x30 && b <= 0x39;
}

bool isFourByteLetter(uint8_t b)
{
    return b >= 0x81 && b <= 0xFE;
}

// Takes the last run starting at or before linear, which needs kGbFourByte sorted by linear. A
// place beyond that run's count falls in a gap and gives 0.
char32_t fourByteCharacter(uint32_t linear)
{
    const auto *after = std::upper_bound(std::begin(kGbFourByte), std::end(kGbFourByte), linear,
                                         [](uint32_t l, const GbFourByteRun &run) { return l < run.linear; });
    if (after == std::begin(kGbFourByte))
        return 0;
    const GbFourByteRun &run = *std::prev(after);
    return linear - run.linear < run.count ? char32_t(run.first + (linear - run.linear)) : 0;
}

// Characters to codes, made once: two-byte codes first, for the characters both forms name.
class Encoder
{
public:
    Encoder()
    {
        // When several codes hold one character, the lowest is kept. Index 9026 splits back into
        // row 47 and offset 96, so B0 A1.
        for (int i = 0; i < int(std::size(kGbTwoByte)); ++i)
            if (kGbTwoByte[i] != 0 && !m_twoByte.contains(kGbTwoByte[i]))
                m_twoByte.insert(kGbTwoByte[i], uint16_t(((0x81 + i / TwoByteTrails) << 8) | trail(i % TwoByteTrails)));
        // Sorted anew by character, because append searches by character while the table is
        // searched by linear.
        for (const GbFourByteRun &run : kGbFourByte)
            m_runs.insert(std::upper_bound(m_runs.begin(), m_runs.end(), run, byCharacter), run);
    }

    bool append(char32_t c, QByteArray &out) const
    {
        if (c < 0x80) {
            out.append(char(c));
            return true;
        }
        const auto two = m_twoByte.constFind(c);
        if (two != m_twoByte.constEnd()) {
            out.append(char(two.value() >> 8)).append(char(two.value() & 0xFF));
            return true;
        }
        auto after = std::upper_bound(m_runs.begin(), m_runs.end(), c,
                                      [](char32_t x, const GbFourByteRun &run) { return x < run.first; });
        if (after == m_runs.begin())
            return false;
        const GbFourByteRun &run = *std::prev(after);
        if (c - run.first >= run.count)
            return false;
        // Peels off the digits from the last byte backwards, in bases 10, 126 and 10, undoing the
        // sum in decode. 39417 yields 7, 35, 1 and 3, so the bytes are 84 31 A4 37.
        uint32_t linear = run.linear + (c - run.first);
        char code[4];
        code[3] = char(0x30 + linear % 10), linear /= 10;
        code[2] = char(0x81 + linear % 126), linear /= 126;
        code[1] = char(0x30 + linear % 10), linear /= 10;
        code[0] = char(0x81 + linear);
        out.append(code, 4);
        return true;
    }

private:
    static int trail(int offset) { return offset < 0x3F ? 0x40 + offset : 0x41 + offset; }
    static bool byCharacter(const GbFourByteRun &a, const GbFourByteRun &b) { return a.first < b.first; }

    QHash<char32_t, uint16_t> m_twoByte;
    std::vector<GbFourByteRun> m_runs; // by character
};

} // namespace

std::optional<QString> decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (b[i] < 0x80) {
            text.append(QChar(b[i++]));
            continue;
        }
        // 0 stands for failure; a real NUL byte was already taken as ASCII above. A lead byte at
        // the very end also leaves it 0.
        char32_t c = 0;
        // Two-byte trails start at 0x40, so a digit here can only mean the four-byte form.
        if (i + 1 < size && isFourByteDigit(b[i + 1])) {
            if (i + 3 < size && isFourByteLetter(b[i]) && isFourByteLetter(b[i + 2]) && isFourByteDigit(b[i + 3]))
                c = fourByteCharacter(((uint32_t(b[i] - 0x81) * 10 + (b[i + 1] - 0x30)) * 126 + (b[i + 2] - 0x81)) * 10
                                      + (b[i + 3] - 0x30));
            // This may pass the end after a cut-off code, but c is then still 0 and the function
            // returns before reading again.
            i += 4;
        } else if (i + 1 < size) {
            const int index = twoByteIndex(b[i], b[i + 1]);
            c = index < 0 ? 0 : kGbTwoByte[index];
            i += 2;
        }
        if (c == 0)
            return std::nullopt;
        if (c > 0xFFFF) {
            const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
            text.append(QStringView(pair, 2));
        } else {
            text.append(QChar(char16_t(c)));
        }
    }
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    static const Encoder encoder;
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // The halves are joined first because the indexes hold whole characters; a high half
        // without its low one is refused below.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return std::nullopt;
        }
        if (!encoder.append(c, out))
            return std::nullopt;
    }
    return out;
}

} // namespace orvalo::gb18030
