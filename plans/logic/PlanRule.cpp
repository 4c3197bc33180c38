#include "plans/logic/PlanRule.h"

namespace orvalo {

namespace {

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Day `day` of the month `months` after the start's month.
QDate dayOfMonthAfter(const QDate &start, int months, int day)
{
    const QDate first = QDate(start.year(), start.month(), 1).addMonths(months);
    return QDate(first.year(), first.month(), day);
}

} // namespace

bool PlanRule::valid() const
{
    switch (kind) {
    case Kind::Daily:
        return true;
    case Kind::EveryDays:
        return within(every, 1, 31);
    case Kind::Monthly:
        return within(day, 1, 28);
    case Kind::Yearly:
        return within(month, 1, 12) && within(day, 1, 28);
    case Kind::EveryMonths:
        return within(every, 1, 12) && within(day, 1, 28);
    }
    return false;
}

int PlanRule::endMonths() const
{
    switch (kind) {
    case Kind::Daily:
        return 1;
    case Kind::EveryDays:
        return 3;
    case Kind::Yearly:
        return 60;
    case Kind::Monthly:
    case Kind::EveryMonths:
        break;
    }
    return 12;
}

QList<QDate> occurrenceDates(const PlanRule &rule, const QDate &start, const QDate &end)
{
    QList<QDate> dates;
    const qint64 days = start.daysTo(end);
    if (days < 0 || !rule.valid())
        return dates;
    // Integer forms of days ÷ 30.4375 and days ÷ 365.25, truncated.
    const int months = int(days * 16 / 487);
    const int years = int(days * 4 / 1461);
    switch (rule.kind) {
    case PlanRule::Kind::Daily:
        for (qint64 i = 0; i <= days; ++i)
            dates << start.addDays(i);
        break;
    case PlanRule::Kind::EveryDays:
        for (qint64 i = 1; i <= days / rule.every + 1; ++i)
            dates << start.addDays(i * rule.every);
        break;
    case PlanRule::Kind::Monthly:
        for (int i = 1; i <= months + 1; ++i)
            dates << dayOfMonthAfter(start, i, rule.day);
        break;
    case PlanRule::Kind::Yearly:
        for (int i = 1; i <= years + 1; ++i)
            dates << QDate(start.year() + i, rule.month, rule.day);
        break;
    case PlanRule::Kind::EveryMonths:
        for (int i = rule.every; i <= months + 1; i += rule.every)
            dates << dayOfMonthAfter(start, i, rule.day);
        break;
    }
    return dates;
}

} // namespace orvalo
