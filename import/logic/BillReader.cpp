#include "import/logic/BillReader.h"

#include "import/logic/CsvText.h"
#include "import/logic/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace orvalo::BillReader {

namespace {

using F = BillFormat::Field;

// The most a bill file may hold before it is refused: a year of trades is a few megabytes, this is
// about 150,000 trades, and reading, previewing and booking them stays well under 300 MB.
constexpr qint64 MaxBytes = 16LL << 20;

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

QString countWarning(const Bill &bill)
{
    if (bill.statedCountLine == 0)
        return {};
    return QStringLiteral("第 %1 行 写明共%2笔记录，读到的却是 %3 笔：账单可能被修改过，请核对后再导入。")
        .arg(bill.statedCountLine)
        .arg(bill.statedCount)
        .arg(bill.trades.size());
}

namespace {

// Reads the rows of a bill one by one, as strictly as the bill's own layout allows: each trade
// row is as wide as the heading row, the summary a layout always has is there, and the count the
// bill states is the count read. A file cut short or broken is refused whole, naming the line.
class BillRows
{
public:
    explicit BillRows(bool exactWidths) : m_exactWidths(exactWidths) {}

    void add(int line, const QStringList &cells)
    {
        m_lastLine = line;
        noteCount(line, cells);
        if (!m_bill.format)
            return heading(cells);
        if (m_inFooter || nonBlank(cells) == 0)
            return;
        // The summary after the trades begins with a line of dashes.
        if (cells.first().trimmed().startsWith(QLatin1String("---"))) {
            m_inFooter = true;
            return;
        }
        if (m_exactWidths && cells.size() != m_width)
            refuse(cells.size() < m_width
                       ? QStringLiteral("第 %1 行 只有 %2 列，少于表头的 %3 列：账单不完整！").arg(line).arg(cells.size()).arg(m_width)
                       : QStringLiteral("第 %1 行 有 %2 列，多于表头的 %3 列：账单已损坏！").arg(line).arg(cells.size()).arg(m_width));
        m_bill.trades << trade(line, cells);
    }

    Bill finish()
    {
        if (!m_bill.format)
            refuse(notABillMessage());
        if (m_bill.format->footer && !m_inFooter)
            refuse(QStringLiteral("第 %1 行 之后缺少账单结尾的汇总：账单不完整！").arg(m_lastLine));
        // A count that differs is a bill the user edited, not a cut one: what is cut or broken is
        // refused above; the difference is the preview's warning.
        for (const auto &[line, count] : m_counts)
            if (count != m_bill.trades.size() && m_bill.statedCountLine == 0) {
                m_bill.statedCountLine = line;
                m_bill.statedCount = count;
            }
        return std::move(m_bill);
    }

private:
    void heading(const QStringList &cells)
    {
        m_bill.format = BillFormat::recognise(cells);
        if (!m_bill.format)
            return;
        m_width = cells.size();
        m_columns.fill(-1);
        for (int f = 0; f < F::FieldCount; ++f)
            if (m_bill.format->has(F(f)))
                for (int c = 0; c < cells.size() && m_columns[f] < 0; ++c)
                    if (BillFormat::normalised(cells[c]) == m_bill.format->headings[f])
                        m_columns[f] = c;
    }

    // "共8笔记录", before the heading or in the summary.
    void noteCount(int line, const QStringList &cells)
    {
        if (m_bill.format && !m_inFooter)
            return;
        static const QRegularExpression pattern(QStringLiteral("共\\s*(\\d{1,9})\\s*笔记录"));
        for (const QString &cell : cells) {
            const auto m = pattern.match(cell);
            if (m.hasMatch())
                m_counts.append({line, m.captured(1).toLongLong()});
        }
    }

    // A text many trades repeat (a direction, a status, a method) is kept once and shared.
    QString shared(const QString &text)
    {
        const auto found = m_texts.constFind(text);
        if (found != m_texts.cend())
            return *found;
        if (m_texts.size() < 4096)
            m_texts.insert(text);
        return text;
    }

    BillTrade trade(int line, const QStringList &cells)
    {
        const BillFormat &format = *m_bill.format;
        auto cell = [&](F f) { return m_columns[f] < 0 ? QString() : cells.value(m_columns[f]).trimmed(); };
        BillTrade t;
        t.line = line;
        const QString paid = cell(F::PaidTime);
        const QString time = paid.isEmpty() ? cell(F::Time) : paid;
        t.time = time;
        t.date = dateOf(time);
        if (t.date.isEmpty())
            refuse(rowText(line, format.headings[paid.isEmpty() ? F::Time : F::PaidTime], time,
                           QStringLiteral("不是正确的日期！")));
        for (F f : {F::Amount, F::Refunded, F::Fee}) {
            if (!format.has(f))
                continue;
            // A trade without its amount is a damaged row, never a trade of nothing; a refund column
            // left empty refunded nothing.
            const auto money = f == F::Amount && cell(f).isEmpty() ? std::nullopt : amountOf(cell(f));
            if (!money || *money < Money())
                refuse(rowText(line, format.headings[f], cell(f), QStringLiteral("不是正确的金额！")));
            (f == F::Amount ? t.amount : f == F::Refunded ? t.refunded : t.fee) = *money;
        }
        t.direction = shared(cell(F::Direction));
        t.counterparty = shared(placeholderless(cell(F::Counterparty)));
        t.description = placeholderless(cell(F::Description));
        t.method = shared(placeholderless(cell(F::Method)));
        t.status = shared(cell(F::Status));
        t.tradeNo = cell(F::TradeNo);
        // The trade number is what makes a trade booked once; it is never made up from the rest.
        // A workbook that kept it as a number has lost its last digits ("4.2e+27").
        if (t.tradeNo.isEmpty())
            refuse(rowText(line, format.headings[F::TradeNo], t.tradeNo, QStringLiteral("不能为空！")));
        if (t.tradeNo.contains(QLatin1String("e+"), Qt::CaseInsensitive))
            refuse(rowText(line, format.headings[F::TradeNo], t.tradeNo, QStringLiteral("不是完整的交易号！")));
        t.category = shared(placeholderless(cell(F::Category)));
        t.tradeType = shared(placeholderless(cell(F::TradeType)));
        t.merchantNo = placeholderless(cell(F::MerchantNo));
        if (t.refunded.isZero())
            t.refunded = refundInStatus(t.status);
        // WeChat Pay's "已全额退款" on the trade's own row.
        if (t.refunded.isZero() && t.status.contains(QStringLiteral("全额退款")) && !t.tradeType.contains(QStringLiteral("退款")))
            t.refunded = t.amount;
        return t;
    }

    bool m_exactWidths;
    Bill m_bill;
    std::array<int, F::FieldCount> m_columns{};
    qsizetype m_width = 0;
    bool m_inFooter = false;
    int m_lastLine = 0;
    QList<std::pair<int, qint64>> m_counts;
    QSet<QString> m_texts;
};

Bill readUnguarded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法打开文件：%1").arg(path));
    if (file.size() > MaxBytes)
        refuse(QStringLiteral("账单文件太大，无法读取！"));
    if (file.peek(4) == QByteArrayLiteral("PK\x03\x04")) {
        file.close();
        const WorkbookSheet sheet = readXlsxSheet(path, QString());
        // The first row with text is the sheet's heading row; for a bill it is a description line.
        // A workbook keeps no count of fields, so a row is as wide as its last cell.
        BillRows rows(false);
        rows.add(sheet.rows.isEmpty() ? 1 : sheet.rows.first().number - 1, sheet.headings);
        for (const SheetRow &row : sheet.rows)
            rows.add(row.number, row.cells);
        return rows.finish();
    }
    // Held once as bytes, then once as text, then a record at a time.
    QByteArray bytes = file.readAll();
    file.close();
    const QString text = CsvText::decode(bytes);
    bytes = QByteArray();
    if (text.isEmpty())
        refuse(notABillMessage());
    BillRows rows(true);
    CsvText::parse(text, [&](CsvText::Record &&record) { rows.add(record.line, record.fields); });
    return rows.finish();
}

} // namespace

Bill fromRows(const QList<std::pair<int, QStringList>> &rows)
{
    BillRows reader(true);
    for (const auto &[line, cells] : rows)
        reader.add(line, cells);
    return reader.finish();
}

Bill read(const QString &path)
{
    return WorkbookReader::guarded([&] { return readUnguarded(path); });
}

} // namespace orvalo::BillReader
