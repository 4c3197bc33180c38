#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo::CsvText {

// A text file's bytes as text: UTF-8 (with or without a byte-order mark) when they are valid
// UTF-8, otherwise GB18030 (which GBK files are). Empty when neither reads them.
QString decode(const QByteArray &bytes);

// The records of comma-separated text: quoted fields may hold commas, line breaks and doubled
// quotes; line ends are LF or CRLF. Each record comes with the line it starts on (from 1).
struct Record
{
    int line = 0;
    QStringList fields;
};
QList<Record> parse(const QString &text);

} // namespace orvalo::CsvText
