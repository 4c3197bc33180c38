#pragma once

#include <QDate>
#include <QList>

namespace orvalo {

// A plan's repetition rule and the numbers its boxes hold.
struct PlanRule
{
    enum class Kind { Daily, EveryDays, Monthly, Yearly, EveryMonths };
    Kind kind = Kind::Daily;
    int every = 0; // EveryDays: days (1–31); EveryMonths: months (1–12)
    int month = 0; // Yearly: 1–12
    int day = 0;   // Monthly, Yearly, EveryMonths: 1–28

    static PlanRule daily() { return {Kind::Daily, 0, 0, 0}; }
    static PlanRule everyDays(int n) { return {Kind::EveryDays, n, 0, 0}; }
    static PlanRule monthly(int day) { return {Kind::Monthly, 0, 0, day}; }
    static PlanRule yearly(int month, int day) { return {Kind::Yearly, 0, month, day}; }
    static PlanRule everyMonths(int n, int day) { return {Kind::EveryMonths, n, 0, day}; }

    // Every number inside the range its box allows.
    bool valid() const;
    // How many months choosing the rule puts the end date after the start date.
    int endMonths() const;
};

// Every date the rule names from start to end, both included, in date order: months and years
// from the start's own when the rule's day is not before the start, every N days from start + N.
// None when the end lies before the start.
QList<QDate> occurrenceDates(const PlanRule &rule, const QDate &start, const QDate &end);

} // namespace orvalo
