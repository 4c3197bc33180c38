#include "core/NameMatches.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"

namespace orvalo {

QStringList matchingNames(TfrmDM &dm, const QString &text, const QString &nameColumn, const QString &table,
                          int limit)
{
    Schema::requireColumn(table, nameColumn);
    const bool hasState = Schema::hasColumn(table, QStringLiteral("theState"));
    // instr() is case-sensitive, so both sides are folded; LIKE would treat % and _ in the text as wildcards.
    Statement st = dm.db().prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE BName = ? %3 AND (instr(lower(%1), lower(?)) > 0 "
                       "OR instr(lower(thePY), lower(?)) > 0) ORDER BY %1 COLLATE PINYIN, ID LIMIT ?")
            .arg(nameColumn, table, hasState ? QStringLiteral("AND theState = ?") : QString()));
    int i = 1;
    st.bind(i++, dm.book());
    if (hasState)
        st.bind(i++, QStringLiteral("启用"));
    st.bind(i++, text);
    st.bind(i++, text);
    st.bind(i++, limit);
    QStringList names;
    while (st.next())
        names << st.text(0);
    return names;
}

} // namespace orvalo
