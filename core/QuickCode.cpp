/*
 * Builds a short typing code from a name, usually the first letter of each Chinese character's
 * reading. The name is first turned into GBK bytes, because the tables of readings and symbols are
 * indexed by GBK lead and trail byte. quickCode() then walks those bytes, handling single ones
 * itself and passing pairs to appendDoubleByte(), until the text is used up or the length is
 * reached.
 */
#include "QuickCode.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

namespace orvalo {
namespace {

#include "QuickCodeTable.inc"

constexpr int kWholeSyllables = 1;
constexpr int kMarkUnknown = 2;
constexpr int kKeepOtherAscii = 4;

// Greek letters of row 0xA6, upper and lower case share one order.
constexpr const char *kGreek[24] = {"A", "B", "G", "D", "E",  "Z",  "E",  "TH",
                                    "I", "K", "L", "M", "N",  "X",  "O",  "P",
                                    "R", "S", "T", "U", "PH", "KH", "PS", "O"};

// GBK double-byte code of a BMP character, 0 when GBK has none.
unsigned gbkCode(char16_t u)
{
    // The unified range is a direct array lookup; everything else is a binary search, which needs
    // kOtherGbk sorted by its unicode field.
    if (u >= kUnifiedFirst && u <= kUnifiedLast)
        return kUnifiedGbk[u - kUnifiedFirst];
    const auto *end = std::end(kOtherGbk);
    const auto *it = std::lower_bound(std::begin(kOtherGbk), end, u,
                                      [](const GbkPair &p, char16_t v) { return p.unicode < v; });
    return (it != end && it->unicode == u) ? it->gbk : 0;
}

// The name as the code page 936 conversion would produce it: what GBK
// cannot encode becomes one '?' per character, surrogate pairs included.
QByteArray toGbk(const QString &name)
{
    QByteArray out;
    out.reserve(name.size() * 2);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        // Both halves are consumed together, otherwise one character would leave two question
        // marks.
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        const unsigned code = gbkCode(u);
        if (code == 0) {
            out.append('?');
        } else {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        }
    }
    return out;
}

bool isAsciiAlnum(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int toUpperAscii(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

void appendDoubleByte(QString &out, int lead, int trail, int options)
{
    // Symbols of this row can add several characters at once, and a trail byte below the table
    // gives '?' whatever the options say.
    if (lead == 0xA2) {
        if (trail >= 0xA1)
            out += QLatin1StringView(kNumberedSymbols[trail - 0xA1]);
        else
            out += QLatin1Char('?');
        return;
    }
    if (lead == 0xA3) {
        // Full-width forms lie 0x80 above their ASCII codes: trail 0xC1 gives 0x41, 'A', and 0xE1
        // gives 0x61, 'a'. Anything but a letter or digit adds nothing.
        const int c = trail - 0x80;  // full-width ASCII keeps its case
        if (isAsciiAlnum(c))
            out += QLatin1Char(char(c));
        return;
    }
    if (lead == 0xA6) {
        // The two cases start 0x20 apart, so 0xA1 and 0xC1 both give index 0, "A", and 0xB8 and
        // 0xD8 both give index 23, the last entry.
        if (trail >= 0xA1 && trail <= 0xB8)
            out += QLatin1StringView(kGreek[trail - 0xA1]);
        else if (trail >= 0xC1 && trail <= 0xD8)
            out += QLatin1StringView(kGreek[trail - 0xC1]);
        return;
    }
    // The readings are stored row by row, kTrailCount entries for each lead byte; entry 0 means
    // that the character has no reading.
    const int syllable = kReadings[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)];
    if (syllable == 0) {
        if (options & kMarkUnknown)
            out += QLatin1Char('?');
        return;
    }
    const char *text = kSyllables[syllable];
    if (options & kWholeSyllables) {
        for (const char *p = text; *p; ++p)
            out += QLatin1Char(char(toUpperAscii(*p)));
    } else {
        out += QLatin1Char(char(toUpperAscii(text[0])));
    }
}

} // namespace

QString quickCode(const QString &name, int options, int maxLength)
{
    QString out;
    if (options < 0 || maxLength <= 0)
        return out;
    const QByteArray bytes = toGbk(name);
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && out.size() < maxLength) {
        const int c = static_cast<unsigned char>(bytes[i]);
        const int n = i + 1 < size ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // A last byte has no partner and gets n = 0, so it is handled as a single byte. The '?'
        // that toGbk() puts for an unencodable character also comes this way: it is dropped unless
        // kKeepOtherAscii is set, and kMarkUnknown does not affect it.
        if (c < 0x81 || n < 0x40) {
            if (isAsciiAlnum(c))
                out += QLatin1Char(char(toUpperAscii(c)));
            else if ((options & kKeepOtherAscii) && c < 0x80)
                out += QLatin1Char(char(c));
            ++i;
        } else {
            appendDoubleByte(out, c, n, options);
            i += 2;
        }
    }
    // The loop tests the length only before each character, and one character may add several
    // letters: a five-letter syllable with maxLength 3 is added whole, then cut to three.
    out.truncate(maxLength);
    return out;
}

} // namespace orvalo
