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

    // Each row's kept total against its records: repayments, collections, the profits of returns.
    const char *const totals[][4] = {{"Borrow", "BorrowR", "BID", "RMoney"},
                                     {"Debt", "DebtR", "DID", "RMoney"},
                                     {"TTable", "TTableR", "TID", "SMoney"}};
    for (const auto &[table, records, key, amount] : totals) {
        Statement rows = db.prepare(
            QStringLiteral("SELECT p.ID, p.RMoney, coalesce(r.total, 0) FROM %1 p "
                           "LEFT JOIN (SELECT %3, sum(%4) AS total FROM %2 WHERE BName = ?1 GROUP BY %3) r "
                           "ON r.%3 = p.ID WHERE p.BName = ?1 AND p.RMoney <> coalesce(r.total, 0) ORDER BY p.ID")
                .arg(QLatin1String(table), QLatin1String(records), QLatin1String(key), QLatin1String(amount)));
        rows.bind(1, book);
        while (rows.next())
            result.recordDrifts << RecordDrift{QLatin1String(table), rows.integer(0), rows.money(1), rows.money(2)};
    }
    return result;
}

} // namespace orvalo
