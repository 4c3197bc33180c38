/*
 * Repairs the text that can be copied or searched in a PDF where characters were recorded as
 * radicals or strokes instead of the ideographs they look like. mend() reads the file into memory,
 * visits its fonts and passes each ToUnicode map through mendedMap(), which parses it, replaces
 * the characters and writes it anew. Only the maps change, not the page contents or glyphs. A map
 * that cannot be parsed is skipped, whereas a failure of the file itself throws. The file is
 * replaced only when at least one glyph was mended.
 */
#include "reports/logic/PdfTextLayer.h"

#include "RadicalIdeographs.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvalo::PdfTextLayer {

namespace {

// A PDF larger than this is not ours to mend: a report of a million rows stays far below it.
constexpr qint64 MaxFileSize = qint64(2) << 30;
// A range of one map beyond this many codes is malformed; a font has at most 65536 glyphs.
constexpr quint32 MaxRange = 0x10000;

// Finds the first entry that starts after c; the entry before it is then the only one that can
// contain c, provided the table is sorted and its ranges do not overlap. With ranges 10 to 12 and
// 20 to 21, the value 15 lands on the first, lies past its end and is returned unchanged.
char32_t ideographOf(char32_t c)
{
    const auto &table = radicals::Equivalents; // in the order of the code points, as Unicode lists them
    const auto after = std::upper_bound(std::begin(table), std::end(table), c,
                                        [](char32_t v, const radicals::Equivalent &e) { return v < e.first; });
    if (after == std::begin(table))
        return c;
    const radicals::Equivalent &e = *(after - 1);
    return c <= e.last ? e.ideograph : c;
}

// The tokens of a CMap program, as far as its code maps need them: <hex>, [, ], words; strings,
// names, dictionaries and comments are passed over as words.
class Tokens
{
public:
    // Only a reference is kept, so the text must outlive the tokens.
    explicit Tokens(const std::string &text) : m_text(text) {}

    std::optional<std::string> next()
    {
        const std::string &s = m_text;
        while (m_at < s.size()) {
            const char c = s[m_at];
            if (c == '%') {
                while (m_at < s.size() && s[m_at] != '\n' && s[m_at] != '\r')
                    ++m_at;
            } else if (isSpace(c)) {
                ++m_at;
            } else {
                break;
            }
        }
        if (m_at >= s.size())
            return std::nullopt;
        const size_t start = m_at;
        const char c = s[m_at];
        // Two equal brackets form one dictionary token; a single < opens a hex string instead,
        // which is why the pair is tested first.
        const bool twin = m_at + 1 < s.size() && s[m_at + 1] == c;
        if ((c == '<' || c == '>') && twin) { // a dictionary's brackets
            m_at += 2;
        } else if (c == '<') {
            const size_t end = s.find('>', m_at);
            if (end == std::string::npos)
                throw std::runtime_error("unterminated hex string");
            m_at = end + 1;
        } else if (c == '[' || c == ']') {
            ++m_at;
        } else if (c == '(') {
            // Parentheses nest inside a string and a backslash takes the next character out of the
            // count, so (a\)b(c)) is passed over as one token.
            int depth = 0;
            do {
                if (s[m_at] == '\\')
                    ++m_at;
                else if (s[m_at] == '(')
                    ++depth;
                else if (s[m_at] == ')')
                    --depth;
                ++m_at;
            } while (depth > 0 && m_at < s.size());
        } else {
            // The first character is taken untested, which lets a name start with its slash and
            // makes a stray delimiter move the position on. The word then ends at a space or
            // delimiter, so /A/B gives two tokens.
            ++m_at;
            while (m_at < s.size() && !isSpace(s[m_at]) && std::string_view("<>[]()/%").find(s[m_at]) == std::string_view::npos)
                ++m_at;
        }
        return s.substr(start, m_at - start);
    }

    // Used inside a block, where running out of tokens means its end word is absent; the exception
    // stops the block loops there.
    std::string expect()
    {
        std::optional<std::string> t = next();
        if (!t)
            throw std::runtime_error("the map ends early");
        return *t;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

    const std::string &m_text;
    size_t m_at = 0;
};

bool isHex(const std::string &token)
{
    return token.size() >= 2 && token.front() == '<' && token.back() == '>';
}

std::string hexDigits(const std::string &token)
{
    if (!isHex(token))
        throw std::runtime_error("a hex string was expected");
    std::string digits;
    // White space may stand inside a hex string, so <00 4E> reads as 004E.
    for (const char c : token.substr(1, token.size() - 2))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

struct Code
{
    quint32 value = 0;
    int digits = 4; // written with as many hex digits as the map wrote it
};

Code codeOf(const std::string &token)
{
    const std::string digits = hexDigits(token);
    // Eight digits are the most a 32-bit code can hold.
    if (digits.empty() || digits.size() > 8)
        throw std::runtime_error("bad character code");
    return {quint32(std::stoul(digits, nullptr, 16)), int(digits.size())};
}

// The UTF-16 code units of a destination string.
std::u16string unitsOf(const std::string &token)
{
    // Short strings are filled with zeros on the left to whole units of four digits: <41> becomes
    // 0041. An empty string gives no units.
    std::string digits = hexDigits(token);
    while (digits.size() % 4 != 0)
        digits.insert(digits.begin(), '0');
    std::u16string units;
    for (size_t i = 0; i < digits.size(); i += 4)
        units += char16_t(std::stoul(digits.substr(i, 4), nullptr, 16));
    return units;
}

// Writes exactly the given number of digits, with leading zeros: 0x4E in four digits is 004E.
std::string hexOf(quint32 value, int digits)
{
    static const char *const hex = "0123456789ABCDEF";
    std::string text(size_t(digits), '0');
    for (int i = digits - 1; i >= 0 && value; --i, value >>= 4)
        text[size_t(i)] = hex[value & 0xF];
    return text;
}

struct CMap
{
    std::vector<std::pair<std::string, std::string>> codeSpaces; // as written
    // Sorted by code, so the map is written in ascending order; a code defined twice keeps its
    // last text.
    std::map<quint32, std::pair<int, std::u16string>> glyphs;    // code -> its digits and text
};

CMap parse(const std::string &text)
{
    CMap map;
    Tokens tokens(text);
    // Only the three block openers matter; other words, including the entry count before each
    // block, are passed over.
    while (std::optional<std::string> t = tokens.next()) {
        if (*t == "begincodespacerange") {
            for (std::string lo = tokens.expect(); lo != "endcodespacerange"; lo = tokens.expect())
                map.codeSpaces.emplace_back(lo, tokens.expect());
        } else if (*t == "beginbfchar") {
            for (std::string src = tokens.expect(); src != "endbfchar"; src = tokens.expect()) {
                const Code code = codeOf(src);
                map.glyphs[code.value] = {code.digits, unitsOf(tokens.expect())};
            }
        } else if (*t == "beginbfrange") {
            for (std::string first = tokens.expect(); first != "endbfrange"; first = tokens.expect()) {
                const Code lo = codeOf(first);
                const Code hi = codeOf(tokens.expect());
                // The range is checked before it is expanded into single codes, so a malformed map
                // cannot ask for billions of entries.
                if (hi.value < lo.value || hi.value - lo.value >= MaxRange)
                    throw std::runtime_error("bad code range");
                std::string dst = tokens.expect();
                if (dst == "[") {
                    quint32 code = lo.value;
                    // Each text in the list belongs to the next code. Texts beyond the end of the
                    // range are read up to the bracket but dropped, and codes left without a text
                    // get no entry.
                    for (dst = tokens.expect(); dst != "]"; dst = tokens.expect(), ++code)
                        if (code <= hi.value)
                            map.glyphs[code] = {lo.digits, unitsOf(dst)};
                } else {
                    // Consecutive codes name consecutive texts: the last code unit counts up.
                    std::u16string units = unitsOf(dst);
                    if (units.empty())
                        throw std::runtime_error("empty destination");
                    // The range <0010> <0012> with <4E00> gives 4E00, 4E01 and 4E02. Each code
                    // gets its own entry, so one of them can be mended without touching its
                    // neighbours.
                    for (quint32 code = lo.value; code <= hi.value; ++code) {
                        map.glyphs[code] = {lo.digits, units};
                        ++units.back();
                    }
                }
            }
        }
    }
    return map;
}

// The text with every radical or stroke replaced by its ideograph; true when anything changed.
bool mendText(std::u16string &units)
{
    // Compared as whole code points, because a character beyond the 16-bit range takes two UTF-16
    // units that must not be looked up separately.
    const QList<uint> points = QString::fromStdU16String(units).toUcs4();
    QList<uint> mended;
    for (const uint p : points)
        mended << uint(ideographOf(char32_t(p)));
    if (mended == points)
        return false;
    units = QString::fromUcs4(reinterpret_cast<const char32_t *>(mended.constData()), mended.size()).toStdU16String();
    return true;
}

std::string unitsHex(const std::u16string &units)
{
    std::string hex;
    for (const char16_t u : units)
        hex += hexOf(u, 4);
    return hex;
}

// The map written again in its simplest form: one code and its text a line.
std::string written(const CMap &map)
{
    // The heading is fixed text; only the code spaces and the code texts are carried over from the
    // map that was read.
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    const auto blocks = [&s](size_t count, const char *begin, const char *end, const auto &line) {
        // A CMap block may hold at most 100 entries, so 250 lines become blocks of 100, 100 and
        // 50, each opened with its own count.
        for (size_t first = 0; first < count; first += 100) {
            const size_t n = std::min<size_t>(100, count - first);
            s += std::to_string(n) + " " + begin + "\n";
            for (size_t i = first; i < first + n; ++i)
                s += line(i);
            s += std::string(end) + "\n";
        }
    };
    blocks(map.codeSpaces.size(), "begincodespacerange", "endcodespacerange", [&](size_t i) {
        return map.codeSpaces[i].first + " " + map.codeSpaces[i].second + "\n";
    });
    std::vector<std::string> lines;
    // Each code keeps its digit count, since the width of a code must still match the code spaces.
    for (const auto &[code, glyph] : map.glyphs)
        lines.push_back("<" + hexOf(code, glyph.first) + "> <" + unitsHex(glyph.second) + ">\n");
    blocks(lines.size(), "beginbfchar", "endbfchar", [&](size_t i) { return lines[i]; });
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// The mended map and how many glyphs it mends; nothing when it needs no mending or cannot be read.
std::optional<std::pair<std::string, int>> mendedMap(const std::string &text)
{
    CMap map;
    try {
        map = parse(text);
    } catch (const std::exception &) {
        return std::nullopt; // a map we cannot read is left as the writer made it
    }
    int mended = 0;
    // Counts map entries, not characters: a code whose text holds two radicals adds one.
    for (auto &[code, glyph] : map.glyphs)
        mended += mendText(glyph.second) ? 1 : 0;
    if (mended == 0)
        return std::nullopt;
    // Codes need a code space to be valid, so a map that declared none gets the full two-byte one.
    if (map.codeSpaces.empty())
        map.codeSpaces.emplace_back("<0000>", "<FFFF>");
    return std::make_pair(written(map), mended);
}

} // namespace

int mend(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + in.errorString().toStdString());
    if (in.size() > MaxFileSize)
        throw std::runtime_error("the PDF is too large to mend: " + path.toStdString());
    // The PDF reader works directly on these bytes, so they are held outside the try block and
    // outlive it.
    const QByteArray data = in.readAll();
    in.close();

    int mended = 0;
    std::shared_ptr<Buffer> out;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(path.toStdString().c_str(), data.constData(), size_t(data.size()));
        for (QPDFObjectHandle font : pdf.getAllObjects()) {
            if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font"))
                continue;
            QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
            if (!toUnicode.isStream())
                continue;
            // The stream is decoded before parsing, as a map is usually stored compressed.
            const std::shared_ptr<Buffer> cmap = toUnicode.getStreamData(qpdf_dl_generalized);
            const auto result = mendedMap(std::string(reinterpret_cast<const char *>(cmap->getBuffer()), cmap->getSize()));
            if (!result)
                continue;
            // The new data is plain text, so the filter and its parameters are set to null; the
            // old filter would make readers try to decode it.
            toUnicode.replaceStreamData(result->first, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            mended += result->second;
        }
        // With nothing to mend the file is not written at all.
        if (mended == 0)
            return 0;
        QPDFWriter writer(pdf);
        // The result is built in memory first, so an error while writing the PDF comes before the
        // target file is opened.
        writer.setOutputMemory();
        writer.write();
        out = writer.getBufferSharedPointer();
    } catch (const std::exception &e) {
        throw std::runtime_error("cannot mend the text of " + path.toStdString() + ": " + e.what());
    }

    // Written beside and moved over the original, so a failure leaves the original whole.
    QSaveFile file(path);
    // A short write counts as a failure too. Until commit() succeeds the new bytes are in a
    // temporary file, which is discarded when the function throws.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(out->getBuffer()), qint64(out->getSize())) != qint64(out->getSize())
        || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    return mended;
}

} // namespace orvalo::PdfTextLayer
