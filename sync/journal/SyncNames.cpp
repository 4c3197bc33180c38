#include "sync/journal/SyncNames.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace orvalo::sync {

QString nameColumnOf(const QString &table)
{
    struct Named
    {
        const char *table, *column;
    };
    static constexpr Named All[] = {{"SBook", "BName"}, {"SAccount", "AName"}, {"SFamily", "FName"},
                                    {"InD", "IName"},   {"OutD", "OName"},     {"TD", "TName"},
                                    {"PD", "PName"}};
    for (const Named &n : All)
        if (table == QLatin1String(n.table))
            return QLatin1String(n.column);
    return {};
}

std::optional<qint64> localRow(Database &db, const QString &table, const Gid &gid)
{
    Schema::requireColumn(table, QStringLiteral("GID"));
    Statement st = db.kept(QStringLiteral("SELECT ID FROM %1 WHERE GID = ?").arg(table));
    st.bind(1, gid.toBytes());
    return st.next() ? std::optional<qint64>(st.integer(0)) : std::nullopt;
}

std::optional<QString> currentName(Database &db, const Gid &gid)
{
    Statement map = db.kept(QStringLiteral("SELECT theTable FROM SyncIdMap WHERE theGID = ?"));
    map.bind(1, gid.toBytes());
    if (!map.next())
        return std::nullopt;
    const QString table = map.text(0);
    const QString column = nameColumnOf(table);
    if (column.isEmpty())
        return std::nullopt;
    Statement st = db.kept(QStringLiteral("SELECT %1 FROM %2 WHERE GID = ?").arg(column, table));
    st.bind(1, gid.toBytes());
    return st.next() ? std::optional<QString>(st.text(0)) : std::nullopt;
}

std::optional<QString> bookName(Database &db, const Gid &book)
{
    Statement st = db.kept(QStringLiteral("SELECT BName FROM SBook WHERE GID = ?"));
    st.bind(1, book.toBytes());
    return st.next() ? std::optional<QString>(st.text(0)) : std::nullopt;
}

} // namespace orvalo::sync
