/*
 * Checks the numbers of a repetition rule, gives the span its end date starts with, and expands
 * the rule into dates. occurrenceDates turns away invalid rules before any loop, because a step of
 * 0 would never get past the end date.
 */
#include "plans/logic/PlanRule.h"

namespace orvalo {

namespace {

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Day `day` of every `step`-th month from the first one on or after the start, up to the end.
QList<QDate> monthDays(const QDate &start, const QDate &end, int step, int day)
{
    QList<QDate> dates;
    // Months are stepped from their first day and the rule's day is put in afterwards. With a
    // start of 2024-01-20, day 15 begins in February and day 20 in January. A valid day is at most
    // 28, so it exists in every month.
    QDate first(start.year(), start.month(), 1);
    if (day < start.day())
        first = first.addMonths(1);
    for (QDate month = first; QDate(month.year(), month.month(), day) <= end; month = month.addMonths(step))
        dates << QDate(month.year(), month.month(), day);
    return dates;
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
    if (start > end || !rule.valid())
        return dates;
    switch (rule.kind) {
    case PlanRule::Kind::Daily:
        for (QDate d = start; d <= end; d = d.addDays(1))
            dates << d;
        break;
    case PlanRule::Kind::EveryDays:
        // The start itself is not an occurrence: from 1 March to 31 March with every = 10 the
        // dates are the 11th, 21st and 31st.
        for (QDate d = start.addDays(rule.every); d <= end; d = d.addDays(rule.every))
            dates << d;
        break;
    case PlanRule::Kind::Monthly:
        dates = monthDays(start, end, 1, rule.day);
        break;
    case PlanRule::Kind::EveryMonths:
        dates = monthDays(start, end, rule.every, rule.day);
        break;
    case PlanRule::Kind::Yearly: {
        int year = start.year();
        // A start of 2024-05-10 with a rule for 1 March begins on 2025-03-01; a rule for 10 May
        // begins on the start itself.
        if (QDate(year, rule.month, rule.day) < start)
            ++year;
        for (; QDate(year, rule.month, rule.day) <= end; ++year)
            dates << QDate(year, rule.month, rule.day);
        break;
    }
    }
    return dates;
}

} // namespace orvalo
