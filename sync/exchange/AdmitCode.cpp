/*
 * Spells a device's id and public key as a short code, and brings a typed code to the same
 * spelling so that the two can be compared as strings. normalized checks the form alone; whether
 * the code belongs to a device shows only in comparing it with the result of of().
 */
#include "sync/exchange/AdmitCode.h"

#include "sync/logic/Sodium.h"

#include <cstring>
#include <sodium.h>

namespace orvalo::sync::AdmitCode {

namespace {

const char Alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"; // Crockford's: no I, L, O, U
constexpr int Groups = 6;
constexpr int GroupSize = 4;

} // namespace

QString of(const DeviceId &device, const QByteArray &publicKey)
{
    requireSodium();
    const QByteArray input = device.toBytes() + publicKey;
    // 128 bits, of which the code spells the first 6 * 4 * 5 = 120; the last byte goes unused.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(input.constData()),
                       quint64(input.size()), nullptr, 0);
    QString code;
    int bit = 0;
    for (int g = 0; g < Groups; ++g) {
        if (g)
            code += QLatin1Char('-');
        for (int i = 0; i < GroupSize; ++i, bit += 5) {
            int value = 0;
            // Takes five bits, highest first, across byte borders. A first byte of 10110011 gives
            // 10110 = 22, the letter P; the next symbol joins the remaining 011 to two bits of the
            // second byte.
            for (int b = 0; b < 5; ++b)
                value = (value << 1) | ((hash[(bit + b) / 8] >> (7 - (bit + b) % 8)) & 1);
            code += QLatin1Char(Alphabet[value]);
        }
    }
    return code;
}

QString normalized(const QString &typed)
{
    QString symbols;
    for (QChar c : typed.toUpper()) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        if (c == QLatin1Char('O'))
            c = QLatin1Char('0');
        else if (c == QLatin1Char('I') || c == QLatin1Char('L'))
            c = QLatin1Char('1');
        // The range test comes before the narrowing to char, which would otherwise turn U+0141
        // into an A.
        if (c.unicode() > 127 || !std::strchr(Alphabet, char(c.unicode())))
            return {};
        symbols += c;
    }
    if (symbols.size() != Groups * GroupSize)
        return {};
    QString code;
    for (int g = 0; g < Groups; ++g)
        code += (g ? QStringLiteral("-") : QString()) + symbols.mid(g * GroupSize, GroupSize);
    return code;
}

} // namespace orvalo::sync::AdmitCode
