/*
 * Decodes code page text to QString through one iconv descriptor, opened by the constructor and
 * closed by the destructor. With no converter, or when iconv rejects the bytes, decode() reads the
 * whole input as Latin-1 instead of failing.
 */
#include "import/logic/LegacyCodePage.h"

#include <iconv.h>

namespace orvalo {

namespace {

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 367:
        return "ASCII";
    case 1200:
        return "UTF-16LE";
    case 10000:
    case 32768:
        return "MACINTOSH";
    case 32769:
        return "CP1252";
    default:
        return "CP" + QByteArray::number(codePage);
    }
}

} // namespace

LegacyCodePage::LegacyCodePage(int codePage)
{
    const iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).constData());
    if (cd != iconv_t(-1))
        m_converter = cd;
}

LegacyCodePage::~LegacyCodePage()
{
    if (m_converter)
        iconv_close(iconv_t(m_converter));
}

QString LegacyCodePage::decode(QByteArrayView bytes) const
{
    if (!m_converter || bytes.isEmpty())
        return QString::fromLatin1(bytes);
    // Every byte makes at most one UTF-16 unit in these code pages (two for UTF-16 input: fewer).
    QByteArray out(bytes.size() * 2 + 2, Qt::Uninitialized);
    QByteArray in = bytes.toByteArray();
    char *inPtr = in.data();
    char *outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    // Resets the shift state, since the descriptor is reused and a failed call may have left it
    // midway.
    iconv(iconv_t(m_converter), nullptr, nullptr, nullptr, nullptr);
    if (iconv(iconv_t(m_converter), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return QString::fromLatin1(bytes);
    // outLeft counts unwritten bytes: 3 input bytes give an 8-byte buffer, and 2 left over means 3
    // units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData()),
                              qsizetype(out.size() - qsizetype(outLeft)) / 2);
}

} // namespace orvalo
