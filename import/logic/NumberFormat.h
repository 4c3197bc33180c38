#pragma once

#include <QString>

namespace orvalo {

// What a cell's number format does to its number when the sheet shows it: a day, or a number
// with a fixed count of decimals.
struct NumberFormat
{
    bool date = false;
    int decimals = -1; // the decimals shown; -1 when the format shows none fixed (general, %, E, fractions)

    // A built-in format id, or the format code a workbook gives for it (any id).
    static NumberFormat of(int formatId, const QString &code);

    // The number as the sheet shows it: a date format gives the day; a value our money cannot hold
    // exactly (more than four decimals) under a format showing two to four decimals is rounded as
    // shown, half away from zero; anything else is the number as stored.
    QString show(double value, bool from1904) const;
};

} // namespace orvalo
