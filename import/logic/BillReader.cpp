#include "import/logic/BillReader.h"

#include "import/logic/CsvText.h"
#include "import/logic/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace orvalo::BillReader {

namespace {

using F = BillFormat::Field;

// The most a bill file may hold before it is refused: years of trades are a few megabytes.
constexpr qint64 MaxBytes = 64LL << 20;

[[noreturn]] void refuse(const QString &message)
{
    throw WorkbookError(message);
}

QString rowText(int line, const QString &heading, const QString &value, const QString &what)
{
    return QStringLiteral("第 %1 行 %2 “%3” %4").arg(line).arg(heading, value, what);
}

// "yyyy-mm-dd" of a time written "2024-01-05 12:30:00", "2024/1/5 12:30" or "2024-01-05"; empty when it is none.
QString dateOf(const QString &time)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T].*)?$"));
    const auto m = pattern.match(time);
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// An amount as bills write it: "12.50", "¥12.50", "￥1,234.00", padded.
std::optional<Money> amountOf(QString text)
{
    text.remove(QChar(0x00A5)).remove(QChar(0xFFE5)).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (text.isEmpty())
        return Money();
    return Money::parse(text);
}

QString placeholderless(const QString &text)
{
    const QString t = text.trimmed();
    return t == QLatin1String("/") ? QString() : t;
}

int nonBlank(const QStringList &cells)
{
    int n = 0;
    for (const QString &c : cells)
        n += c.trimmed().isEmpty() ? 0 : 1;
    return n;
}

// A WeChat Pay trade partly refunded says so in its status: "已退款(￥5.00)".
Money refundInStatus(const QString &status)
{
    static const QRegularExpression pattern(QStringLiteral("退款[(（]?[¥￥]([0-9.,]+)"));
    const auto m = pattern.match(status);
    if (!m.hasMatch())
        return Money();
    return amountOf(m.captured(1)).value_or(Money());
}

} // namespace

QString notABillMessage()
{
    return QStringLiteral("所选文件不是支付宝或微信支付的账单！");
}

Bill fromRows(const QList<std::pair<int, QStringList>> &rows)
{
    Bill bill;
    qsizetype at = 0;
    for (; at < rows.size() && !bill.format; ++at)
        bill.format = BillFormat::recognise(rows[at].second);
    if (!bill.format)
        refuse(notABillMessage());
    const BillFormat &format = *bill.format;
    std::array<int, F::FieldCount> columns;
    columns.fill(-1);
    const QStringList &headings = rows[at - 1].second;
    for (int f = 0; f < F::FieldCount; ++f)
        if (format.has(F(f)))
            for (int c = 0; c < headings.size() && columns[f] < 0; ++c)
                if (BillFormat::normalised(headings[c]) == format.headings[f])
                    columns[f] = c;

    for (; at < rows.size(); ++at) {
        const auto &[line, cells] = rows[at];
        auto cell = [&](F f) { return columns[f] < 0 ? QString() : cells.value(columns[f]).trimmed(); };
        // Description lines after the trades ("----", "共100笔记录", "导出时间：...") have no trade's shape.
        if (nonBlank(cells) < 3)
            continue;
        BillTrade t;
        t.line = line;
        const QString paid = cell(F::PaidTime);
        const QString time = paid.isEmpty() ? cell(F::Time) : paid;
        t.time = time;
        t.date = dateOf(time);
        if (t.date.isEmpty())
            refuse(rowText(line, format.headings[paid.isEmpty() ? F::Time : F::PaidTime], time,
                           QStringLiteral("不是正确的日期！")));
        for (F f : {F::Amount, F::Refunded}) {
            if (!format.has(f))
                continue;
            const auto money = amountOf(cell(f));
            if (!money || *money < Money())
                refuse(rowText(line, format.headings[f], cell(f), QStringLiteral("不是正确的金额！")));
            (f == F::Amount ? t.amount : t.refunded) = *money;
        }
        t.direction = cell(F::Direction);
        t.counterparty = placeholderless(cell(F::Counterparty));
        t.description = placeholderless(cell(F::Description));
        t.method = placeholderless(cell(F::Method));
        t.status = cell(F::Status);
        t.tradeNo = cell(F::TradeNo);
        t.category = placeholderless(cell(F::Category));
        t.tradeType = placeholderless(cell(F::TradeType));
        if (t.refunded.isZero())
            t.refunded = refundInStatus(t.status);
        bill.trades << t;
    }
    return bill;
}

Bill read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法打开文件：%1").arg(path));
    if (file.size() > MaxBytes)
        refuse(QStringLiteral("账单文件太大，无法读取！"));
    const QByteArray bytes = file.readAll();
    file.close();
    QList<std::pair<int, QStringList>> rows;
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        const WorkbookSheet sheet = readXlsxSheet(path, QString());
        // The first row with text is the sheet's heading row; for a bill it is a description line.
        int first = sheet.rows.isEmpty() ? 1 : sheet.rows.first().number - 1;
        rows.append({first, sheet.headings});
        for (const SheetRow &row : sheet.rows)
            rows.append({row.number, row.cells});
    } else {
        const QString text = CsvText::decode(bytes);
        if (text.isEmpty())
            refuse(notABillMessage());
        for (CsvText::Record &record : CsvText::parse(text))
            rows.append({record.line, std::move(record.fields)});
    }
    return fromRows(rows);
}

} // namespace orvalo::BillReader
