#include "import/logic/LegacyDecryption.h"

#include "import/logic/BiffBytes.h"
#include "import/logic/WorkbookReader.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <array>
#include <optional>

namespace orvalo::LegacyDecryption {

namespace {

using BiffBytes::u16;
using BiffBytes::u32;

[[noreturn]] void refused()
{
    throw WorkbookError(passwordMessage());
}

// RC4 itself: a dozen lines, so no cipher provider has to be loaded for a cipher OpenSSL 3 keeps
// among its legacy ones.
class Rc4
{
public:
    explicit Rc4(QByteArrayView key)
    {
        for (int i = 0; i < 256; ++i)
            m_s[i] = quint8(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + m_s[i] + quint8(key[i % key.size()])) & 0xFF;
            std::swap(m_s[i], m_s[j]);
        }
    }
    quint8 next()
    {
        m_i = (m_i + 1) & 0xFF;
        m_j = (m_j + m_s[m_i]) & 0xFF;
        std::swap(m_s[m_i], m_s[m_j]);
        return m_s[(m_s[m_i] + m_s[m_j]) & 0xFF];
    }
    QByteArray apply(QByteArrayView data)
    {
        QByteArray out(data.toByteArray());
        for (char &c : out)
            c = char(quint8(c) ^ next());
        return out;
    }

private:
    std::array<quint8, 256> m_s{};
    int m_i = 0, m_j = 0;
};

QByteArray littleEndian32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray password()
{
    const QString text = QStringLiteral("VelvetSweatshop");
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The key of each 1024-byte block of the stream, by the form of encryption FILEPASS names.
class Keys
{
public:
    explicit Keys(QByteArrayView filePass)
    {
        if (u16(filePass, 0) != 1) // 0: the XOR obfuscation of a password of the user's
            refused();
        const quint16 major = u16(filePass, 2), minor = u16(filePass, 4);
        if (major == 1 && minor == 1) {
            // The standard form: MD5 over the password, then over it with the salt sixteen times.
            const QByteArray salt = filePass.sliced(6, 16).toByteArray();
            const QByteArray h0 = QCryptographicHash::hash(password(), QCryptographicHash::Md5).left(5);
            m_base = QCryptographicHash::hash((h0 + salt).repeated(16), QCryptographicHash::Md5).left(5);
            m_hash = QCryptographicHash::Md5;
            m_keyBytes = 16;
            verify(filePass.sliced(22, 16), filePass.sliced(38, 16));
        } else if ((major == 2 || major == 3 || major == 4) && minor == 2) {
            // The CryptoAPI form: SHA-1 over the salt and the password; the header names the key's size.
            const quint32 headerSize = u32(filePass, 10);
            const qsizetype header = 14;
            if (headerSize < 32 || header + qsizetype(headerSize) + 4 + 16 + 16 + 4 + 20 > filePass.size())
                refused();
            const quint32 keyBits = u32(filePass, header + 16);
            const qsizetype verifier = header + headerSize;
            if (u32(filePass, verifier) != 16)
                refused();
            const QByteArray salt = filePass.sliced(verifier + 4, 16).toByteArray();
            m_base = QCryptographicHash::hash(salt + password(), QCryptographicHash::Sha1);
            m_hash = QCryptographicHash::Sha1;
            m_keyBytes = keyBits == 0 ? 5 : int(keyBits / 8);
            if (m_keyBytes < 5 || m_keyBytes > 16)
                refused();
            verify(filePass.sliced(verifier + 20, 16), filePass.sliced(verifier + 40, 20));
        } else {
            refused();
        }
    }

    QByteArray block(quint32 number) const
    {
        QByteArray key = QCryptographicHash::hash(m_base + littleEndian32(number), m_hash).left(m_keyBytes);
        // A 40-bit key is used as 128 bits, zero-filled.
        if (key.size() == 5 && m_hash == QCryptographicHash::Sha1)
            key.append(QByteArray(11, '\0'));
        return key;
    }

private:
    // The file's verifier decrypts to a value whose hash it also holds only for the right password.
    void verify(QByteArrayView verifier, QByteArrayView verifierHash) const
    {
        Rc4 rc4(block(0));
        const QByteArray plain = rc4.apply(verifier);
        const QByteArray hash = rc4.apply(verifierHash);
        if (QCryptographicHash::hash(plain, m_hash) != hash)
            refused();
    }

    QByteArray m_base;
    QCryptographicHash::Algorithm m_hash = QCryptographicHash::Md5;
    int m_keyBytes = 16;
};

// Records the format leaves unencrypted.
bool clear(quint16 type)
{
    switch (type) {
    case 0x0809: // BOF
    case 0x002F: // FILEPASS
    case 0x0194: // USREXCL
    case 0x0195: // FILELOCK
    case 0x00E1: // INTERFACEHDR
    case 0x0196: // RRDINFO
    case 0x0138: // RRDHEAD
        return true;
    default:
        return false;
    }
}

} // namespace

QString passwordMessage()
{
    return QStringLiteral("EXCEL文件设置了密码，请在 EXCEL 中去掉密码并保存后再导入！");
}

void decrypt(QByteArray &stream, qsizetype filePassAt)
{
    const quint16 length = u16(stream, filePassAt + 2);
    if (filePassAt + 4 + length > stream.size())
        refused();
    const Keys keys(QByteArrayView(stream).sliced(filePassAt + 4, length));
    // The key stream runs over the whole stream by position, 1024 bytes a block, headers included.
    quint32 blockNumber = 0;
    std::optional<Rc4> rc4;
    qsizetype used = 0; // key bytes taken from the current block
    auto keyAt = [&](qsizetype position) {
        const auto wanted = quint32(position / 1024);
        if (!rc4 || wanted != blockNumber || used > position % 1024) {
            blockNumber = wanted;
            rc4.emplace(keys.block(wanted));
            used = 0;
        }
        quint8 k = 0;
        for (; used <= position % 1024; ++used)
            k = rc4->next();
        return k;
    };
    for (qsizetype at = filePassAt + 4 + length; at + 4 <= stream.size();) {
        const quint16 type = u16(stream, at);
        const quint16 size = u16(stream, at + 2);
        const qsizetype data = at + 4;
        if (data + size > stream.size())
            break;
        if (!clear(type)) {
            // A sheet's position in BOUNDSHEET stays clear.
            for (qsizetype p = data + (type == 0x0085 ? 4 : 0); p < data + size; ++p)
                stream[p] = char(quint8(stream[p]) ^ keyAt(p));
        }
        at = data + size;
    }
}

} // namespace orvalo::LegacyDecryption
