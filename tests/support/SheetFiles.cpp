/*
 * Makes .xlsx files at three levels: real ones through libxlsxwriter, zips of hand-written parts
 * through libzip, and archives built byte by byte where even the headers may disagree.
 * minimalWorkbook supplies parts that either zip writer can take. The writers throw
 * std::runtime_error when the file cannot be written, whereas readOutcome turns a workbook refusal
 * into text that a test can compare.
 */
#include "tests/support/SheetFiles.h"
#include "core/platform/Platform.h"
#include "import/logic/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zip.h>

namespace orvalo::test {

// The cells read are discarded, and only a WorkbookError becomes a text; another exception passes
// through to the caller.
QString readOutcome(const QString &path)
{
    try {
        WorkbookReader::readSheet1(path);
        return QStringLiteral("read");
    } catch (const WorkbookError &e) {
        return e.message;
    }
}

void writeXlsx(const QString &path, const SheetData &rows, const XlsxOptions &options)
{
    lxw_workbook_options wo{};
    // In constant memory mode libxlsxwriter stores texts inside the cells, and it flushes each row
    // when the next begins. Cells must therefore be written in row order, as the loops below do.
    wo.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = platform::zipPath(path);
    lxw_workbook *book = workbook_new_opt(file.constData(), &wo);
    // Sheets keep the order in which they are added, so this has to come before the data sheet.
    if (options.otherSheetFirst)
        worksheet_write_string(workbook_add_worksheet(book, "Notes"), 0, 0, "x", nullptr);
    const QByteArray name = options.sheetName.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
    lxw_format *dateFormat = workbook_add_format(book);
    // A date cell is a number in the file; this format is what marks it as a date.
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (int r = 0; r < rows.size(); ++r) {
        // With firstRow 2, rows[0] lands on zero-based row 2, which is row 3 in the sheet.
        const lxw_row_t row = lxw_row_t(options.firstRow + r);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const auto col = lxw_col_t(c);
            switch (v.typeId()) {
            case QMetaType::QString:
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::Double:
                worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr);
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
                break;
            }
            // An invalid QVariant ends here and leaves its cell unwritten; so does a value of a
            // type without a case.
            default:
                break;
            }
        }
    }
    // The file is put together and the book freed here, so a path that cannot be written shows up
    // only now.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path.toStdString());
}

void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(platform::zipPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    // The sources are read only when the archive is closed, so each part needs a copy that lives
    // until then. The extra byte keeps malloc from being asked for nothing when a part is empty.
    for (const auto &[name, data] : parts) {
        // libzip frees the copy when it has written it.
        void *copy = malloc(size_t(data.size()) + 1);
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        // With the overwrite flag a repeated name replaces the earlier part, so this function
        // cannot make duplicates; writeRawZip can.
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    }
    // Packing and writing happen here.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot close " + path.toStdString());
}

namespace {

// The CRC-32 that zip uses, worked out bit by bit. 0 - (crc & 1) is all ones when the low bit is
// set and 0 otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Appends the low bytes of v with the lowest first, as zip stores numbers: 0x04034B50 in 4 bytes
// becomes 50 4B 03 04. bytes may be at most 4.
void put(QByteArray &b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

// Works in the order the format needs: entries with their checksums, then local headers and data,
// which settle the offsets, then the directory that repeats those offsets, then the end record
// that locates the directory. Sizes and offsets are 32-bit, and the parts are stored unpacked.
void writeRawZip(const QString &path, QList<QPair<QString, QByteArray>> parts, const RawZip &layout)
{
    const QString sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray sheetData;
    // Stays empty when parts has no sheet, and a duplicate is then an empty part.
    for (const auto &[name, data] : parts)
        if (name == sheetName)
            sheetData = data;
    if (layout.duplicatePart)
        parts.append({sheetName, sheetData});
    if (layout.duplicatePartOtherCase)
        parts.append({sheetName.toUpper(), sheetData});
    struct Entry
    {
        QByteArray name, data;
        quint32 crc = 0, offset = 0, compressed = 0, size = 0;
    };
    QList<Entry> entries;
    // Stored data takes as much room as it holds, so both sizes start out equal; the offset is set
    // once the data is placed.
    for (const auto &[name, data] : parts)
        entries.append({name.toUtf8(), data, crc32(data), 0, quint32(data.size()), quint32(data.size())});
    for (Entry &e : entries) {
        // Changed before any header is made, so the local header and the directory tell the same
        // lie.
        if (e.name == sheetName.toUtf8() && layout.sizeLies)
            e.size += 1;
    }
    // The fixed fields take 30 bytes and the name follows. The time and version flags act only
    // here, so the directory keeps its usual values and the two disagree.
    auto localHeader = [&](const Entry &e) {
        QByteArray h;
        put(h, 0x04034B50, 4);
        put(h, layout.localVersionHigher ? 45 : 20, 2);
        put(h, 0, 2);
        put(h, 0, 2); // stored
        put(h, layout.localTimeDiffers ? 0x1111 : 0x6000, 2);
        put(h, 0x5821, 2);
        put(h, e.crc, 4);
        put(h, e.compressed, 4);
        put(h, e.size, 4);
        put(h, quint32(e.name.size()), 2);
        put(h, 0, 2);
        return h + e.name;
    };
    QByteArray out;
    if (layout.overlapping) {
        // A first entry whose data is the whole of the next entry.
        Entry &next = entries.first();
        // The covered bytes must equal what a reader finds at the next entry's own offset, so they
        // are made with the same localHeader. This needs at least one part.
        const QByteArray covered = localHeader(next) + next.data;
        Entry cover{"xl/cover.bin", covered, crc32(covered), 0, quint32(covered.size()), quint32(covered.size())};
        // Comes last in this block, since growing the list can leave the reference next dangling.
        entries.prepend(cover);
    }
    // Holds positions in entries. Only the data follows this order; the directory keeps the list's
    // own, which is how the two can differ.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < entries.size(); ++i)
        order << i;
    if (layout.reversedData)
        std::reverse(order.begin(), order.end());
    for (qsizetype i = 0; i < order.size(); ++i) {
        Entry &e = entries[order[i]];
        e.offset = quint32(out.size());
        out += localHeader(e);
        if (layout.overlapping && order[i] == 0) {
            // Right after the cover's header its data begins with the next entry's header. The
            // cover's header is 30 + 12 = 42 bytes, so a cover at 0 puts the next entry at 42.
            entries[1].offset = quint32(out.size());
            out += e.data;
            ++i; // the next entry is inside this one
            continue;
        }
        out += e.data;
    }
    const quint32 directoryAt = quint32(out.size());
    for (Entry &e : entries) {
        // Raised only after the local headers are out, so they keep the true size and only the
        // directory's entry claims 100,000 bytes more.
        if (layout.compressedSizeLies && e.name == sheetName.toUtf8())
            e.compressed += 100000;
        // A directory entry has 46 fixed bytes before the name. Its offset points to the local
        // header, so this loop must run after the data loop.
        QByteArray c;
        put(c, 0x02014B50, 4);
        put(c, 20, 2);
        put(c, 20, 2);
        put(c, 0, 2);
        put(c, 0, 2);
        put(c, 0x6000, 2);
        put(c, 0x5821, 2);
        put(c, e.crc, 4);
        put(c, e.compressed, 4);
        put(c, e.size, 4);
        put(c, quint32(e.name.size()), 2);
        put(c, 0, 2);
        put(c, 0, 2);
        put(c, 0, 2);
        put(c, 0, 2);
        put(c, 0, 4);
        put(c, e.offset, 4);
        out += c + e.name;
    }
    // Taken before the end record is appended, or that record would be counted in the directory's
    // size.
    const quint32 directorySize = quint32(out.size()) - directoryAt;
    put(out, 0x06054B50, 4);
    // Four zero bytes fill two 2-byte disk numbers.
    put(out, 0, 4);
    put(out, quint32(entries.size()), 2);
    put(out, quint32(entries.size()), 2);
    put(out, directorySize, 4);
    put(out, directoryAt, 4);
    put(out, 0, 2);
    // The end record has just declared a comment of length 0, so these bytes belong to nothing in
    // the archive.
    out += QByteArray(layout.trailingBytes, 'x');
    // Applied last, to the complete archive: 900 bytes become 600. The tail goes first, and with
    // it the end record from which a reader starts.
    if (layout.cut)
        out.truncate(out.size() * 2 / 3);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// sheetData is put in unescaped, so it must already be valid row XML unless a broken sheet is
// wanted.
QList<QPair<QString, QByteArray>> minimalWorkbook(const QByteArray &sheetData, const QByteArray &sharedStrings)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QList<QPair<QString, QByteArray>> parts{
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
         "</sheets></workbook>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    // Tests for null, not empty: the default argument adds no part, while an empty but non-null
    // array adds an empty one.
    if (!sharedStrings.isNull())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    return parts;
}

} // namespace orvalo::test
