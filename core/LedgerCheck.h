#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

namespace orvalo {

class Database;

// Checks that nothing drifted: the file's own consistency, and every account's balance against
// the sum of money in minus money out of its fund-flow log rows, and the running aggregates against a
// plain scan of the postings, and every posting against its log rows.
struct LedgerCheck
{
    struct Drift
    {
        QString account;
        Money balance;
        Money logged;
    };

    // A debt, credit or investment whose kept total (repaid, collected, profit) differs from the
    // sum of its records.
    struct RecordDrift
    {
        QString table;
        qint64 id = 0;
        Money stored;
        Money recorded;
    };

    // A running aggregate's row that differs from a plain count and sum of the postings it stands for
    // (a row missing on one side counts 0 there).
    struct AggregateDrift
    {
        QString table;
        QString key; // the entry table and the key values, space-separated
        qint64 keptCount = 0, scannedCount = 0;
        Money keptSum, scannedSum;
    };

    // A posting or record of money that moved with no fund-flow log row naming it.
    struct UnloggedPosting
    {
        QString table;
        qint64 id = 0;
    };

    // The tables whose every row (of a condition) moved money and so has a log row: the table, the
    // condition on its rows.
    struct LoggedTable
    {
        const char *table;
        const char *condition;
    };
    static const QList<LoggedTable> &loggedTables();

    QString quickCheck; // "ok" when the file is sound
    QList<Drift> drifts;
    QList<RecordDrift> recordDrifts;
    QList<AggregateDrift> aggregateDrifts;
    QList<UnloggedPosting> unlogged;

    bool ok() const
    {
        return quickCheck == QLatin1String("ok") && drifts.isEmpty() && recordDrifts.isEmpty() && aggregateDrifts.isEmpty()
               && unlogged.isEmpty();
    }

    static LedgerCheck run(Database &db, const QString &book);
};

} // namespace orvalo
