/*
 * Writes small .xls workbooks byte by byte. The public functions return finished records as byte
 * arrays, which a test joins and passes to write(). That function puts the workbook's global
 * records before the sheet, encrypts the stream if asked, wraps it in a compound document and
 * saves it. Counts and sizes that a test supplies are written as given, so a workbook can declare
 * more than it holds.
 */
#include "tests/support/XlsFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace orvalo::test::Xls {

namespace {

void put16(QByteArray &b, quint16 v)
{
    // The format is little-endian, so the bytes are converted explicitly and come out the same on
    // any host.
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

void set32(QByteArray &b, qsizetype at, quint32 v)
{
    // Overwrites four bytes in place; the array must already reach at + 4.
    qToLittleEndian(v, b.data() + at);
}

void putDouble(QByteArray &b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    b.append(bytes, 8);
}

// Flags byte 1 and UTF-16LE characters.
void putWide(QByteArray &b, const QString &text)
{
    b.append(char(1));
    // Characters outside the basic plane are written as two units, which agrees with the callers'
    // use of QString::size() as the length.
    for (QChar c : text)
        put16(b, c.unicode());
}

QByteArray cellHead(int row, int column, quint16 xf = 0)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, xf);
    return d;
}

QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    QByteArray d;
    put16(d, version);
    put16(d, kind);
    put16(d, 0);
    put16(d, 1997);
    put32(d, 0);
    put32(d, 0x0600);
    return record(0x0809, d);
}

// A compound document holding one stream, "Workbook", in 512-byte sectors.
QByteArray compound(QByteArray stream, const QString &streamName = QStringLiteral("Workbook"))
{
    // FreeXL reads a stream of 4096 bytes or less from the mini stream: the stream is made longer,
    // with zero bytes, which end a record stream.
    if (stream.size() <= 4096)
        stream.append(QByteArray(4097 - stream.size(), '\0'));
    constexpr qsizetype S = 512;
    // Rounds up: the shortest stream, 4097 bytes, takes 9 sectors.
    const qsizetype dataSectors = (stream.size() + S - 1) / S;
    qsizetype fatSectors = 1;
    // A FAT sector holds 128 four-byte entries, and the table must cover itself, the directory
    // sector and the data. With 126 data sectors one FAT sector is just enough (1 + 1 + 126 =
    // 128); with 127 a second is needed.
    while (fatSectors * 128 < fatSectors + 1 + dataSectors)
        ++fatSectors;
    // The header has 109 slots for FAT sector numbers, and no further list of them is written.
    if (fatSectors > 109)
        throw std::runtime_error("stream too long for the test writer");
    QByteArray header(512, '\0');
    std::memcpy(header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    qToLittleEndian<quint16>(0x3E, header.data() + 0x18);
    qToLittleEndian<quint16>(3, header.data() + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, header.data() + 0x1C);
    qToLittleEndian<quint16>(9, header.data() + 0x1E);
    qToLittleEndian<quint16>(6, header.data() + 0x20);
    set32(header, 0x2C, quint32(fatSectors));
    set32(header, 0x30, quint32(fatSectors));
    set32(header, 0x38, 4096);
    set32(header, 0x3C, 0xFFFFFFFE);
    set32(header, 0x44, 0xFFFFFFFE);
    // The FAT occupies the first sectors after the header, so slot i simply holds i; the remaining
    // slots are marked free.
    for (int i = 0; i < 109; ++i)
        set32(header, 0x4C + 4 * i, i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    // Filling with 0xFF marks all entries free, so the entries past the last data sector need no
    // further work.
    QByteArray fat(fatSectors * S, '\xFF');
    for (qsizetype i = 0; i < fatSectors; ++i)
        set32(fat, 4 * i, 0xFFFFFFFD);
    // The directory is a single sector right after the FAT, so its chain ends at once.
    set32(fat, 4 * fatSectors, 0xFFFFFFFE);
    const qsizetype first = fatSectors + 1;
    // Each data sector points to the next and the last ends the chain. With one FAT sector and
    // nine data sectors, sector 2 points to 3, and so on up to 10, which holds the end mark.
    for (qsizetype k = 0; k < dataSectors; ++k)
        set32(fat, 4 * (first + k), k + 1 < dataSectors ? quint32(first + k + 1) : 0xFFFFFFFE);
    QByteArray directory(S, '\0');
    auto entry = [&](int index, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        char *e = directory.data() + index * 128;
        for (qsizetype i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name[i].unicode(), e + 2 * i);
        // The name's length is in bytes and includes the closing null: "Workbook" gives 18.
        qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), e + 64);
        e[66] = char(type);
        e[67] = 1;
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 68);
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 72);
        qToLittleEndian<quint32>(child, e + 76);
        qToLittleEndian<quint32>(start, e + 116);
        qToLittleEndian<quint32>(size, e + 120);
    };
    // The root's child is entry 1, the stream. Its own start is the end mark because there is no
    // mini stream.
    entry(0, QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
    // The size is taken before the padding below, so the directory states the stream's length and
    // not that of its sectors.
    entry(1, streamName, 2, 0xFFFFFFFF, quint32(first), quint32(stream.size()));
    stream.append(QByteArray(dataSectors * S - stream.size(), '\0'));
    return header + fat + directory + stream;
}

} // namespace

QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray r;
    put16(r, type);
    // The length field has 16 bits and long data is not split into CONTINUE records, so callers
    // must keep the data short.
    put16(r, quint16(data.size()));
    return r + data;
}

QByteArray label(int row, int column, const QString &text)
{
    QByteArray d = cellHead(row, column);
    put16(d, quint16(text.size()));
    putWide(d, text);
    return record(0x0204, d);
}

QByteArray number(int row, int column, double value, quint16 xf)
{
    QByteArray d = cellHead(row, column, xf);
    putDouble(d, value);
    return record(0x0203, d);
}

QByteArray formula(int row, int column, std::optional<double> value, std::optional<QString> text, quint16 xf)
{
    QByteArray d = cellHead(row, column, xf);
    // A number wins when both results are given; the text is then ignored.
    if (value) {
        putDouble(d, *value);
    } else {
        d.append(QByteArray(6, '\0')); // a text result, in the STRING record that follows
        // 0xFFFF in the top two of the eight result bytes tells a reader that the result is not a
        // number.
        put16(d, 0xFFFF);
    }
    put16(d, 0);  // flags
    put32(d, 0);
    // The length counts the token byte and its 16-bit operand, 1 + 2.
    put16(d, 3);  // the formula itself: the integer 1
    d.append(char(0x1E));
    put16(d, 1);
    QByteArray out = record(0x0006, d);
    if (!value && text) {
        QByteArray s;
        put16(s, quint16(text->size()));
        putWide(s, *text);
        out += record(0x0207, s);
    }
    return out;
}

QByteArray dimensions(quint32 rows, quint16 columns)
{
    QByteArray d;
    put32(d, 0);
    // One past the last row. It is not compared with the cells, so a tiny sheet can claim a huge
    // area.
    put32(d, rows);
    put16(d, 0);
    put16(d, columns);
    put16(d, 0);
    return record(0x0200, d);
}

QByteArray sst(quint32 unique, const QStringList &strings)
{
    QByteArray d;
    // The count comes from the caller and not from the list, so the table may promise strings that
    // are absent.
    put32(d, unique);
    put32(d, unique);
    for (const QString &s : strings) {
        put16(d, quint16(s.size()));
        putWide(d, s);
    }
    return record(0x00FC, d);
}

QByteArray format(quint16 id, const QString &code)
{
    QByteArray d;
    put16(d, id);
    put16(d, quint16(code.size()));
    putWide(d, code);
    return record(0x041E, d);
}

QByteArray cellStyles(const QList<quint16> &formatIds)
{
    QByteArray styles;
    // Sixteen blank styles come first, so the first id given becomes style 16, the value to pass
    // as xf.
    for (int i = 0; i < 16; ++i)
        styles += record(0x00E0, QByteArray(20, '\0'));
    for (quint16 id : formatIds) {
        QByteArray d;
        put16(d, 0); // font
        put16(d, id);
        put16(d, 0x0001); // a cell style, locked
        d.append(QByteArray(14, '\0'));
        styles += record(0x00E0, d);
    }
    return styles;
}

QByteArray label5(int row, int column, const QByteArray &bytes)
{
    QByteArray d = cellHead(row, column);
    // Counts bytes, and no flags byte follows, unlike in label(), which uses the same record type.
    put16(d, quint16(bytes.size()));
    return record(0x0204, d + bytes);
}

QByteArray richText5(int row, int column, const QByteArray &bytes)
{
    QByteArray d = cellHead(row, column);
    put16(d, quint16(bytes.size()));
    d += bytes;
    d.append(char(1)); // one run: from the first character, font 5
    d.append(char(0)).append(char(5));
    return record(0x00D6, d);
}

QByteArray codePage(quint16 page)
{
    QByteArray d;
    put16(d, page);
    return record(0x0042, d);
}

QByteArray chart()
{
    QByteArray begin;
    put16(begin, 0x0600);
    put16(begin, 0x0020); // a chart
    begin.append(QByteArray(12, '\0'));
    // A reader that ignores the nested BOF and EOF would take the two 999s for cells of the sheet
    // around the chart.
    return record(0x0809, begin) + number(0, 0, 999) + number(50, 3, 999) + record(0x000A, {});
}

namespace {

// RC4 and the standard key of Excel 97's encryption, as the format describes them.
struct Rc4
{
    explicit Rc4(const QByteArray &key)
    {
        for (int i = 0; i < 256; ++i)
            s[i] = quint8(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            // The key repeats to cover all 256 steps, so it must not be empty.
            j = (j + s[i] + quint8(key[i % key.size()])) & 0xFF;
            std::swap(s[i], s[j]);
        }
    }
    quint8 next()
    {
        // Each call advances the state, so bytes must be drawn in the order in which they are
        // used.
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        return s[(s[i] + s[j]) & 0xFF];
    }
    quint8 s[256];
    int i = 0, j = 0;
};

QByteArray md5(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Md5);
}

QByteArray blockKey(const QByteArray &base, quint32 block)
{
    QByteArray b = base;
    // The block number is hashed in with the base, which gives each block its own key.
    put32(b, block);
    return md5(b);
}

QByteArray filePass(const QByteArray &base, const QByteArray &salt)
{
    QByteArray d;
    put16(d, 1);
    put16(d, 1);
    put16(d, 1);
    d += salt;
    const QByteArray verifier = "a verifier 16 b.";
    Rc4 rc4(blockKey(base, 0));
    // The verifier and its hash share one unbroken key stream, so a reader can decrypt both and
    // check the password. The data comes to 6 + 16 + 32 = 54 bytes, a size that write() relies on.
    for (char c : verifier + md5(verifier))
        d.append(char(quint8(c) ^ rc4.next()));
    return record(0x002F, d);
}

// Encrypts every record after FILEPASS but BOF, the key stream running by stream position.
void encrypt(QByteArray &stream, qsizetype from, const QByteArray &base)
{
    for (qsizetype at = from; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        // An empty record of type 0 is the zero fill at the end of a stream.
        if (type == 0 && size == 0)
            break;
        if (type != 0x0809) {
            // Record headers stay readable but still count in the position. In the 0x0085 record
            // the first four data bytes, the sheet's offset, stay plain too.
            for (qsizetype p = at + 4 + (type == 0x0085 ? 4 : 0); p < at + 4 + size; ++p) {
                // The key changes every 1024 bytes of the stream. The generator is rebuilt for
                // each byte and run up to its place: position 2050 uses block 2 and the third byte
                // drawn.
                Rc4 rc4(blockKey(base, quint32(p / 1024)));
                quint8 k = 0;
                for (qsizetype n = 0; n <= p % 1024; ++n)
                    k = rc4.next();
                stream[p] = char(quint8(stream[p]) ^ k);
            }
        }
        at += 4 + size;
    }
}

} // namespace

void write(const QString &path, const QByteArray &sheetRecords, const QByteArray &globals, const Options &options)
{
    QByteArray sheetData;
    sheetData.append(char(0)).append(char(0)); // visible worksheet
    sheetData.append(char(6));
    // The flags byte before the name exists only in the newer format; Excel 95 stores plain bytes.
    if (!options.excel95)
        sheetData.append(char(0));
    sheetData.append("Sheet1");
    const quint16 version = options.excel95 ? 0x0500 : 0x0600;
    QByteArray base;
    const QByteArray salt = "0123456789abcdef";
    if (options.defaultPassword) {
        const QByteArray password(reinterpret_cast<const char *>(options.password.utf16()), options.password.size() * 2);
        // Five hash bytes and the 16-byte salt make 21 bytes, repeated to 336 and hashed again.
        // Five bytes of that result are the base for the block keys.
        base = md5((md5(password).left(5) + salt).repeated(16)).left(5);
    }
    QByteArray head = bof(0x0005, version);
    const qsizetype encryptFrom = head.size();
    if (options.defaultPassword)
        head += filePass(base, salt);
    head += globals;
    const qsizetype boundSheetSize = 4 + 4 + sheetData.size();
    // The offset must be known before its record is built, so the sizes are added up first: this
    // record, then 4 bytes of EOF. With no globals and no password the head is 20 bytes and the
    // newer record 18, so the sheet starts at 42.
    const qsizetype sheetAt = head.size() + boundSheetSize + 4;
    QByteArray boundSheet;
    put32(boundSheet, quint32(sheetAt));
    boundSheet += sheetData;
    QByteArray stream = head + record(0x0085, boundSheet) + record(0x000A, {}) + bof(0x0010, version) + sheetRecords
                        + record(0x000A, {});
    if (options.defaultPassword)
        encrypt(stream, encryptFrom + 4 + 54, base);
    const QString name = !options.streamName.isEmpty() ? options.streamName
                         : options.excel95                ? QStringLiteral("Book")
                                                          : QStringLiteral("Workbook");
    QByteArray bytes = compound(stream, name);
    if (options.cutLastSector) {
        // The stream's own length, the zeros after it in its last sector left out.
        const qsizetype padded = (stream.size() <= 4096 ? 4097 : stream.size());
        bytes.chop((512 - padded % 512) % 512);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace orvalo::test::Xls
