/*
 * Turns a statement file into dated, signed lines. rows() tells a workbook from text by its first
 * bytes and yields numbered rows; read() takes the layout named or the first that fits a row;
 * fromRows() then finds the heading, the year and the columns and reads the rows below. amountOf()
 * and dateOf() return nothing for text they can't read, and fromRows() relies on that to tell
 * summary lines from statement lines. Whatever can't be used as a whole goes to refuse(), which
 * throws.
 */
#include "import/logic/StatementReader.h"

#include "core/Gb18030.h"
#include "import/logic/CsvText.h"
#include "import/logic/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace orvalo::StatementReader {

namespace {

// That is 16,777,216 bytes, checked before the text is loaded into memory; a file of exactly this
// size is still read.
constexpr qint64 MaxBytes = 16LL << 20; // a decade of a card's lines is far less

[[noreturn]] void refuse(const QString &message)
{
    throw WorkbookError(message);
}

// A named encoding goes before what the bytes suggest. An empty or unknown name is left to
// CsvText::decode(), unless the text opens with a UTF-16 mark.
QString decoded(const QByteArray &bytes, const QString &encoding)
{
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (encoding == QLatin1String("UTF-16") || (encoding.isEmpty() && utf16)) {
        // Only a big-endian mark selects big-endian; text named UTF-16 that has no mark is read as
        // little-endian.
        QStringDecoder d(bytes.startsWith("\xFE\xFF") ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        return d(bytes);
    }
    if (encoding == QLatin1String("UTF-8")) {
        QStringDecoder d(QStringDecoder::Utf8);
        return d(bytes);
    }
    // Our own table, as bills: Windows' code page 54936 is not on every system. Text that is not
    // GBK reads as nothing, which no layout recognises.
    if (encoding == QLatin1String("GBK"))
        return gb18030::decode(bytes).value_or(QString());
    return CsvText::decode(bytes);
}

// The cells of a heading as compared: padding, tabs and the width of brackets aside.
QString clean(QString text)
{
    // The full-width brackets of "记账金额（收入）" become plain ones, so it equals the built-in name
    // "记账金额(收入)".
    text = text.trimmed();
    text.replace(QChar(0xFF08), QLatin1Char('(')).replace(QChar(0xFF09), QLatin1Char(')'));
    return text;
}

int columnOf(const QStringList &headings, const QString &name)
{
    // Of two equal headings the leftmost is taken; -1 says the column is absent.
    for (int i = 0; i < headings.size(); ++i)
        if (clean(headings[i]) == name)
            return i;
    return -1;
}

} // namespace

QString unknownLayoutMessage()
{
    return QStringLiteral("没有认出这份银行流水的格式，请选择或设置列的对应！");
}

std::optional<Money> amountOf(QString text)
{
    // The number among what banks write around it: "8,000.00(CN)", "CNY/45.00", "RMB 30.00", "+5000.00".
    static const QRegularExpression number(QStringLiteral("[-+]?\\d[\\d,]*(?:\\.\\d+)?"));
    // Spaces go first so that a number grouped by them stays whole: "12 345.60" reads as 12345.60.
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // "8,000.00(CN)" is matched as "8,000.00" and parsed as "8000.00". A lone "-" has no digit, so
    // it never gets this far and counts as no amount.
    QString found = m.captured(0).remove(QLatin1Char(','));
    if (found.startsWith(QLatin1Char('+')))
        found.remove(0, 1);
    // A sign written after a currency ("CNY/-45.00") is the number's.
    if (!found.startsWith(QLatin1Char('-')) && text.left(m.capturedStart()).endsWith(QLatin1Char('-')))
        found.prepend(QLatin1Char('-'));
    return Money::parse(found);
}

QString dateOf(const QString &raw, const QString &format, int year, int titleMonth)
{
    // Only the part before the first space is kept, which drops a time of day: "2024-01-05
    // 13:22:01" gives "2024-01-05".
    const QString text = raw.trimmed().section(QLatin1Char(' '), 0, 0);
    if (format == QLatin1String("MM/dd") || format == QLatin1String("MM-dd")) {
        // The year is joined on before parsing because it decides whether a day exists: 02/29 is
        // valid with 2024 but not with 2023. Under a title of January 2024, "12/28" is read as
        // 2024-12-28 and then moved to 2023-12-28, while "01/05" stays in 2024. A titleMonth of 0
        // turns the move off.
        const QDate md = QDate::fromString(text + QLatin1Char('/') + QString::number(year),
                                           format.at(2) == QLatin1Char('/') ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("MM-dd/yyyy"));
        if (!md.isValid())
            return {};
        // A December line on a January statement is of the year before.
        return (titleMonth > 0 && md.month() > titleMonth ? md.addYears(-1) : md).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (!format.isEmpty()) {
        const QDate d = QDate::fromString(text, format);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    // Takes "20240105", "2024/1/5" and "2024年1月5日" alike. The pattern checks only the shape; QDate
    // then turns away a month 13 or a 30 February.
    static const QRegularExpression any(QStringLiteral("^(\\d{4})[-/.年]?(\\d{1,2})[-/.月]?(\\d{1,2})日?$"));
    const auto m = any.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QList<std::pair<int, QStringList>> rows(const QString &path, const QString &encoding)
{
    return WorkbookReader::guarded([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuse(QStringLiteral("无法打开文件：%1").arg(path));
        if (file.size() > MaxBytes)
            refuse(QStringLiteral("流水文件太大，无法读取！"));
        // peek() leaves the position at the start, so readAll() below still gets the whole text.
        const QByteArray head = file.peek(8);
        QList<std::pair<int, QStringList>> out;
        const bool xlsx = head.startsWith("PK\x03\x04");
        const bool xls = head.startsWith("\xD0\xCF\x11\xE0");
        if (xlsx || xls) {
            file.close();
            const WorkbookSheet sheet = xlsx ? readXlsxSheet(path, QString()) : readXlsSheet(path, QString());
            // The workbook readers return the headings apart from the data, so they are put back
            // as a row of their own, numbered one above the first data row: 4 when the data starts
            // at 5, or 1 when there is no data.
            out.append({sheet.rows.isEmpty() ? 1 : sheet.rows.first().number - 1, sheet.headings});
            for (const SheetRow &r : sheet.rows)
                out.append({r.number, r.cells});
            return out;
        }
        const QString text = decoded(file.readAll(), encoding);
        // Empty text means an empty file or a failed GBK decoding; both are told to the user as an
        // unknown format.
        if (text.isEmpty())
            refuse(unknownLayoutMessage());
        // Tab-separated when the first lines hold tabs and no commas.
        const QString start = text.left(4096);
        // Having more tabs than commas is enough, 40 against 3 for example; a tie, or text with
        // neither, takes the comma.
        const QChar separator = start.count(QLatin1Char('\t')) > start.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
        CsvText::parse(text, [&](CsvText::Record &&r) { out.append({r.line, std::move(r.fields)}); }, separator);
        return out;
    });
}

BankStatement fromRows(const QList<std::pair<int, QStringList>> &rows, const StatementLayout &layout)
{
    BankStatement statement{layout, {}};
    // The heading row: the one the layout's columns are in (after the lines to skip).
    int at = -1;
    // skip is a lower bound, not the heading's exact place: with 3, the first three entries of
    // rows are never tried and the search goes on from the fourth until one fits.
    for (int i = 0; i < rows.size() && at < 0; ++i)
        if (i >= layout.skip && layout.fits([&] {
                QStringList c;
                for (const QString &cell : rows[i].second)
                    c << clean(cell);
                return c;
            }()))
            at = i;
    if (at < 0)
        refuse(unknownLayoutMessage());
    const QStringList &headings = rows[at].second;

    // The year of a statement whose dates have none is in its title ("2024年01月", "2024/01").
    int year = 0, month = 0;
    // "2024年01月" gives year 2024 and month 1. Only rows above the heading are searched and the
    // first match is kept, so later dates in the title don't replace it.
    static const QRegularExpression title(QStringLiteral("(20\\d{2}|19\\d{2})\\s*[年/-]\\s*(\\d{1,2})"));
    for (int i = 0; i < at && year == 0; ++i)
        for (const QString &cell : rows[i].second)
            if (const auto m = title.match(cell); m.hasMatch() && year == 0) {
                year = m.captured(1).toInt();
                month = m.captured(2).toInt();
            }
    // A missing year matters only to these forms; for the others it may stay 0, as dateOf()
    // doesn't use it.
    const bool noYear = layout.dateFormat.startsWith(QLatin1String("MM"));
    if (noYear && year == 0)
        refuse(QStringLiteral("流水的日期没有年份，标题中也没有找到年份！"));

    // fits() has already found the columns the layout names. An index of -1 stands for one it does
    // not name, which cell() below reads as empty text.
    const int date = columnOf(headings, layout.date);
    const int amount = layout.amount.isEmpty() ? -1 : columnOf(headings, layout.amount);
    const int in = layout.in.isEmpty() ? -1 : columnOf(headings, layout.in);
    const int out = layout.out.isEmpty() ? -1 : columnOf(headings, layout.out);
    const int balance = layout.balance.isEmpty() ? -1 : columnOf(headings, layout.balance);
    // The first alternative found supplies the counterparty, whereas every remark column is kept,
    // in the layout's order.
    int party = -1;
    for (const QString &p : layout.party.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (party < 0)
            party = columnOf(headings, p);
    QList<int> remarks;
    for (const QString &r : layout.remark.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (const int c = columnOf(headings, r); c >= 0)
            remarks << c;

    QHash<QString, int> seen; // identical lines so far
    int badLine = 0;          // a line that is no statement line: a summary when none follows
    QString badText;
    for (int i = at + 1; i < rows.size(); ++i) {
        const auto &[line, cells] = rows[i];
        // value() gives an empty string when a row has fewer cells than the heading, where plain
        // indexing would run past its end.
        auto cell = [&](int c) { return c < 0 ? QString() : cells.value(c).trimmed(); };
        bool blank = true;
        for (const QString &c : cells)
            blank = blank && c.trimmed().isEmpty();
        if (blank)
            continue;
        StatementLine l;
        l.line = line;
        l.date = dateOf(cell(date), layout.dateFormat, year, month);
        std::optional<Money> money;
        // For a card that shows spending as positive, 45.00 becomes -45.00 and a refund of -20.00
        // becomes 20.00, so that negative means money out in either case.
        if (amount >= 0) {
            money = amountOf(cell(amount));
            if (money && layout.spendingPositive)
                money = -*money;
        } else {
            // One filled column is enough: nothing in and 120.00 out gives -120.00. With both
            // unreadable money stays unset, so the row is not taken for a line of zero.
            const auto i1 = amountOf(cell(in)), o1 = amountOf(cell(out));
            if (i1 || o1)
                money = i1.value_or(Money()) - o1.value_or(Money());
        }
        // Such a row is remembered, not refused at once, since only what follows shows its nature:
        // a total in row 40 with no statement line after it is passed over, but a good line in row
        // 41 makes row 40 an error. Only the first such row is named.
        if (l.date.isEmpty() || !money) {
            if (!badLine) {
                badLine = line;
                badText = l.date.isEmpty() ? QStringLiteral("%1 “%2” 不是正确的日期").arg(layout.date, cell(date))
                                           : QStringLiteral("金额不是正确的数字");
            }
            continue;
        }
        if (badLine)
            refuse(QStringLiteral("第 %1 行 %2：流水不完整或已损坏！").arg(badLine).arg(badText));
        l.amount = *money;
        l.party = cell(party);
        QStringList texts;
        // A cell holding just "/" is treated as empty, so "消费" beside "/" gives the remark "消费".
        for (int c : remarks)
            if (!cell(c).isEmpty() && cell(c) != QLatin1String("/"))
                texts << cell(c);
        l.remark = texts.join(QLatin1Char(' '));
        if (balance >= 0)
            l.balance = amountOf(cell(balance));
        // Two purchases alike in date, amount, counterparty and balance get ranks 1 and 2, which
        // keeps them apart. The rank follows the order of the rows, and the remark has no part in
        // it.
        const QString same = l.date + QLatin1Char('|') + QString::number(l.amount.units()) + QLatin1Char('|') + l.party
                             + QLatin1Char('|') + (l.balance ? QString::number(l.balance->units()) : QString());
        l.rank = ++seen[same];
        statement.lines << l;
    }
    return statement;
}

BankStatement read(const QString &path, const QList<StatementLayout> &layouts, const QString &layoutName)
{
    const StatementLayout *chosen = nullptr;
    for (const StatementLayout &l : layouts)
        if (!layoutName.isEmpty() && l.name == layoutName)
            chosen = &l;
    if (!layoutName.isEmpty() && !chosen)
        refuse(QStringLiteral("没有名为 %1 的流水格式！").arg(layoutName));
    // Without a chosen layout the file is first read by its bytes alone, since the encoding to use
    // is known only once a layout fits.
    const auto all = rows(path, chosen ? chosen->encoding : QString());
    if (chosen)
        return fromRows(all, *chosen);
    // The first layout whose columns a row among the first holds.
    for (int i = 0; i < all.size() && i < 64; ++i) {
        QStringList cells;
        for (const QString &c : all[i].second)
            cells << clean(c);
        // The earliest row that fits any layout decides, and within that row the earlier layout.
        // fromRows() then looks for the heading again, this time keeping to the layout's skip.
        for (const StatementLayout &l : layouts)
            if (l.fits(cells)) {
                // A saved map read with its own encoding.
                if (!l.encoding.isEmpty())
                    return fromRows(rows(path, l.encoding), l);
                return fromRows(all, l);
            }
    }
    refuse(unknownLayoutMessage());
}

} // namespace orvalo::StatementReader
