/*
 * Opens an .xls file, rebuilds its workbook stream and walks the records once, adding up what all
 * sheets declare and collecting one sheet's formula results. Compound joins sector chains into
 * contiguous bytes, workbookStream picks the stream from the directory, and recordAt cuts it into
 * records for scan. Those records are views into the stream, so it must outlive the walk. The walk
 * relies on file order: the BOUNDSHEET record gives the offset at which the wanted sheet's BOF is
 * later recognised, and a text result comes after its formula.
 */
#include "import/logic/LegacyWorkbookScan.h"

#include "import/logic/CellText.h"
#include "import/logic/WorkbookReader.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace orvalo {

namespace {

// Marks the end of a chain in the allocation table. As a start sector it means an empty chain.
constexpr quint32 EndOfChain = 0xFFFFFFFE;

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

[[noreturn]] void tooLarge()
{
    throw WorkbookError(WorkbookReader::tooLargeMessage());
}

// The offset is signed and checked at both ends, so a field missing from a short record, or a
// negative offset from a subtraction, is reported as damage instead of being read out of bounds.
quint16 u16(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        damaged();
    return qFromLittleEndian<quint16>(b.data() + at);
}

quint32 u32(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        damaged();
    return qFromLittleEndian<quint32>(b.data() + at);
}

// The compound document's sectors, every chain followed at most once around the file.
class Compound
{
public:
    // Loads the whole allocation table up front, because chain() only follows m_fat. The sector
    // size and count must be set first: sector() needs both.
    explicit Compound(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        if (m_bytes.size() < 512 || !m_bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            damaged();
        const quint16 shift = u16(m_bytes, 0x1E);
        if (shift != 9 && shift != 12)
            damaged();
        m_sector = qsizetype(1) << shift;
        // The header fills the first sector's place, hence the minus one: 5120 bytes in 512-byte
        // sectors give 9 sectors, numbered 0 to 8. A partial sector at the end is not counted.
        m_sectors = m_bytes.size() / m_sector - 1;
        if (m_sectors <= 0)
            damaged();
        // The sectors of the allocation table: 109 named in the header, the rest in a chain.
        const quint32 fatCount = u32(m_bytes, 0x2C);
        // The table's own sectors lie in the file, so a higher count is false. The check also
        // bounds the lists filled below.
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
            // The last four bytes name the next sector of this chain, so a 512-byte sector holds
            // 127 entries. A count of 300 takes 109 from the header, 127 from the first chain
            // sector and 64 from the second.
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
        return QByteArrayView(m_bytes).sliced((qsizetype(index) + 1) * m_sector, m_sector);
    }

    // The bytes of a chain of sectors, cut to size when one is given.
    QByteArray chain(quint32 start, qint64 size = -1) const
    {
        QByteArray out;
        quint32 at = start;
        for (qsizetype steps = 0; at != EndOfChain; ++steps) {
            // A chain that loops never reaches its end mark; taking more steps than there are
            // sectors shows that it does.
            if (steps > m_sectors || at >= quint32(m_fat.size()))
                damaged();
            out += sector(at);
            // With a size given, later links are not followed. For 1000 bytes in 512-byte sectors,
            // two sectors are joined and the 1024 bytes cut to 1000.
            if (size >= 0 && out.size() >= size)
                break;
            at = m_fat[at];
        }
        if (size >= 0) {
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

// The "Workbook" (or older "Book") stream of the document.
QByteArray workbookStream(const Compound &doc)
{
    const QByteArray directory = doc.chain(u32(doc.bytes(), 0x30));
    quint32 rootStart = EndOfChain;
    qint64 rootSize = 0;
    // The first matching stream in directory order is taken. A small one also needs the root
    // entry's start and size, so the root entry has to come before it.
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const QByteArrayView entry = QByteArrayView(directory).sliced(at, 128);
        const quint16 nameBytes = std::min<quint16>(u16(entry, 64), 64);
        // The stored length is in bytes and includes the closing zero: 18 for "Workbook" gives 8
        // characters. An unused entry's length of 0 would give -1 and is raised to 0.
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(entry.data()), std::max(0, nameBytes / 2 - 1));
        const quint8 type = quint8(entry[66]);
        const quint32 start = u32(entry, 116);
        const qint64 size = u32(entry, 120);
        if (type == 5) {
            rootStart = start;
            rootSize = size;
        } else if (type == 2 && (name == QLatin1String("Workbook") || name == QLatin1String("Book"))) {
            if (size > doc.bytes().size())
                damaged();
            // The header holds the cutoff: streams of at least this size lie in ordinary sectors.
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
                // The step count stops a looping chain, and the second test keeps the 64 bytes
                // inside the mini stream. A 100-byte stream takes two such sectors and is cut from
                // 128 bytes.
                if (steps > mini.size() / 64 || qsizetype(m) * 64 + 64 > mini.size())
                    damaged();
                out += QByteArrayView(mini).sliced(qsizetype(m) * 64, 64);
                m = u32(miniFat, qsizetype(m) * 4);
            }
            out.truncate(size);
            return out;
        }
    }
    damaged();
}

struct Record
{
    qsizetype offset = 0;
    quint16 type = 0;
    QByteArrayView data;
};

// The record at offset, or none at the end of the stream (a zero record ends it too, as FreeXL reads it).
std::optional<Record> recordAt(QByteArrayView stream, qsizetype offset)
{
    if (offset + 4 > stream.size())
        return std::nullopt;
    const quint16 type = u16(stream, offset);
    const quint16 length = u16(stream, offset + 2);
    if (type == 0 && length == 0)
        return std::nullopt;
    // Too few bytes for a record header count as the end of the stream, but a header whose data
    // runs past the end is damage.
    if (offset + 4 + length > stream.size())
        damaged();
    return Record{offset, type, stream.sliced(offset + 4, length)};
}

namespace Rec {
enum : quint16 {
    Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085, Sst = 0x00FC, Continue = 0x003C, Dimensions = 0x0200,
    Formula = 0x0006, String = 0x0207, Number = 0x0203, Rk = 0x027E, MulRk = 0x00BD, LabelSst = 0x00FD,
    Label = 0x0204, Blank = 0x0201, MulBlank = 0x00BE, BoolErr = 0x0205,
    SharedFormula = 0x04BC, Array = 0x0221, Table = 0x0236,
};
} // namespace Rec

// A BIFF8 string of a STRING record or a sheet name: 8- or 16-bit characters by its flags.
QString biffText(QByteArrayView data, qsizetype at, qsizetype count, bool biff8)
{
    if (!biff8) {
        if (at + count > data.size())
            damaged();
        return QString::fromLatin1(data.sliced(at, count));
    }
    // The flag byte comes before the characters and is not part of count: five wide characters
    // take 1 + 10 bytes. If it is missing, the length check below fails even for a count of 0.
    // BIFF5 texts have no such byte.
    const bool wide = (quint8(data.size() > at ? data[at] : 0) & 1) != 0;
    const qsizetype from = at + 1;
    const qsizetype bytes = count * (wide ? 2 : 1);
    if (from + bytes > data.size())
        damaged();
    if (!wide)
        return QString::fromLatin1(data.sliced(from, bytes));
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        text[i] = QChar(u16(data, from + 2 * i));
    return text;
}

} // namespace

LegacyWorkbookScan LegacyWorkbookScan::scan(const QString &path, const QString &sheetName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开文件：%1").arg(path));
    // Tested before readAll, so an oversized file is never brought into memory.
    if (file.size() > WorkbookLimits::LegacyFileBytes)
        tooLarge();
    const QByteArray stream = workbookStream(Compound(file.readAll()));

    LegacyWorkbookScan result;
    const auto first = recordAt(stream, 0);
    if (!first || first->type != Rec::Bof)
        damaged();
    // Decides the record layouts from here on: any other version is read with the BIFF5 offsets
    // and 8-bit texts.
    const bool biff8 = u16(first->data, 0) == 0x0600;
    qsizetype target = -1;   // the offset of the sheet's own BOF
    qint64 declared = 0;     // cell positions FreeXL will allocate, all sheets
    qint64 sheetCells = 0;   // of the sheet read: its dimensions, or its furthest cell
    bool dimensioned = false;
    int furthestRow = -1, furthestColumn = -1;
    bool inTarget = false;
    qsizetype sstBytes = -1;
    quint32 sstUnique = 0;
    std::optional<qsizetype> pendingString; // a formula whose text result the next STRING record holds
    // Closes a sheet's count at its EOF and adds it to the total for the file. Without a
    // DIMENSIONS record, the box up to the furthest cell counts: row 9 and column 3, both from 0,
    // give 10 * 4 = 40. The starting -1 makes a part without cells count 0.
    auto endSheet = [&] {
        declared += dimensioned ? sheetCells : qint64(furthestRow + 1) * (furthestColumn + 1);
        if (declared > WorkbookLimits::LegacyCells)
            tooLarge();
        sheetCells = 0;
        dimensioned = false;
        furthestRow = furthestColumn = -1;
    };
    quint16 previous = 0;
    qsizetype offset = 0;
    for (auto r = first; r; r = recordAt(stream, offset)) {
        offset = r->offset + 4 + r->data.size();
        const QByteArrayView d = r->data;
        // previous stays at Sst here, so a run of several CONTINUE records is added to the table's
        // size in full.
        if (r->type == Rec::Continue && previous == Rec::Sst) {
            sstBytes += d.size();
            continue;
        }
        previous = r->type;
        const bool between = r->type == Rec::SharedFormula || r->type == Rec::Array || r->type == Rec::Table;
        // Shared formula, array and table records may stand between a formula and its text. Any
        // other record means the text was not stored, so the result becomes none, which differs
        // from an empty text.
        if (pendingString && r->type != Rec::String && !between) {
            result.formulas[*pendingString].result.reset();
            pendingString.reset();
        }
        switch (r->type) {
        case Rec::Bof:
            inTarget = r->offset == target;
            break;
        case Rec::Eof:
            endSheet();
            inTarget = false;
            break;
        case Rec::BoundSheet:
            if (target < 0) {
                const qsizetype count = d.size() > 6 ? quint8(d[6]) : 0;
                // An empty sheet name takes the first sheet listed. Otherwise the first match
                // wins, ignoring case.
                if (sheetName.isEmpty() || biffText(d, 7, count, biff8).compare(sheetName, Qt::CaseInsensitive) == 0)
                    target = u32(d, 0);
            }
            break;
        case Rec::Sst:
            sstUnique = u32(d, 4);
            sstBytes = d.size();
            break;
        case Rec::Dimensions: {
            // FreeXL takes the last row and column as the counts it allocates.
            const qint64 rows = biff8 ? u32(d, 4) : u16(d, 2);
            // The counts run from row and column 0, whatever first row or column is declared:
            // cells only in rows 100 to 109 still count as 110 rows.
            const qint64 columns = biff8 ? u16(d, 10) : u16(d, 6);
            if (rows > WorkbookLimits::Rows || columns > 256)
                tooLarge();
            sheetCells += rows * columns;
            dimensioned = true;
            break;
        }
        case Rec::Formula: case Rec::Number: case Rec::Rk: case Rec::MulRk: case Rec::LabelSst: case Rec::Label: case Rec::Blank: case Rec::MulBlank:
        case Rec::BoolErr: {
            const int row = u16(d, 0);
            int column = u16(d, 2);
            // These records cover a run of columns in one row and end with the last column's
            // number.
            if (r->type == Rec::MulRk || r->type == Rec::MulBlank)
                column = u16(d, d.size() - 2);
            furthestRow = std::max(furthestRow, row);
            furthestColumn = std::max(furthestColumn, column);
            // The furthest cell is tracked above for each sheet, since all of them count towards
            // the limit; results are kept for the target alone.
            if (r->type != Rec::Formula || !inTarget)
                break;
            LegacyWorkbookScan::Formula f{row, u16(d, 2), QString()};
            // The eight result bytes at 6 to 13 are read below without u16's bounds check, so the
            // length must be settled first.
            if (d.size() < 14)
                damaged();
            // These are the top two bytes of the stored double. 0xFFFF there marks a result that
            // is not a number, and byte 6 then tells its kind.
            if (u16(d, 12) != 0xFFFF) {
                const quint64 bits = qFromLittleEndian<quint64>(d.data() + 6);
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                f.result = CellText::number(value);
            } else {
                switch (quint8(d[6])) {
                case 0: // a text, in the STRING record that follows
                    pendingString = result.formulas.size();
                    break;
                case 1:
                    f.result = quint8(d[8]) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    break;
                case 2:
                    f.result = QStringLiteral("#ERROR!");
                    break;
                default:
                    break; // an empty text
                }
            }
            result.formulas << f;
            // Repeated formula records for one cell do not enlarge the sheet's box, so the list
            // needs a limit of its own.
            if (result.formulas.size() > WorkbookLimits::LegacyCells)
                tooLarge();
            break;
        }
        case Rec::String:
            if (pendingString) {
                const qsizetype count = u16(d, 0);
                if (count > WorkbookLimits::TextLength)
                    tooLarge();
                result.formulas[*pendingString].result = biffText(d, 2, count, biff8);
                pendingString.reset();
            }
            break;
        default:
            break;
        }
    }
    if (pendingString)
        result.formulas[*pendingString].result.reset();
    // Every shared string takes at least three bytes of the table; FreeXL reserves the declared count.
    if (sstBytes >= 0 && (qint64(sstUnique) > (sstBytes - 8) / 3 || sstUnique > 2000000))
        tooLarge();
    return result;
}

} // namespace orvalo
