#include "core/BackupRestoreRules.h"

#include "core/TextLimits.h"

#include <QStringList>

namespace orvalo::BackupRestoreRules {

namespace {

// Longer than any text this program writes, short of what would swell a book: passwords' hashes,
// quick codes, trade numbers and the like.
constexpr int OtherText = 1000;

int longestText(const QString &column)
{
    static const QStringList names{"BName", "FName", "AName", "IName", "OName", "TName", "PName",
                                   "BPro",  "DPro",  "OldN",  "NewN",  "theName"};
    if (names.contains(column))
        return TextLimits::Name;
    if (column == QLatin1String("Remark"))
        return TextLimits::LongRemark;
    return OtherText;
}

} // namespace

QString valueCondition(const Schema::Table &table, const Schema::Column &column)
{
    static const QStringList dates{"BDate", "BirDate", "IDate", "ODate", "CDate", "DDate", "TDate", "RDate", "PDate", "theDate"};
    const QString name = QLatin1String(column.name);
    const QString type = QLatin1String(column.type);
    // Bytes of sync identities; their sizes are the column's own CHECK.
    if (type.startsWith(QLatin1String("BLOB NOT NULL")))
        return QStringLiteral("typeof(%1) = 'blob'").arg(name);
    if (type.startsWith(QLatin1String("BLOB")))
        return QStringLiteral("(%1 IS NULL OR typeof(%1) = 'blob')").arg(name);
    if (type.startsWith(QLatin1String("REAL")))
        return QStringLiteral("typeof(%1) IN ('real', 'integer')").arg(name);
    if (type.startsWith(QLatin1String("INTEGER")))
        return name == QLatin1String("ID") ? QStringLiteral("typeof(ID) = 'integer' AND ID <= %1").arg(HighestId)
                                           : QStringLiteral("typeof(%1) = 'integer'").arg(name);
    // date() with a modifier gives a valid date back unchanged and moves or refuses anything else
    // (2024-02-30 becomes 2024-03-01, 2024-19-39 nothing); without one it lets days up to 31 through.
    if (dates.contains(name) && Schema::hasColumn(QLatin1String(table.name), QStringLiteral("BName")))
        return QStringLiteral("typeof(%1) = 'text' AND (%1 = '' OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' "
                              "AND date(%1, '+0 days') IS %1))")
            .arg(name);
    return QStringLiteral("typeof(%1) = 'text' AND length(%1) <= %2").arg(name).arg(longestText(name));
}

} // namespace orvalo::BackupRestoreRules
