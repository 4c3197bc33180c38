/*
 * Pulls one stream out of a compound document held in memory. The constructor of Compound checks
 * the header and builds the allocation table, which chain then follows from sector to sector. The
 * directory is itself such a chain, and its entries give the start and size of the workbook stream
 * and of the root. A large stream is read straight from its chain, a small one through the mini
 * stream that the root entry points to. Any inconsistency ends in WorkbookError, so no partial
 * stream is returned.
 */
#include "import/logic/CompoundDocument.h"

#include "import/logic/BiffBytes.h"
#include "import/logic/WorkbookReader.h"

#include <QString>
#include <QtEndian>
#include <algorithm>

namespace orvalo::CompoundDocument {

namespace {

using BiffBytes::u16;
using BiffBytes::u32;

constexpr quint32 EndOfChain = 0xFFFFFFFE;

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

// The compound document's sectors, every chain followed at most once around the file.
class Compound
{
public:
    explicit Compound(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        // The header reads below reach up to byte 512 (0x4C + 4 * 109), so a shorter file is
        // refused before any of them.
        if (m_bytes.size() < 512 || !m_bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            damaged();
        const quint16 shift = u16(m_bytes, 0x1E);
        if (shift != 9 && shift != 12)
            damaged();
        m_sector = qsizetype(1) << shift;
        // Padding makes every sector whole, so sector can slice without a length check. With
        // 512-byte sectors a file of 1300 bytes grows to 1536, and m_sectors becomes 2 because the
        // header's own slot is not counted.
        if (m_bytes.size() % m_sector)
            m_bytes.append(QByteArray(m_sector - m_bytes.size() % m_sector, '\0'));
        m_sectors = m_bytes.size() / m_sector - 1;
        if (m_sectors <= 0)
            damaged();
        // The sectors of the allocation table: 109 named in the header, the rest in a chain.
        const quint32 fatCount = u32(m_bytes, 0x2C);
        // A table cannot have more sectors than the file, which also bounds the loops and the
        // reserve below by the file's size.
        if (fatCount > quint32(m_sectors))
            damaged();
        QList<quint32> fatSectors;
        for (int i = 0; i < 109 && fatSectors.size() < qsizetype(fatCount); ++i)
            fatSectors << u32(m_bytes, 0x4C + 4 * i);
        quint32 next = u32(m_bytes, 0x44);
        for (qsizetype steps = 0; fatSectors.size() < qsizetype(fatCount); ++steps) {
            if (next >= quint32(m_sectors) || steps > m_sectors)
                damaged();
            const QByteArrayView s = sector(next);
            // The last four bytes of a chained sector link to the next one, so a 512-byte sector
            // names 127 table sectors, not 128.
            for (qsizetype i = 0; i + 4 < m_sector && fatSectors.size() < qsizetype(fatCount); i += 4)
                fatSectors << u32(s, i);
            next = u32(s, m_sector - 4);
        }
        m_fat.reserve(fatSectors.size() * (m_sector / 4));
        for (quint32 f : fatSectors) {
            const QByteArrayView s = sector(f);
            for (qsizetype i = 0; i < m_sector; i += 4)
                m_fat << u32(s, i);
        }
    }

    QByteArrayView bytes() const { return m_bytes; }
    qsizetype sectorSize() const { return m_sector; }

    QByteArrayView sector(quint32 index) const
    {
        if (index >= quint32(m_sectors))
            damaged();
        // Sector 0 follows the header, hence the one added: with 512-byte sectors, sector 2 starts
        // at byte 1536.
        return QByteArrayView(m_bytes).sliced((qsizetype(index) + 1) * m_sector, m_sector);
    }

    // The bytes of a chain of sectors, cut to size when one is given.
    QByteArray chain(quint32 start, qint64 size = -1) const
    {
        QByteArray out;
        quint32 at = start;
        for (qsizetype steps = 0; at != EndOfChain; ++steps) {
            // A chain that loops exceeds the sector count and is refused. The free-sector and
            // other special marks lie beyond the table and are refused too.
            if (steps > m_sectors || at >= quint32(m_fat.size()))
                damaged();
            out += sector(at);
            if (size >= 0 && out.size() >= size)
                break;
            at = m_fat[at];
        }
        if (size >= 0) {
            // With a size given, a chain that ends early is damage, while surplus bytes of the
            // last sector are cut off. Without one, the whole chain is returned.
            if (out.size() < size)
                damaged();
            out.truncate(size);
        }
        return out;
    }

private:
    QByteArray m_bytes;
    qsizetype m_sector = 512;
    qsizetype m_sectors = 0;
    QList<quint32> m_fat;
};

QByteArray streamAt(const Compound &doc, quint32 start, qint64 size, quint32 rootStart, qint64 rootSize)
{
    if (size > doc.bytes().size())
        damaged();
    // The header's cutoff at 0x38 decides where a stream lives: from that size up it has ordinary
    // sectors of its own.
    if (size >= u32(doc.bytes(), 0x38))
        return doc.chain(start, size);
    // A small stream lives in the mini stream, in 64-byte sectors of its own table.
    if (rootSize > doc.bytes().size())
        damaged();
    const QByteArray mini = doc.chain(rootStart, rootSize);
    const QByteArray miniFat = doc.chain(u32(doc.bytes(), 0x3C));
    QByteArray out;
    quint32 m = start;
    for (qsizetype steps = 0; out.size() < size; ++steps) {
        // The index is widened before it is multiplied, so a large one fails the bound instead of
        // wrapping. A stream of 100 bytes takes two rounds, 128 bytes, and is truncated
        // afterwards.
        if (steps > mini.size() / 64 || qsizetype(m) * 64 + 64 > mini.size())
            damaged();
        out += QByteArrayView(mini).sliced(qsizetype(m) * 64, 64);
        m = u32(miniFat, qsizetype(m) * 4);
    }
    out.truncate(size);
    return out;
}

} // namespace

QByteArray workbookStream(QByteArray file)
{
    const Compound doc(std::move(file));
    const QByteArray directory = doc.chain(u32(doc.bytes(), 0x30));
    // Without a root entry the mini stream stays empty, so a small stream that has any bytes is
    // refused as damaged.
    quint32 rootStart = EndOfChain;
    qint64 rootSize = 0;
    struct Found
    {
        quint32 start = 0;
        // Minus one means not found, which keeps an empty stream of size 0 distinct from a missing
        // one.
        qint64 size = -1;
    } workbook, book;
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const QByteArrayView entry = QByteArrayView(directory).sliced(at, 128);
        // The length is in bytes and includes the closing zero: "Workbook" is stored as 18, giving
        // 18 / 2 - 1 = 8 characters. The cap of 64 keeps the name inside its field.
        const quint16 nameBytes = std::min<quint16>(u16(entry, 64), 64);
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(entry.data()), std::max(0, nameBytes / 2 - 1));
        const quint8 type = quint8(entry[66]);
        const Found f{u32(entry, 116), qint64(u32(entry, 120))};
        // Type 5 is the root entry and type 2 a stream. The first stream of a name wins, since
        // later ones find its size already set.
        if (type == 5) {
            rootStart = f.start;
            rootSize = f.size;
        } else if (type == 2 && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 && workbook.size < 0) {
            workbook = f;
        } else if (type == 2 && name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0 && book.size < 0) {
            book = f;
        }
    }
    // A file holding both is read by its newer stream, as Excel reads it.
    const Found chosen = workbook.size >= 0 ? workbook : book;
    if (chosen.size < 0)
        damaged();
    return streamAt(doc, chosen.start, chosen.size, rootStart, rootSize);
}

} // namespace orvalo::CompoundDocument
