/*
 * Turns the bytes of a text file into records in two steps: decode picks the encoding, then parse
 * walks the characters once. The walk gathers a field, closes it at a separator and closes the
 * record at a line end, when the record is moved to the callback. Records already handed over stay
 * with the callback if a later one throws.
 */
#include "import/logic/CsvText.h"

#include "core/Gb18030.h"
#include "import/logic/WorkbookSheet.h"

#include <QStringDecoder>

namespace orvalo::CsvText {

QString decode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    {
        // A single invalid sequence anywhere rejects UTF-8 for the whole text, so the two
        // encodings are never mixed.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(view);
        if (!utf8.hasError())
            return text;
    }
    return gb18030::decode(view).value_or(QString());
}

void parse(const QString &text, const std::function<void(Record &&)> &take, QChar separator)
{
    Record record;
    QString field;
    bool quoted = false;      // inside a quoted field
    // Tells a quoted empty field from no field at all, so a text that ends in "" still yields its
    // last record.
    bool fieldStarted = false;
    int line = 1;
    int quoteLine = 0;        // where the open quote is
    record.line = 1;
    auto tooLong = [&] {
        throw WorkbookError(QStringLiteral("第 %1 行 太长，不是账单的内容！").arg(record.line));
    };
    auto add = [&](QChar c) {
        if (field.size() >= MaxFieldLength)
            tooLong();
        field += c;
    };
    // The character at i and those after it up to the first that ends the run, added at once.
    const QChar *chars = text.constData();
    auto addRun = [&](qsizetype &i, auto ends) {
        qsizetype end = i + 1;
        while (end < text.size() && !ends(chars[end]))
            ++end;
        if (field.size() + (end - i) > MaxFieldLength)
            tooLong();
        field.append(chars + i, end - i);
        // Leaves i on the run's last character, because the main loop's own step then moves past
        // it.
        i = end - 1;
    };
    const auto plainEnd = [&](QChar c) {
        return c == QLatin1Char('"') || c == separator || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    // A line feed ends the run so that it can be counted. A carriage return inside quotes is kept
    // as ordinary text.
    const auto quotedEnd = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\n'); };
    auto endField = [&] {
        if (record.fields.size() >= MaxFields)
            tooLong();
        record.fields << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        take(std::move(record));
        // The moved-from record is replaced by a fresh one. Its number comes from line, which must
        // therefore be advanced before endRecord is called.
        record = Record{line, {}};
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" reads as a"b.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    add(QLatin1Char('"'));
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == QLatin1Char('\n')) {
                ++line;
                add(c);
            } else {
                addRun(i, quotedEnd);
            }
            continue;
        }
        // A quote after other text, as in a"b, fails this test and is kept as a plain character by
        // the last branch.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            // A quote opens a field only at its start (blanks before it are padding).
            field.clear();
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CRLF counts as one line end, and a lone CR ends a record too. A blank line gives a
            // record with one empty field.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord();
        } else {
            addRun(i, plainEnd);
            fieldStarted = true;
        }
    }
    // A quote still open at the end swallowed everything after it: the file is cut or broken.
    if (quoted)
        throw WorkbookError(QStringLiteral("第 %1 行 的引号没有结束：账单不完整或已损坏！").arg(quoteLine));
    // Takes the last record when no line end follows it; a text that does end with one adds no
    // empty record.
    if (fieldStarted || !field.isEmpty() || !record.fields.isEmpty()) {
        endField();
        take(std::move(record));
    }
}

QList<Record> parse(const QString &text)
{
    QList<Record> records;
    parse(text, [&](Record &&r) { records << std::move(r); });
    return records;
}

} // namespace orvalo::CsvText
