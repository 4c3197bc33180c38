#include "core/NameMatches.h"

#include "core/QuickCode.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"

#include <algorithm>

namespace orvalo {

namespace {

enum class Reach { NameOrCode, Code };

// How well a row answers the text: 0 equal, 1 beginning with it, 2 holding it (ASCII case folded).
// instr() is case-sensitive, so both sides are folded; LIKE would treat % and _ in the text as wildcards.
const QString RankSql = QStringLiteral("CASE WHEN lower(%1) = lower(?) OR lower(thePY) = lower(?) THEN 0 "
                                       "WHEN instr(lower(%1), lower(?)) = 1 OR instr(lower(thePY), lower(?)) = 1 "
                                       "THEN 1 ELSE 2 END");

int rankOf(const QString &name, const QString &code, const QString &text)
{
    const auto has = [&](const QString &s) { return s.indexOf(text, 0, Qt::CaseInsensitive); };
    if (TfrmDM::sameName(name, text) || TfrmDM::sameName(code, text))
        return 0;
    if (has(name) == 0 || has(code) == 0)
        return 1;
    return has(name) > 0 || has(code) > 0 ? 2 : -1;
}

// A short fixed list without quick codes or books (the account kinds): matched here, in its own order.
QStringList matchInMemory(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table,
                          int limit)
{
    Statement st = dm.db().prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(nameColumn, table));
    QList<std::pair<int, QString>> ranked;
    while (st.next()) {
        const QString name = st.text(0);
        const int rank = rankOf(name, quickCode(name), text);
        if (rank >= 0)
            ranked.append({rank, name});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &[rank, name] : ranked)
        if (names.size() < limit)
            names << name;
    return names;
}

QStringList select(TfrmDM &dm, Reach reach, const QString &text, const QString &nameColumn, const QString &table,
                   int limit)
{
    Schema::requireColumn(table, nameColumn);
    const bool hasState = Schema::hasColumn(table, QStringLiteral("theState"));
    const QString rank = RankSql.arg(nameColumn);
    const QString reaches = reach == Reach::NameOrCode
        ? QStringLiteral("(instr(lower(%1), lower(?)) > 0 OR instr(lower(thePY), lower(?)) > 0)").arg(nameColumn)
        : QStringLiteral("instr(lower(thePY), lower(?)) > 0");
    Statement st = dm.db().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE BName = ? %3 AND %4 ORDER BY %5, %6 LIMIT ?")
                                       .arg(nameColumn, table,
                                            hasState ? QStringLiteral("AND theState = ?") : QString(), reaches, rank,
                                            TfrmDM::orderTerms(dm.values().ListOrder, nameColumn, hasState)));
    int i = 1;
    st.bind(i++, dm.book());
    if (hasState)
        st.bind(i++, QStringLiteral("启用"));
    for (int n = reach == Reach::NameOrCode ? 2 : 1; n > 0; --n)
        st.bind(i++, text);
    for (int n = 0; n < 4; ++n)
        st.bind(i++, text);
    st.bind(i++, limit);
    QStringList names;
    while (st.next())
        names << st.text(0);
    return names;
}

} // namespace

QStringList matchingNames(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table,
                          int limit)
{
    if (!Schema::hasColumn(table, QStringLiteral("thePY")))
        return matchInMemory(dm, text, nameColumn, table, limit);
    return select(dm, Reach::NameOrCode, text, nameColumn, table, limit);
}

QStringList namesCodedAs(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table)
{
    if (text.isEmpty() || !Schema::hasColumn(table, QStringLiteral("thePY")))
        return {};
    // Any row of the name, of any state or letter case, is the name: saving creates nothing then.
    if (dm.db().scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? AND %2 = ? COLLATE NOCASE LIMIT 1")
                              .arg(table, nameColumn),
                          dm.book(), text))
        return {};
    const bool hasState = Schema::hasColumn(table, QStringLiteral("theState"));
    Statement begun = dm.db().prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? %2 AND instr(lower(thePY), lower(?)) = 1 LIMIT 1")
            .arg(table, hasState ? QStringLiteral("AND theState = ?") : QString()));
    int i = 1;
    begun.bind(i++, dm.book());
    if (hasState)
        begun.bind(i++, QStringLiteral("启用"));
    begun.bind(i++, text);
    if (!begun.next())
        return {};
    // Then every name the list offered for it; more than a screenful would be no answer to choose from.
    return select(dm, Reach::Code, text, nameColumn, table, 30);
}

} // namespace orvalo
