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
    QString from = {}, to = {};       // Between: both ends included, "yyyy-mm-dd"
    std::optional<QString> category = {}; // equal
    std::optional<QString> account = {};  // equal
    std::optional<QString> member = {};   // equal
    std::optional<QString> remark = {};   // contained, ignoring ASCII case
    // Rows with an open amount: still open (above 0) or settled (exactly 0).
    enum class Remaining { Open, Settled };
    std::optional<Remaining> remaining = {};

    static EntryFilter thisMonth() { return {Period::ThisMonth, {}, {}, {}, {}, {}, {}, {}}; }
    static EntryFilter history() { return {Period::History, {}, {}, {}, {}, {}, {}, {}}; }
    static EntryFilter only(Remaining r) { return {Period::All, {}, {}, {}, {}, {}, {}, r}; }
    // No condition but perhaps the period.
    bool plain() const { return !category && !account && !member && !remark && !remaining; }

    // The columns a filter speaks of, in the table it is applied to (fixed in code).
    struct Columns
    {
        QString date, category, account, member;
        QString money = {}; // the open amount, for rows that keep one
    };

    // " AND ..." conditions and their parameters, for the given month of today ("yyyy-mm").
    QString sql(const Columns &columns) const;
    QStringList parameters(const QString &todayText) const;
};

} // namespace orvalo
