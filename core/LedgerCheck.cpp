#include "core/LedgerCheck.h"

#include "core/Database.h"
#include "core/ReturnEntry.h"
#include "core/Schema.h"

#include <QMap>

namespace orvalo {

namespace {

// Each aggregate's rows of the book against the same counts and sums grouped from the postings: the
// rows of each side that the other lacks or holds differently.
QList<LedgerCheck::AggregateDrift> differingAggregates(Database &db, const QString &book)
{
    QList<LedgerCheck::AggregateDrift> all;
    for (const Schema::Aggregate &a : Schema::aggregates())
        for (const QString &entries : Schema::aggregatedTables()) {
            QStringList kept, scanned;
            for (const char *key : a.keys) {
                kept << QLatin1String(key);
                scanned << Schema::aggregateKeyExpression(entries, QLatin1String(key));
            }
            const QString keptRows = QStringLiteral("SELECT %1, theCount, theSum FROM %2 WHERE theBook = ?1 AND theTable = ?2")
                                         .arg(kept.join(QStringLiteral(", ")), QLatin1String(a.table));
            const QString scannedRows = QStringLiteral("SELECT %1, count(*), sum(%2) FROM %3 WHERE BName = ?1 GROUP BY %1")
                                            .arg(scanned.join(QStringLiteral(", ")), Schema::aggregatedAmount(entries), entries);
            QMap<QStringList, LedgerCheck::AggregateDrift> drifts;
            for (const bool keptSide : {true, false}) {
                Statement st = db.prepare(keptSide ? keptRows + QStringLiteral(" EXCEPT ") + scannedRows
                                                   : scannedRows + QStringLiteral(" EXCEPT ") + keptRows);
                st.bindAll(book, entries);
                const int n = int(a.keys.size());
                while (st.next()) {
                    QStringList key{entries};
                    for (int i = 0; i < n; ++i)
                        key << st.text(i);
                    LedgerCheck::AggregateDrift &d = drifts[key];
                    d.table = QLatin1String(a.table);
                    d.key = key.join(QLatin1Char(' '));
                    (keptSide ? d.keptCount : d.scannedCount) = st.integer(n);
                    (keptSide ? d.keptSum : d.scannedSum) = st.money(n + 1);
                }
            }
            all += drifts.values();
        }
    return all;
}

QList<LedgerCheck::UnloggedPosting> unloggedPostings(Database &db, const QString &book)
{
    QList<LedgerCheck::UnloggedPosting> all;
    for (const LedgerCheck::LoggedTable &t : LedgerCheck::loggedTables()) {
        Statement st = db.prepare(QStringLiteral("SELECT p.ID FROM %1 p WHERE p.BName = ?1 AND (%2) AND NOT EXISTS "
                                                 "(SELECT 1 FROM UList l WHERE l.BName = ?1 AND l.theT = '%1' AND l.theID = p.ID) "
                                                 "ORDER BY p.ID")
                                      .arg(QLatin1String(t.table), QLatin1String(t.condition)));
        st.bind(1, book);
        if (QLatin1String(t.condition).contains(QLatin1String("?2")))
            st.bindAll(book, ReturnEntry::Profit, ReturnEntry::Loss, ReturnEntry::Deleted);
        while (st.next())
            all << LedgerCheck::UnloggedPosting{QLatin1String(t.table), st.integer(0)};
    }
    return all;
}

} // namespace

const QList<LedgerCheck::LoggedTable> &LedgerCheck::loggedTables()
{
    // A return's profit or loss booked as income or expense has no log row of its own (the return's
    // rows carry its money), nor has a return that moved nothing.
    static const QList<LoggedTable> all = {
        {"InTable", "p.Remark NOT IN (?2, ?3, ?4)"},
        {"OutTable", "p.Remark NOT IN (?2, ?3, ?4)"},
        {"ChangeT", "1"},
        {"Borrow", "1"},
        {"Debt", "1"},
        {"TTable", "1"},
        {"BorrowR", "1"},
        {"DebtR", "1"},
        {"TTableR", "p.RMoney <> 0 OR p.SMoney <> 0"},
    };
    return all;
}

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
    result.aggregateDrifts = differingAggregates(db, book);
    result.unlogged = unloggedPostings(db, book);
    return result;
}

} // namespace orvalo
