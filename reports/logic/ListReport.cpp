/*
 * Turns the values of a printed list into text and keeps the sums for its footers. A column
 * formats its own values, and ReportSums formats a sum through that same column, so a total looks
 * like the figures above it. Rows go to add() one at a time, and text() gives the sums of the rows
 * added so far.
 */
#include "reports/logic/ListReport.h"

#include <algorithm>
#include <stdexcept>

namespace orvalo {

namespace {

QString fixedTwo(WideMoney m)
{
    // Rounded half away from zero to hundredths, as the grouped display form does.
    const WideMoney::Units step = Money::Scale / 100;
    const WideMoney::Units units = m.units();
    // Half a step is added to the magnitude because integer division cuts toward zero: -0.005
    // becomes -1 hundredth, -0.004 becomes 0.
    const WideMoney::Units hundredths = units >= 0 ? (units + step / 2) / step : -((-units + step / 2) / step);
    const WideMoney::Units magnitude = hundredths < 0 ? -hundredths : hundredths;
    QString whole;
    // Digits are taken from the right. The isEmpty test makes the loop run once even for zero, so
    // 5 hundredths print as 0.05 and not as .05.
    for (WideMoney::Units rest = magnitude / 100; whole.isEmpty() || rest != 0; rest /= 10)
        whole.prepend(QLatin1Char(char('0' + int(rest % 10))));
    // The sign comes from the rounded value, so -0.004 prints as 0.00 without a minus.
    return (hundredths < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.')
        + QString::number(int(magnitude % 100)).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString ListReport::Column::text(const ReportValue &value) const
{
    // The type of the value decides before the format does: text and whole numbers print as they
    // stand even in an amount column.
    if (const auto *s = std::get_if<QString>(&value))
        return *s;
    if (const auto *n = std::get_if<qint64>(&value))
        return QString::number(*n);
    const WideMoney m = std::holds_alternative<Money>(value) ? WideMoney(std::get<Money>(value)) : std::get<WideMoney>(value);
    switch (format) {
    case Format::Amount:
        return m.toDisplay();
    case Format::Fixed2:
        return fixedTwo(m);
    case Format::Text:
    case Format::Count:
        break;
    }
    return m.toPlain();
}

QString ListReport::pageText(int page) const
{
    return QStringLiteral("页数 ") + QString::number(page);
}

QString ListReport::dateTimeText() const
{
    return printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ListReport::countText(qint64 count)
{
    return QStringLiteral("合计 ") + QString::number(count);
}

QString ListReport::pageCountText(qint64 count)
{
    return QStringLiteral("本页合计 ") + QString::number(count);
}

QList<double> ListReport::footerRules() const
{
    // Neighbouring summed columns share an edge, which must be drawn once: columns 100 to 120 and
    // 120 to 140 on the default page give 0, 100, 120, 140, 277. Only exactly equal positions are
    // merged.
    QList<double> rules{0, page.printableWidth()};
    for (const Column &c : columns)
        if (c.summed)
            rules << c.left << c.right;
    std::sort(rules.begin(), rules.end());
    rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
    return rules;
}

QStringList ListReport::fields() const
{
    QStringList result;
    for (const Column &c : columns)
        result << c.field;
    return result;
}

ReportSums::ReportSums(const QList<ListReport::Column> &columns)
    : m_columns(columns), m_money(columns.size()), m_whole(columns.size(), 0)
{
}

void ReportSums::add(const QList<ReportValue> &row)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].summed)
            continue;
        // A row shorter than the columns reads as a zero amount there, which an amount column
        // accepts and a counted column refuses.
        const ReportValue value = row.value(i, ReportValue(Money()));
        if (m_columns[i].format == ListReport::Format::Count) {
            const auto *n = std::get_if<qint64>(&value);
            if (!n)
                throw std::invalid_argument("a counted column needs whole numbers");
            if (__builtin_add_overflow(m_whole[i], *n, &m_whole[i]))
                throw std::range_error(Money::outOfRangeMessage().toStdString());
        } else {
            if (const auto *m = std::get_if<Money>(&value))
                m_money[i] += *m;
            else if (const auto *w = std::get_if<WideMoney>(&value))
                m_money[i] += *w;
            else
                throw std::invalid_argument("a summed column needs amounts");
        }
    }
    ++m_count;
}

QString ReportSums::text(int column) const
{
    // Both sum lists are indexed by column and hold a slot for every column; the format picks the
    // list that add() filled.
    const ListReport::Column &c = m_columns.at(column);
    if (c.format == ListReport::Format::Count)
        return c.text(m_whole[column]);
    return c.text(m_money[column]);
}

} // namespace orvalo
