#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvalo {

// A posting list's current filter (the window's "LabWhere"): conditions held as values, turned
// into fixed SQL with bound parameters only when a query runs.
struct EntryFilter
{
    enum class Period { All, ThisMonth, History, Between };
    Period period = Period::All;
    QString from, to;                 // Between: both ends included, "yyyy-mm-dd"
    std::optional<QString> category;  // equal
    std::optional<QString> account;   // equal
    std::optional<QString> member;    // equal
    std::optional<QString> remark;    // contained, ignoring ASCII case

    static EntryFilter thisMonth() { return {Period::ThisMonth, {}, {}, {}, {}, {}, {}}; }
    static EntryFilter history() { return {Period::History, {}, {}, {}, {}, {}, {}}; }

    // The columns a filter speaks of, in the table it is applied to (fixed in code).
    struct Columns
    {
        QString date, category, account, member;
    };

    // " AND ..." conditions and their parameters, for the given month of today ("yyyy-mm").
    QString sql(const Columns &columns) const;
    QStringList parameters(const QString &todayText) const;
};

} // namespace orvalo
