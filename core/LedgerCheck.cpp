#include "core/LedgerCheck.h"

#include "core/Database.h"

namespace orvalo {

LedgerCheck LedgerCheck::run(Database &db, const QString &book)
{
    LedgerCheck result;
    result.quickCheck = db.scalarText(QStringLiteral("PRAGMA quick_check"));
    Statement st = db.prepare(QStringLiteral(
        "SELECT a.AName, a.AMoney, coalesce(l.logged, 0) FROM SAccount a "
        "LEFT JOIN (SELECT AName, sum(theIn) - sum(theOut) AS logged FROM UList WHERE BName = ?1 GROUP BY AName) l "
        "ON l.AName = a.AName WHERE a.BName = ?1 AND a.AMoney <> coalesce(l.logged, 0) ORDER BY a.ID"));
    st.bind(1, book);
    while (st.next())
        result.drifts << Drift{st.text(0), st.money(1), st.money(2)};
    return result;
}

} // namespace orvalo
