/*
 * Walks the raw bytes of a zip file from its end record to its central directory and on to each
 * local header, and throws a WorkbookError at the first disagreement. The reader of .xlsx files
 * calls check() on the archive it has just opened, before looking up any part. Offsets and lengths
 * taken from the file go through readAt() and at(), which refuse a range outside the file or
 * buffer.
 */
#include "import/logic/ZipDirectory.h"

#include "import/logic/WorkbookReader.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <zip.h>

namespace orvalo::ZipDirectory {

namespace {

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

// Reads one little-endian field; an offset whose bytes would run past the view throws, so callers
// can pass offsets computed from the file's own lengths.
template <typename T>
T at(QByteArrayView b, qsizetype offset)
{
    if (offset < 0 || offset + qsizetype(sizeof(T)) > b.size())
        damaged();
    return qFromLittleEndian<T>(b.data() + offset);
}

// The range is compared with the file's size before reading, so a huge claimed size is refused
// before a buffer is made for it. A short read is refused too.
QByteArray readAt(QFile &file, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        damaged();
    QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        damaged();
    return bytes;
}

struct Entry
{
    QByteArray name;
    quint64 compressed = 0;
    quint64 header = 0; // the local header's offset
};

struct End
{
    quint64 entries = 0, size = 0, offset = 0;
    qint64 at = 0; // where the end record starts
};

// The end of central directory record: the last one whose comment ends within the file (bytes
// after it are allowed), and its Zip64 form when the counts overflow.
End endRecord(QFile &file)
{
    // The record is 22 bytes plus a comment of at most 65535, so only the last 65557 bytes need
    // searching. A file under 22 bytes never enters the loop and is refused.
    const qint64 tailSize = std::min<qint64>(file.size(), 0xFFFF + 22);
    const QByteArray tail = readAt(file, file.size() - tailSize, tailSize);
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (!QByteArrayView(tail).sliced(i).startsWith("PK\x05\x06"))
            continue;
        const qint64 where = file.size() - tailSize + i;
        if (where + 22 + at<quint16>(tail, i + 20) > file.size())
            continue;
        End end{at<quint16>(tail, i + 10), at<quint32>(tail, i + 12), at<quint32>(tail, i + 16), where};
        if (end.entries == 0xFFFF || end.size == 0xFFFFFFFF || end.offset == 0xFFFFFFFF) {
            // The 20-byte Zip64 locator stands directly before the end record and holds, at byte
            // 8, the offset of the Zip64 record.
            if (where < 20)
                damaged();
            const QByteArray locator = readAt(file, where - 20, 20);
            if (!locator.startsWith("PK\x06\x07"))
                damaged();
            const QByteArray record = readAt(file, qint64(at<quint64>(locator, 8)), 56);
            if (!record.startsWith("PK\x06\x06"))
                damaged();
            end.entries = at<quint64>(record, 32);
            end.size = at<quint64>(record, 40);
            end.offset = at<quint64>(record, 48);
        }
        return end;
    }
    damaged();
}

} // namespace

void check(const QString &path, zip_t *archive)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        damaged();
    const End end = endRecord(file);
    // A directory entry takes at least 46 bytes, so 460 bytes hold at most 10 entries; a larger
    // count is refused before the loop.
    if (end.offset + end.size > quint64(end.at) || end.entries > end.size / 46)
        damaged();
    const QByteArray directory = readAt(file, qint64(end.offset), qint64(end.size));
    QList<Entry> entries;
    QSet<QByteArray> names;
    qsizetype p = 0;
    for (quint64 i = 0; i < end.entries; ++i) {
        if (!QByteArrayView(directory).sliced(std::min(p, directory.size())).startsWith("PK\x01\x02"))
            damaged();
        const quint16 nameLength = at<quint16>(directory, p + 28);
        const quint16 extraLength = at<quint16>(directory, p + 30);
        const quint16 commentLength = at<quint16>(directory, p + 32);
        if (p + 46 + nameLength + extraLength + commentLength > directory.size())
            damaged();
        Entry e{directory.mid(p + 46, nameLength), at<quint32>(directory, p + 20), at<quint32>(directory, p + 42)};
        // Kept only to find its place in the Zip64 field: if it and the header offset both
        // overflow, the header offset is the second value, at x + 12.
        quint64 uncompressed = at<quint32>(directory, p + 24);
        // Sizes and offsets too large for their fields are in the Zip64 extra field, in this order.
        const QByteArrayView extra = QByteArrayView(directory).sliced(p + 46 + nameLength, extraLength);
        for (qsizetype x = 0; x + 4 <= extra.size();) {
            const quint16 id = at<quint16>(extra, x), size = at<quint16>(extra, x + 2);
            if (id == 0x0001) {
                qsizetype f = x + 4;
                for (quint64 *field : {&uncompressed, &e.compressed, &e.header}) {
                    if (*field == 0xFFFFFFFF) {
                        if (f + 8 > x + 4 + size)
                            damaged();
                        *field = at<quint64>(extra, f);
                        f += 8;
                    }
                }
            }
            x += 4 + size;
        }
        // Part names are compared without case, as a package reads them.
        if (names.contains(e.name.toLower()))
            damaged();
        names.insert(e.name.toLower());
        entries << e;
        p += 46 + nameLength + extraLength + commentLength;
    }
    // libzip must read this same directory, entry by entry.
    if (zip_get_num_entries(archive, 0) != qint64(entries.size()))
        damaged();
    // Entries are matched by index, so this must come before the sort below changes their order.
    // The raw flag gives the stored name bytes, without conversion.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name || entries[i].name != QByteArray(name))
            damaged();
    }
    // Each entry's data lies after its local header, before the directory and before the next entry.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.header < b.header; });
    // The first offset not yet taken. A header at 0 with an 8-byte name, no extra field and 100
    // bytes of data moves it to 138; gaps are allowed, overlaps are not.
    quint64 free = 0;
    for (const Entry &e : entries) {
        if (e.header < free || e.header > end.offset)
            damaged();
        const QByteArray local = readAt(file, qint64(e.header), 30);
        if (!local.startsWith("PK\x03\x04"))
            damaged();
        // Taken from the local header because its extra field may differ in length from the
        // directory's, which would shift where the data starts.
        const quint16 nameLength = at<quint16>(local, 26);
        const quint16 extraLength = at<quint16>(local, 28);
        if (readAt(file, qint64(e.header) + 30, nameLength) != e.name)
            damaged();
        const quint64 data = e.header + 30 + nameLength + extraLength;
        // Testing the compressed size alone first keeps the sum from wrapping around for a huge
        // Zip64 value.
        if (e.compressed > end.offset || data + e.compressed > end.offset)
            damaged();
        free = data + e.compressed;
    }
}

} // namespace orvalo::ZipDirectory
