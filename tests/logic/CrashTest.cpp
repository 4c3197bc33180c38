// A child process posting, modifying and deleting at random is killed at random moments; after each
// kill the book must be sound, hold every acknowledged operation, nothing half done, and every balance
// must equal its log. ORVALO_CRASH_KILLS sets the number of kills (tools/crash.sh runs a long series).

#include "core/Books.h"
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "tests/support/TestFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <random>

using namespace orvalo;
using test::TestFolder;

namespace {

const QString Tables[] = {QStringLiteral("InTable"), QStringLiteral("OutTable"), QStringLiteral("ChangeT")};

// What the worker's acknowledgements say the book holds: per table, ID to amount (nullopt: deleted).
using Expected = std::map<QString, std::map<qint64, std::optional<qint64>>>;

struct Pending
{
    QString action, table;
    qint64 id = 0;
    qint64 amount = 0;
};

// Reads the worker's lines into the expectation; returns the operation begun and not acknowledged.
std::optional<Pending> readProtocol(const QByteArray &output, Expected &expected, int &acknowledged)
{
    std::optional<Pending> pending;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(' ');
        if (f.size() != 5)
            continue;
        const Pending op{f[1], f[2], f[3].toLongLong(), f[4].toLongLong()};
        if (f[0] == QLatin1String("begin")) {
            pending = op;
        } else if (f[0] == QLatin1String("ok")) {
            expected[op.table][op.id] = op.action == QLatin1String("delete") ? std::nullopt : std::optional(op.amount);
            pending.reset();
            ++acknowledged;
        }
    }
    return pending;
}

struct Row
{
    qint64 amount;
    QString account, destination;
};

std::map<qint64, Row> rowsOf(Database &db, const QString &table)
{
    const QString sql = table == QLatin1String("ChangeT")
        ? QStringLiteral("SELECT ID, CMoney, OldN, NewN FROM ChangeT WHERE BName = '家'")
        : QStringLiteral("SELECT ID, %1, AName, '' FROM %2 WHERE BName = '家'")
              .arg(table == QLatin1String("InTable") ? "IMoney" : "OMoney", table);
    std::map<qint64, Row> rows;
    Statement st = db.prepare(sql);
    while (st.next())
        rows[st.integer(0)] = {st.integer(1), st.text(2), st.text(3)};
    return rows;
}

// Every failure found in the book after a kill, as text (empty when sound).
QStringList problems(Database &db, const Expected &expected, const std::optional<Pending> &pending)
{
    QStringList found;
    const QString integrity = db.scalarText("PRAGMA integrity_check");
    if (integrity != QLatin1String("ok"))
        found << "integrity_check: " + integrity;
    const LedgerCheck ledger = LedgerCheck::run(db, "家");
    for (const auto &drift : ledger.drifts)
        found << QStringLiteral("balance of %1 is %2, its log says %3")
                     .arg(drift.account, drift.balance.toPlain(), drift.logged.toPlain());

    for (const QString &table : Tables) {
        const std::map<qint64, Row> rows = rowsOf(db, table);
        const bool pendingHere = pending && pending->table == table;
        // Acknowledged operations are there; the one in flight is there entirely or not at all.
        const auto expectedRows = expected.count(table) ? expected.at(table) : std::map<qint64, std::optional<qint64>>();
        for (const auto &[id, amount] : expectedRows) {
            const auto row = rows.find(id);
            const std::optional<qint64> actual = row == rows.end() ? std::nullopt : std::optional(row->second.amount);
            bool allowed = actual == amount;
            if (pendingHere && pending->id == id)
                allowed = allowed
                    || actual == (pending->action == QLatin1String("delete") ? std::nullopt : std::optional(pending->amount));
            if (!allowed)
                found << QStringLiteral("%1 %2 holds %3, acknowledged %4")
                             .arg(table)
                             .arg(id)
                             .arg(actual ? QString::number(*actual) : "nothing", amount ? QString::number(*amount) : "deleted");
        }
        int unknown = 0;
        for (const auto &[id, row] : rows) {
            if (expectedRows.count(id))
                continue;
            ++unknown;
            if (!(pendingHere && pending->action == QLatin1String("add") && row.amount == pending->amount && unknown == 1))
                found << QStringLiteral("%1 %2 was never begun").arg(table).arg(id);
        }

        // Each row's log rows net to its effect on each account; a deleted row's to nothing.
        std::map<std::pair<qint64, QString>, qint64> logged;
        Statement st = db.prepare("SELECT theID, AName, sum(theIn) - sum(theOut) FROM UList "
                                  "WHERE BName = '家' AND theT = ? GROUP BY theID, AName");
        st.bind(1, table);
        while (st.next())
            logged[{st.integer(0), st.text(1)}] = st.integer(2);
        std::map<std::pair<qint64, QString>, qint64> effect;
        for (const auto &[id, row] : rows) {
            if (table == QLatin1String("ChangeT")) {
                effect[{id, row.account}] -= row.amount;
                effect[{id, row.destination}] += row.amount;
            } else {
                effect[{id, row.account}] += table == QLatin1String("InTable") ? row.amount : -row.amount;
            }
        }
        for (const auto &[key, net] : logged)
            if (net != (effect.count(key) ? effect.at(key) : 0))
                found << QStringLiteral("%1 %2 on %3: log nets %4").arg(table).arg(key.first).arg(key.second).arg(net);
        for (const auto &[key, net] : effect)
            if (!logged.count(key))
                found << QStringLiteral("%1 %2 on %3 has no log rows").arg(table).arg(key.first).arg(key.second);

        const auto [count, sum] = Schema::bookTotals(db, "家", table);
        qint64 scannedSum = 0;
        for (const auto &[id, row] : rows)
            scannedSum += row.amount;
        if (count != qint64(rows.size()) || sum != scannedSum)
            found << QStringLiteral("running totals of %1 are %2/%3, the rows %4/%5")
                         .arg(table)
                         .arg(count)
                         .arg(sum)
                         .arg(rows.size())
                         .arg(scannedSum);
    }
    return found;
}

} // namespace

TEST(Crash, AKilledWriterLeavesEveryAcknowledgedOperationAndNothingHalfDone)
{
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("ORVALO_CRASH_KILLS", &ok);
    const int total = ok && kills > 0 ? kills : 12;
    const unsigned seed = unsigned(qEnvironmentVariableIntValue("ORVALO_CRASH_SEED", &ok));
    std::mt19937 random(ok ? seed : std::random_device()());
    const unsigned firstSeed = random();
    random.seed(firstSeed);
    SCOPED_TRACE("ORVALO_CRASH_SEED=" + std::to_string(firstSeed));

    TestFolder folder;
    folder.addBook("家");
    folder.db().close();
    Expected expected;
    int acknowledged = 0;
    QElapsedTimer clock;
    clock.start();
    for (int kill = 1; kill <= total; ++kill) {
        QProcess worker;
        worker.start(QStringLiteral(ORVALO_CRASH_WORKER), {folder.path(), QString::number(random())});
        ASSERT_TRUE(worker.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && worker.waitForReadyRead(60000))
            output += worker.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << worker.readAllStandardError().toStdString();
        // Anywhere from before the first write to a few dozen operations in.
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 60000)(random));
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(60000));
        output += worker.readAllStandardOutput();
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit) << "the worker stopped by itself: "
                                                            << worker.readAllStandardError().toStdString();

        const std::optional<Pending> pending = readProtocol(output, expected, acknowledged);
        Database db;
        db.open(folder.folder().databasePath(), test::dbPassword()); // a hot journal is rolled back here
        const QStringList found = problems(db, expected, pending);
        ASSERT_TRUE(found.isEmpty()) << "after kill " << kill << ":\n" << found.join('\n').toStdString();
        // What the pending operation did (or not) is what the book now holds.
        if (pending) {
            const auto rows = rowsOf(db, pending->table);
            if (pending->action == QLatin1String("add")) {
                for (const auto &[id, row] : rows)
                    if (!expected[pending->table].count(id))
                        expected[pending->table][id] = row.amount;
            } else {
                const auto row = rows.find(pending->id);
                expected[pending->table][pending->id] =
                    row == rows.end() ? std::nullopt : std::optional(row->second.amount);
            }
        }
    }
    // The checks themselves catch a book that lost half an operation.
    Database db;
    db.open(folder.folder().databasePath(), test::dbPassword());
    db.run("DELETE FROM UList WHERE ID = (SELECT max(ID) FROM UList)");
    EXPECT_FALSE(problems(db, expected, std::nullopt).isEmpty());

    std::cout << "[ crash    ] " << total << " kills, " << acknowledged << " acknowledged operations in "
              << clock.elapsed() / 1000.0 << " s\n";
    EXPECT_GT(acknowledged, 0);
}
