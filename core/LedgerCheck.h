#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

namespace orvalo {

class Database;

// Checks that nothing drifted: the file's own consistency, and every account's balance against
// the sum of money in minus money out of its fund-flow log rows.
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

    QString quickCheck; // "ok" when the file is sound
    QList<Drift> drifts;
    QList<RecordDrift> recordDrifts;

    bool ok() const { return quickCheck == QLatin1String("ok") && drifts.isEmpty() && recordDrifts.isEmpty(); }

    static LedgerCheck run(Database &db, const QString &book);
};

} // namespace orvalo
