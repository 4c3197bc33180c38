#include "core/LedgerCheck.h"

#include "core/Database.h"
#include "core/Schema.h"

#include "core/WideMoney.h"

#include <QHash>
#include <QMap>

namespace orvalo {

namespace {

struct Tally
{
    qint64 count = 0;
    WideMoney sum;
};

// Each aggregate's rows of the book against the same counts and sums of the postings, all of them
// counted in one pass over each entry table: the rows of each side that the other lacks or holds
// differently.
QList<LedgerCheck::AggregateDrift> differingAggregates(Database &db, const QString &book)
{
    // The key columns any aggregate has, read once per posting.
    QStringList keyNames;
    for (const Schema::Aggregate &a : Schema::aggregates())
        for (const char *key : a.keys)
            if (!keyNames.contains(QLatin1String(key)))
                keyNames << QLatin1String(key);
    QList<LedgerCheck::AggregateDrift> all;
    for (const QString &entries : Schema::aggregatedTables()) {
        QStringList expressions;
        for (const QString &key : keyNames)
            expressions << Schema::aggregateKeyExpression(entries, key);
        const QList<Schema::Aggregate> &aggregates = Schema::aggregates();
        QList<QList<int>> columns; // per aggregate, its keys' places among keyNames
        for (const Schema::Aggregate &a : aggregates) {
            QList<int> places;
            for (const char *key : a.keys)
                places << int(keyNames.indexOf(QLatin1String(key)));
            columns << places;
        }
        QList<QHash<QStringList, Tally>> scanned(aggregates.size());
        Statement st = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE BName = ?")
                                      .arg(expressions.join(QStringLiteral(", ")), Schema::aggregatedAmount(entries), entries));
        st.bind(1, book);
        const int amount = int(keyNames.size());
        QStringList values;
        while (st.next()) {
            values.clear();
            for (int i = 0; i < amount; ++i)
                values << st.text(i);
            const Money money = st.money(amount);
            for (qsizetype a = 0; a < aggregates.size(); ++a) {
                QStringList key;
                for (const int place : columns[a])
                    key << values[place];
                Tally &t = scanned[a][key];
                ++t.count;
                t.sum += money;
            }
        }
        for (qsizetype a = 0; a < aggregates.size(); ++a) {
            QStringList kept;
            for (const char *key : aggregates[a].keys)
                kept << QLatin1String(key);
            Statement rows = db.prepare(QStringLiteral("SELECT %1, theCount, theSum FROM %2 WHERE theBook = ? AND theTable = ?")
                                            .arg(kept.join(QStringLiteral(", ")), QLatin1String(aggregates[a].table)));
            rows.bindAll(book, entries);
            QHash<QStringList, Tally> keptRows;
            const int n = int(kept.size());
            while (rows.next()) {
                QStringList key;
                for (int i = 0; i < n; ++i)
                    key << rows.text(i);
                keptRows.insert(key, {rows.integer(n), WideMoney(rows.money(n + 1))});
            }
            QMap<QStringList, LedgerCheck::AggregateDrift> drifts;
            const auto differ = [&](const QStringList &key, const Tally &k, const Tally &s) {
                LedgerCheck::AggregateDrift &d = drifts[QStringList{entries} + key];
                d.table = QLatin1String(aggregates[a].table);
                d.key = (QStringList{entries} + key).join(QLatin1Char(' '));
                d.keptCount = k.count;
                d.keptSum = k.sum.narrow().value_or(Money());
                d.scannedCount = s.count;
                d.scannedSum = s.sum.narrow().value_or(Money());
            };
            for (auto it = keptRows.cbegin(); it != keptRows.cend(); ++it) {
                const Tally s = scanned[a].value(it.key());
                if (s.count != it->count || s.sum != it->sum)
                    differ(it.key(), *it, s);
            }
            for (auto it = scanned[a].cbegin(); it != scanned[a].cend(); ++it)
                if (!keptRows.contains(it.key()))
                    differ(it.key(), {}, *it);
            all += drifts.values();
        }
    }
    return all;
}

} // namespace

LedgerCheck LedgerCheck::run(Database &db, const QString &book)
{
    LedgerCheck result;
    result.quickCheck = db.scalarText(QStringLiteral("PRAGMA quick_check"));
    // Summed in halves, wide: money in and out of an account may each pass the range its balance keeps.
    QHash<QString, WideMoney> logged;
    Statement sums = db.prepare(QStringLiteral("SELECT AName, %1, %2 FROM UList WHERE BName = ? GROUP BY AName")
                                    .arg(splitSum(QStringLiteral("theIn")), splitSum(QStringLiteral("theOut"))));
    sums.bind(1, book);
    while (sums.next())
        logged.insert(sums.text(0), WideMoney::fromHalves(sums.integer(1), sums.integer(2))
                                        - WideMoney::fromHalves(sums.integer(3), sums.integer(4)));
    Statement st = db.prepare(QStringLiteral("SELECT AName, AMoney FROM SAccount WHERE BName = ? ORDER BY ID"));
    st.bind(1, book);
    while (st.next()) {
        const WideMoney inLog = logged.value(st.text(0));
        if (WideMoney(st.money(1)) != inLog)
            result.drifts << Drift{st.text(0), st.money(1), inLog.narrow().value_or(Money())};
    }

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
    return result;
}

} // namespace orvalo
