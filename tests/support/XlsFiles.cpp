#include "tests/support/XlsFiles.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace orvalo::test::Xls {

namespace {

void put16(QByteArray &b, quint16 v)
{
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
    for (QChar c : text)
        put16(b, c.unicode());
}

QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, 0); // style
    return d;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0);
    put16(d, 1997);
    put32(d, 0);
    put32(d, 0x0600);
    return record(0x0809, d);
}

// A compound document holding one stream, "Workbook", in 512-byte sectors.
QByteArray compound(QByteArray stream)
{
    // FreeXL reads a stream of 4096 bytes or less from the mini stream: the stream is made longer,
    // with zero bytes, which end a record stream.
    if (stream.size() <= 4096)
        stream.append(QByteArray(4097 - stream.size(), '\0'));
    constexpr qsizetype S = 512;
    const qsizetype dataSectors = (stream.size() + S - 1) / S;
    qsizetype fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + dataSectors)
        ++fatSectors;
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
    for (int i = 0; i < 109; ++i)
        set32(header, 0x4C + 4 * i, i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    QByteArray fat(fatSectors * S, '\xFF');
    for (qsizetype i = 0; i < fatSectors; ++i)
        set32(fat, 4 * i, 0xFFFFFFFD);
    set32(fat, 4 * fatSectors, 0xFFFFFFFE);
    const qsizetype first = fatSectors + 1;
    for (qsizetype k = 0; k < dataSectors; ++k)
        set32(fat, 4 * (first + k), k + 1 < dataSectors ? quint32(first + k + 1) : 0xFFFFFFFE);
    QByteArray directory(S, '\0');
    auto entry = [&](int index, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        char *e = directory.data() + index * 128;
        for (qsizetype i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name[i].unicode(), e + 2 * i);
        qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), e + 64);
        e[66] = char(type);
        e[67] = 1;
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 68);
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 72);
        qToLittleEndian<quint32>(child, e + 76);
        qToLittleEndian<quint32>(start, e + 116);
        qToLittleEndian<quint32>(size, e + 120);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(first), quint32(stream.size()));
    stream.append(QByteArray(dataSectors * S - stream.size(), '\0'));
    return header + fat + directory + stream;
}

} // namespace

QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray r;
    put16(r, type);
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

QByteArray number(int row, int column, double value)
{
    QByteArray d = cellHead(row, column);
    putDouble(d, value);
    return record(0x0203, d);
}

QByteArray formula(int row, int column, std::optional<double> value, std::optional<QString> text)
{
    QByteArray d = cellHead(row, column);
    if (value) {
        putDouble(d, *value);
    } else {
        d.append(QByteArray(6, '\0')); // a text result, in the STRING record that follows
        put16(d, 0xFFFF);
    }
    put16(d, 0);  // flags
    put32(d, 0);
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
    put32(d, rows);
    put16(d, 0);
    put16(d, columns);
    put16(d, 0);
    return record(0x0200, d);
}

QByteArray sst(quint32 unique, const QStringList &strings)
{
    QByteArray d;
    put32(d, unique);
    put32(d, unique);
    for (const QString &s : strings) {
        put16(d, quint16(s.size()));
        putWide(d, s);
    }
    return record(0x00FC, d);
}

void write(const QString &path, const QByteArray &sheetRecords, const QByteArray &globals)
{
    QByteArray sheetData;
    sheetData.append(char(0)).append(char(0)); // visible worksheet
    sheetData.append(char(6)).append(char(0));
    sheetData.append("Sheet1");
    QByteArray head = bof(0x0005) + globals;
    const qsizetype boundSheetSize = 4 + 4 + sheetData.size();
    const qsizetype sheetAt = head.size() + boundSheetSize + 4;
    QByteArray boundSheet;
    put32(boundSheet, quint32(sheetAt));
    boundSheet += sheetData;
    const QByteArray stream = head + record(0x0085, boundSheet) + record(0x000A, {}) + bof(0x0010) + sheetRecords
                              + record(0x000A, {});
    QFile file(path);
    const QByteArray bytes = compound(stream);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace orvalo::test::Xls
