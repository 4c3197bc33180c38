#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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
// Hands each record to take as it is read, so no more than one record is held. Throws
// WorkbookError naming the line for a quote that is never closed (a cut or broken file) and for
// a record longer than any bill's (more than MaxFields fields, or a field over MaxFieldLength).
inline constexpr int MaxFields = 1024;
inline constexpr int MaxFieldLength = 32767;
// A separator other than the comma reads tab-separated text (as some banks write it).
void parse(const QString &text, const std::function<void(Record &&)> &take, QChar separator = QLatin1Char(','));
QList<Record> parse(const QString &text);

} // namespace orvalo::CsvText
