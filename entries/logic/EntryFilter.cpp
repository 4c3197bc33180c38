/*
 * Turns a filter into SQL conditions and the texts bound to them. sql() and parameters() must
 * agree on order: the period first, then category, account, member and remark, so a condition
 * added to one needs its value at the same place in the other.
 */
#include "entries/logic/EntryFilter.h"

namespace orvalo {

// Month and history conditions are ranges on the date text, so the (book, date) index serves them.
QString EntryFilter::sql(const Columns &c) const
{
    QString where;
    switch (period) {
    case Period::All:
        break;
    case Period::ThisMonth:
        where += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(c.date);
        break;
    case Period::History:
        where += QStringLiteral(" AND %1 < ?").arg(c.date);
        break;
    case Period::Between:
        where += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(c.date);
        break;
    }
    if (category)
        where += QStringLiteral(" AND %1 = ?").arg(c.category);
    if (account)
        where += QStringLiteral(" AND %1 = ?").arg(c.account);
    if (member)
        where += QStringLiteral(" AND %1 = ?").arg(c.member);
    if (remark) // instr keeps % and _ in the typed text literal
        where += QStringLiteral(" AND instr(lower(Remark), lower(?)) > 0");
    // This comparison with 0 is written into the SQL and has no placeholder, which is why
    // parameters() skips it.
    if (remaining)
        where += QStringLiteral(" AND %1 %2 0").arg(c.money, *remaining == Remaining::Open ? QStringLiteral(">")
                                                                                            : QStringLiteral("="));
    return where;
}

QStringList EntryFilter::parameters(const QString &todayText) const
{
    const QString month = todayText.left(7);
    QStringList values;
    switch (period) {
    case Period::All:
        break;
    case Period::ThisMonth:
        // For 2024-05-17 the bounds are "2024-05" and "2024-05~". The tilde sorts after the
        // hyphen, so every day of May lies between them and "2024-06-01" does not.
        values << month << month + QStringLiteral("~");
        break;
    case Period::History:
        values << month + QStringLiteral("-01");
        break;
    case Period::Between:
        values << from << to;
        break;
    }
    for (const auto *value : {&category, &account, &member, &remark})
        if (*value)
            values << **value;
    return values;
}

} // namespace orvalo
