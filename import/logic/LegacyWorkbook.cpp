/*
 * Reads one sheet of a BIFF workbook and hands its cells, as the text they show, to a
 * SheetCollector. readSheet() takes the workbook stream out of the compound file, readGlobals()
 * fills Globals, sheetStart() finds the sheet's BOF and readCells() walks the records from there.
 * The globals must be read first, because cells refer to formats and shared strings by index and
 * because an encrypted stream is decrypted in place during that pass. Damage and exceeded limits
 * end the reading with a WorkbookError.
 */
#include "import/logic/LegacyWorkbook.h"

#include "import/logic/CompoundDocument.h"
#include "import/logic/LegacyCodePage.h"
#include "import/logic/LegacyDecryption.h"
#include "import/logic/NumberFormat.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/BiffBytes.h"
#include "import/logic/WorkbookReader.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <optional>

namespace orvalo::LegacyWorkbook {

namespace {

using BiffBytes::u16;
using BiffBytes::u32;

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

[[noreturn]] void tooLarge()
{
    throw WorkbookError(WorkbookReader::tooLargeMessage());
}

quint8 u8(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at >= b.size())
        damaged();
    return quint8(b[at]);
}

double f64(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 8 > b.size())
        damaged();
    // Assembling the bits as an integer first gives the right value on a host of either byte
    // order, and memcpy reads them as a double without an aliasing or alignment problem.
    const quint64 bits = qFromLittleEndian<quint64>(b.data() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// data points into the stream and owns nothing, so the stream's buffer must stay alive and in
// place while a Record is in use.
struct Record
{
    qsizetype offset = 0;
    quint16 type = 0;
    QByteArrayView data;
};

// The record at offset, or none at the end of the stream (a zero record ends it too).
std::optional<Record> recordAt(QByteArrayView stream, qsizetype offset)
{
    if (offset + 4 > stream.size())
        return std::nullopt;
    const quint16 type = u16(stream, offset);
    const quint16 length = u16(stream, offset + 2);
    if (type == 0 && length == 0)
        return std::nullopt;
    // A body that runs past the stream is damage, whereas fewer than four bytes left over merely
    // end the walk.
    if (offset + 4 + length > stream.size())
        damaged();
    return Record{offset, type, stream.sliced(offset + 4, length)};
}

std::optional<Record> after(QByteArrayView stream, const Record &r)
{
    // Four bytes of header come before the data: a record at 100 with 10 bytes of data is followed
    // by one at 114.
    return recordAt(stream, r.offset + 4 + r.data.size());
}

namespace Rec {
enum : quint16 {
    Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085, Sst = 0x00FC, Continue = 0x003C, Dimensions = 0x0200,
    Formula = 0x0006, String = 0x0207, Number = 0x0203, Rk = 0x027E, MulRk = 0x00BD, LabelSst = 0x00FD,
    Label = 0x0204, RString = 0x00D6, Blank = 0x0201, MulBlank = 0x00BE, BoolErr = 0x0205,
    SharedFormula = 0x04BC, Array = 0x0221, Table = 0x0236, FilePass = 0x002F, CodePage = 0x0042,
    DateMode = 0x0022, Format = 0x041E, Xf = 0x00E0,
};
} // namespace Rec

// The bytes of a record and the CONTINUE records after it, read across their boundaries: a
// string's characters carry on in the next record after a new byte of flags.
class Continued
{
public:
    Continued(QByteArrayView stream, const Record &first)
    {
        // Gathers views of the first record and of the unbroken run of CONTINUE records behind it;
        // the first record of another type ends the run.
        m_parts << first.data;
        for (auto r = after(stream, first); r && r->type == Rec::Continue; r = after(stream, *r))
            m_parts << r->data;
    }

    bool atEnd()
    {
        // Also moves the cursor on to the next part that has bytes, in a loop because a CONTINUE
        // record may be empty. After a false result m_parts[m_part] holds at least one unread
        // byte, which the other methods rely on before they index it.
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
        return m_part >= m_parts.size();
    }

    QByteArray raw(qsizetype count)
    {
        // Joins bytes split between records without expecting a flags byte at the boundary; only
        // the characters in text() have one.
        QByteArray out;
        while (out.size() < count) {
            if (atEnd())
                damaged();
            const qsizetype n = std::min(count - out.size(), m_parts[m_part].size() - m_at);
            out += m_parts[m_part].sliced(m_at, n);
            m_at += n;
        }
        return out;
    }
    quint8 byte() { return quint8(raw(1)[0]); }
    quint16 word() { return qFromLittleEndian<quint16>(raw(2).constData()); }
    quint32 dword() { return qFromLittleEndian<quint32>(raw(4).constData()); }
    // The count is 64 bits wide because text() adds a 32-bit size from the file to four bytes per
    // run, which could overflow 32 bits.
    void skip(qint64 count)
    {
        while (count > 0) {
            if (atEnd())
                damaged();
            const qsizetype n = qsizetype(std::min<qint64>(count, m_parts[m_part].size() - m_at));
            m_at += n;
            count -= n;
        }
    }

    // A BIFF8 unicode string of count characters, its flags first.
    QString text(qsizetype count)
    {
        // Bit 0x08 announces a count of formatting runs and bit 0x04 the size of extra data. Both
        // numbers stand before the characters, but what they measure comes after them, so it is
        // skipped at the end.
        quint8 flags = byte();
        qint64 runs = 0, extra = 0;
        if (flags & 0x08)
            runs = word();
        if (flags & 0x04)
            extra = dword();
        QString out;
        while (out.size() < count) {
            // The boundary has to be noticed before atEnd() steps over it, or the new flags byte
            // would be taken for a character. The width may change here, so one string can be part
            // one-byte and part two-byte.
            if (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
                // The characters go on in the next record, with flags of their own.
                atEnd();
                flags = byte();
            }
            if (atEnd())
                damaged();
            const bool wide = flags & 0x01;
            const qsizetype left = m_parts[m_part].size() - m_at;
            // Takes what this record still holds: with 10 characters wanted and 8 bytes left, a
            // wide string takes 4 here and looks for 6 in the next record.
            const qsizetype n = std::min(count - out.size(), wide ? left / 2 : left);
            // A single byte left for a two-byte character gives n = 0, and without this check the
            // loop would never advance.
            if (n == 0)
                damaged();
            const QByteArrayView chars = m_parts[m_part].sliced(m_at, wide ? 2 * n : n);
            if (wide) {
                for (qsizetype i = 0; i < n; ++i)
                    out += QChar(qFromLittleEndian<quint16>(chars.data() + 2 * i));
            } else {
                out += QString::fromLatin1(chars);
            }
            m_at += chars.size();
        }
        // Leaves the cursor at the start of the next string, which readSharedStrings() needs since
        // it reads them back to back.
        skip(4 * runs + extra);
        return out;
    }

private:
    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qsizetype m_at = 0;
};

// What the workbook's globals say about its sheets' cells.
struct Globals
{
    bool biff8 = true;
    bool from1904 = false;
    std::unique_ptr<LegacyCodePage> codePage = std::make_unique<LegacyCodePage>();
    QHash<int, QString> formatCodes;
    QList<NumberFormat> cellFormats; // by XF index
    QStringList strings;
    struct Sheet
    {
        QString name;
        quint32 offset = 0;
    };
    QList<Sheet> sheets;
    // sheetStart() accepts no sheet offset below this and starts its own search here.
    qsizetype end = 0; // the offset after the globals' EOF

    // A short text: a BIFF8 unicode string, or an Excel 95 text in the workbook's code page.
    QString text(QByteArrayView d, qsizetype at, qsizetype count) const
    {
        // Checked before anything is allocated, because the count comes straight from the file.
        if (count > WorkbookLimits::TextLength)
            tooLarge();
        if (!biff8) {
            if (at + count > d.size())
                damaged();
            return codePage->decode(d.sliced(at, count));
        }
        // Only the width bit is looked at here; the characters are expected right after the flags
        // byte and within this one record. Text that may run on into CONTINUE records goes through
        // Continued::text() instead.
        const bool wide = u8(d, at) & 0x01;
        const qsizetype from = at + 1;
        const qsizetype bytes = count * (wide ? 2 : 1);
        if (from + bytes > d.size())
            damaged();
        if (!wide)
            return QString::fromLatin1(d.sliced(from, bytes));
        QString out(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            out[i] = QChar(u16(d, from + 2 * i));
        return out;
    }

    QString show(double value, int xf) const
    {
        // The index comes from the file, so one outside the list falls back to a default
        // NumberFormat rather than failing the import.
        if (xf >= 0 && xf < cellFormats.size())
            return cellFormats[xf].show(value, from1904);
        return NumberFormat{}.show(value, from1904);
    }
};

void readSharedStrings(Globals &g, QByteArrayView stream, const Record &sst)
{
    const quint32 unique = u32(sst.data, 4);
    // Every shared string takes at least three bytes of the table; the declared count is never
    // trusted beyond what the table holds.
    qint64 tableBytes = sst.data.size();
    for (auto r = after(stream, sst); r && r->type == Rec::Continue; r = after(stream, *r))
        tableBytes += r->data.size();
    // Eight bytes of counts come first, and a string needs at least a two-byte length and a flags
    // byte: a table of 38 bytes can hold at most (38 - 8) / 3 = 10 strings.
    if (qint64(unique) > (tableBytes - 8) / 3 || unique > 2000000)
        tooLarge();
    Continued c(stream, sst);
    c.skip(8);
    qint64 kept = 0;
    // A table that ends early just leaves a shorter list; readCells() refuses an index beyond it.
    for (quint32 i = 0; i < unique && !c.atEnd(); ++i) {
        const quint16 count = c.word();
        g.strings << c.text(count);
        // An estimate of the memory a string takes: the QString object, 32 bytes of overhead and
        // two bytes per character.
        kept += sizeof(QString) + 32 + 2 * count;
        if (kept > WorkbookLimits::StringsMemory)
            tooLarge();
    }
}

void readGlobals(Globals &g, QByteArray &stream)
{
    const auto first = recordAt(stream, 0);
    if (!first || first->type != Rec::Bof)
        damaged();
    g.biff8 = u16(first->data, 0) == 0x0600;
    // Matters for the older format only, since BIFF8 texts carry their own width flag. 1252 holds
    // until a CODEPAGE record names another page.
    g.codePage = std::make_unique<LegacyCodePage>(g.biff8 ? 1200 : 1252);
    for (auto r = first; r; r = after(stream, *r)) {
        const QByteArrayView d = r->data;
        switch (r->type) {
        case Rec::FilePass:
            if (!g.biff8)
                throw WorkbookError(LegacyDecryption::passwordMessage());
            // The walk goes on over the same buffer, so decryption must happen before any later
            // record is parsed. The record header lengths stay clear, which keeps the step to the
            // next record valid.
            LegacyDecryption::decrypt(stream, r->offset);
            break;
        case Rec::CodePage:
            if (!g.biff8)
                g.codePage = std::make_unique<LegacyCodePage>(u16(d, 0));
            break;
        case Rec::DateMode:
            g.from1904 = u16(d, 0) == 1;
            break;
        case Rec::Format: {
            const int id = u16(d, 0);
            g.formatCodes.insert(id, g.biff8 ? g.text(d, 4, u16(d, 2)) : g.text(d, 3, u8(d, 2)));
            break;
        }
        case Rec::Xf: {
            if (g.cellFormats.size() > 65536)
                damaged();
            const int id = u16(d, 2);
            // The code is empty when no FORMAT record has given one for this id so far, so a
            // FORMAT record has to come before the XF records that use it. XF records are appended
            // in file order, and that position is the index cells refer to.
            g.cellFormats << NumberFormat::of(id, g.formatCodes.value(id));
            break;
        }
        case Rec::BoundSheet:
            g.sheets << Globals::Sheet{g.text(d, g.biff8 ? 7 : 7, u8(d, 6)), u32(d, 0)};
            break;
        case Rec::Sst:
            if (g.biff8)
                readSharedStrings(g, stream, *r);
            break;
        case Rec::Eof:
            g.end = r->offset + 4;
            return;
        default:
            break;
        }
    }
    // The stream ran out before the globals' EOF, so g.end was not set and no sheet can be
    // located.
    damaged();
}

// The offset of the BOF that starts the sheet: where BOUNDSHEET says, else the sheet's place
// among the substreams after the globals.
qsizetype sheetStart(const Globals &g, QByteArrayView stream, qsizetype index)
{
    const qsizetype named = g.sheets[index].offset;
    // The stored offset is believed only if it lies past the globals and a BOF record really
    // starts there.
    if (named >= g.end && named + 4 <= stream.size() && u16(stream, named) == Rec::Bof)
        return named;
    qsizetype seen = -1;
    int depth = 0;
    for (auto r = recordAt(stream, g.end); r; r = after(stream, *r)) {
        // The order of the tests matters: depth goes up at every BOF, but seen only at an
        // outermost one. For index 1, where sheet 0 embeds a chart, sheet 0 makes seen 0, the
        // chart's BOF is met at depth 1 and not counted, and the next outermost BOF makes seen 1
        // and matches.
        if (r->type == Rec::Bof && depth++ == 0 && ++seen == index)
            return r->offset;
        // Clamped so that a stray EOF cannot push depth below zero and hide the sheets after it.
        if (r->type == Rec::Eof)
            depth = std::max(0, depth - 1);
    }
    damaged();
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    // A code not listed above also shows as #N/A.
    default: return QStringLiteral("#N/A");
    }
}

// Unpacks a number squeezed into 32 bits. Bit 0x02 says the upper 30 bits are a signed integer,
// otherwise they are the top bits of a double; bit 0x01 says the result is to be divided by 100.
// So 0x0000C0E7 has both bits set, its upper part is 12345 and the value is 123.45, while
// 0x3FF00000 has neither and is 1.0.
double rkValue(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        // The cast to a signed type comes before the shift so that negative numbers keep their
        // sign.
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 0x01 ? v / 100 : v;
}

void readCells(const Globals &g, QByteArrayView stream, qsizetype start, SheetCollector &into)
{
    qint64 declared = 0; // cell positions the sheet declares: its dimensions, or its furthest cell
    bool dimensioned = false;
    int furthestRow = -1, furthestColumn = -1;
    // A formula whose text result the next STRING record holds (a plain struct: GCC 12 misreads an
    // optional of it as used uninitialised).
    struct Pending
    {
        bool waiting = false;
        int row = 0, column = 0;
    };
    Pending pendingString;
    int depth = 0;
    // Records count rows from 0 and the collector is given them from 1; columns are passed on as
    // they are.
    auto put = [&](int row, int column, const QString &text) { into.put(row + 1, column, text); };
    for (auto r = recordAt(stream, start); r; r = after(stream, *r)) {
        const QByteArrayView d = r->data;
        if (r->type == Rec::Bof) {
            ++depth;
            continue;
        }
        if (r->type == Rec::Eof) {
            // The sheet's own EOF. This break stands outside the switch, so it leaves the record
            // loop.
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1) // an embedded chart's own records
            continue;
        // These records may stand between a formula and the STRING record with its text, so they
        // do not end the wait.
        const bool between = r->type == Rec::SharedFormula || r->type == Rec::Array || r->type == Rec::Table
                             || r->type == Rec::Continue;
        // Any other record means the text was not stored, and the cell is marked as uncomputed
        // instead of passing for an empty one.
        if (pendingString.waiting && r->type != Rec::String && !between) {
            into.markUncomputed(pendingString.row + 1, pendingString.column);
            pendingString.waiting = false;
        }
        switch (r->type) {
        case Rec::Dimensions: {
            const qint64 rows = g.biff8 ? u32(d, 4) : u16(d, 2);
            const qint64 columns = g.biff8 ? u16(d, 10) : u16(d, 6);
            if (rows > WorkbookLimits::Rows || columns > 256)
                tooLarge();
            // Empty positions count as well: 1000 rows by 20 columns make 20000, however few cells
            // are filled.
            declared = rows * columns;
            dimensioned = true;
            if (declared > WorkbookLimits::LegacyCells)
                tooLarge();
            break;
        }
        case Rec::Formula: case Rec::Number: case Rec::Rk: case Rec::MulRk: case Rec::LabelSst: case Rec::Label:
        case Rec::RString: case Rec::Blank: case Rec::MulBlank: case Rec::BoolErr: {
            const int row = u16(d, 0);
            const int column = u16(d, 2);
            // A record of several cells ends with its last column, in its final two bytes.
            const int last = r->type == Rec::MulRk || r->type == Rec::MulBlank ? u16(d, d.size() - 2) : column;
            if (last < column)
                damaged();
            furthestRow = std::max(furthestRow, row);
            furthestColumn = std::max(furthestColumn, last);
            // Without a DIMENSIONS record the rectangle from the first cell to the furthest row
            // and column stands in: a cell in row 999 and one in column 9 make 1000 * 10 = 10000
            // positions.
            if (!dimensioned && qint64(furthestRow + 1) * (furthestColumn + 1) > WorkbookLimits::LegacyCells)
                tooLarge();
            // A MULRK record has an XF index for each cell and MULBLANK shows nothing, so neither
            // has one to read here.
            const int xf = r->type == Rec::MulRk || r->type == Rec::MulBlank ? -1 : u16(d, 4);
            switch (r->type) {
            case Rec::Number:
                put(row, column, g.show(f64(d, 6), xf));
                break;
            case Rec::Rk:
                put(row, column, g.show(rkValue(u32(d, 6)), xf));
                break;
            case Rec::MulRk:
                // Row and first column take 4 bytes, each cell 6 and the last column 2: columns 2
                // to 4 need 6 + 6 * 3 = 24. The exact match also keeps the loop below inside the
                // record.
                if (d.size() != 6 + 6 * (last - column + 1))
                    damaged();
                for (int c = column; c <= last; ++c) {
                    // Each entry is a two-byte XF index and then the four-byte number: the entries
                    // of a three-cell record start at 4, 10 and 16.
                    const qsizetype at = 4 + 6 * (c - column);
                    put(row, c, g.show(rkValue(u32(d, at + 2)), u16(d, at)));
                }
                break;
            case Rec::LabelSst: {
                const quint32 index = u32(d, 6);
                if (index >= quint32(g.strings.size()))
                    damaged();
                put(row, column, g.strings[index]);
                break;
            }
            case Rec::Label:
            case Rec::RString: // a text with runs of fonts after it
                put(row, column, g.text(d, 8, u16(d, 6)));
                break;
            case Rec::BoolErr:
                // Byte 7 tells whether byte 6 is an error code or a truth value.
                put(row, column, u8(d, 7) ? errorText(u8(d, 6)) : (u8(d, 6) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
                break;
            case Rec::Formula:
                if (d.size() < 20)
                    damaged();
                // FreeXL and most readers leave formula cells empty; the result the file stored
                // is what the sheet shows, by the cell's format.
                if (u16(d, 12) != 0xFFFF) {
                    put(row, column, g.show(f64(d, 6), xf));
                } else {
                    // 0xFFFF in the top two bytes of the result means it is not a number: byte 6
                    // then gives its kind, and byte 8 the truth value or error code.
                    switch (u8(d, 6)) {
                    case 0: // a text, in the STRING record that follows
                        pendingString = Pending{true, row, column};
                        break;
                    case 1:
                        put(row, column, u8(d, 8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                        break;
                    case 2:
                        put(row, column, errorText(u8(d, 8)));
                        break;
                    default:
                        break; // an empty text
                    }
                }
                break;
            default:
                break; // blank cells
            }
            break;
        }
        case Rec::String:
            // A STRING record with no formula waiting for it is passed over.
            if (pendingString.waiting) {
                const qsizetype count = u16(d, 0);
                if (count > WorkbookLimits::TextLength)
                    tooLarge();
                QString text;
                if (g.biff8) {
                    // A long BIFF8 text can run on into CONTINUE records. The outer loop meets
                    // those again afterwards and ignores them, as the wait is over by then.
                    Continued c(stream, *r);
                    c.skip(2);
                    text = c.text(count);
                } else {
                    text = g.text(d, 2, count);
                }
                put(pendingString.row, pendingString.column, text);
                pendingString.waiting = false;
            }
            break;
        default:
            break;
        }
    }
    // The sheet may end right after a formula, with no later record to settle the wait.
    if (pendingString.waiting)
        into.markUncomputed(pendingString.row + 1, pendingString.column);
}

bool isOldFormat(const QByteArray &stream)
{
    // The version is the first word of the BOF's data, behind the four-byte header. The size is
    // tested first because both reads go to the raw bytes unchecked.
    return stream.size() >= 6 && qFromLittleEndian<quint16>(stream.constData()) == Rec::Bof
           && qFromLittleEndian<quint16>(stream.constData() + 4) < 0x0600;
}

} // namespace

QString oldFormatMessage()
{
    return QStringLiteral("这是 Excel 95 或更早版本的文件，无法读取。请用 Excel 或 WPS 另存为 .xlsx 后再导入");
}

void readSheet(const QString &path, const QString &sheetName, SheetCollector &into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开文件：%1").arg(path));
    // Checked before readAll(), which loads the whole file into memory.
    if (file.size() > WorkbookLimits::LegacyFileBytes)
        tooLarge();
    QByteArray stream = CompoundDocument::workbookStream(file.readAll());
    // Determined before the try block, so the handler can use it even when readGlobals() fails at
    // once.
    const bool old = isOldFormat(stream);
    try {
        Globals g;
        readGlobals(g, stream);
        qsizetype index = -1;
        // An empty name takes the first sheet; otherwise the first one that matches regardless of
        // case.
        for (qsizetype i = 0; i < g.sheets.size() && index < 0; ++i)
            if (sheetName.isEmpty() || g.sheets[i].name.compare(sheetName, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            throw WorkbookError(QStringLiteral("EXCEL文件中没有工作表 %1！").arg(sheetName));
        // Cells reach the collector as they are read, so a failure partway leaves the earlier ones
        // in it.
        readCells(g, stream, sheetStart(g, stream, index), into);
    } catch (const WorkbookError &e) {
        // An Excel 95 file this reader cannot follow is named for what it is, with what to do.
        if (old && e.message == WorkbookReader::damagedMessage())
            throw WorkbookError(oldFormatMessage());
        // Other errors, such as a password, a missing sheet or too large a file, keep their own
        // message.
        throw;
    }
}

} // namespace orvalo::LegacyWorkbook
