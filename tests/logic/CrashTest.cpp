// A child process posting, modifying and deleting at random, working on debts, credits and
// investments, and backing up and restoring the database, is killed at random moments; after each
// kill the book must be sound, hold every acknowledged operation, nothing half done (a restore: the
// old book or the restored one, whole), every balance must equal its log and every kept record total
// the sum of its records. ORVALO_CRASH_KILLS sets the number of kills (tools/crash.sh runs a long
// series), ORVALO_CRASH_SEED the seed the test prints: each kill comes after a number of
// acknowledged operations the seed decides, so a slow machine runs the same operations as a fast
// one and a seed replays them; only where in the next operation the kill lands is the machine's.

#include "core/Books.h"
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "tests/support/TestFolder.h"

#include <QDir>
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

// Every table the worker writes, how much each row holds, and how each row moves its accounts as
// its own log rows must say (empty: the table's rows are not logged one by one).
struct Table
{
    const char *name;
    const char *amount;
    const char *account, *destination;
    const char *net; // the row's move of its account; a transfer moves the destination the other way
    const char *logged;
};

const Table Tables[] = {
    // Profits of returns are booked as income and expenses without log rows of their own.
    {"InTable", "IMoney", "AName", "''", "IMoney", "Remark = 'r'"},
    {"OutTable", "OMoney", "AName", "''", "-OMoney", "Remark = 'r'"},
    {"ChangeT", "CMoney", "OldN", "NewN", "-CMoney", "1"},
    // A row's own log rows follow its modifications, not its records or changes.
    {"Borrow", "BMoney", "AName", "''", "0", "0"},
    {"Debt", "DMoney", "AName", "''", "0", "0"},
    {"TTable", "TMoney", "AName", "''", "0", "0"},
    {"BorrowR", "RMoney", "AName", "''", "-RMoney", "1"},
    {"DebtR", "RMoney", "AName", "''", "RMoney", "1"},
    {"TTableR", "RMoney", "AName", "''", "RMoney + SMoney", "1"},
    {"BList", "theMoney", "AName", "''", "theMoney", "1"},
    {"DList", "theMoney", "AName", "''", "-theMoney", "1"},
    {"TList", "theMoney", "AName", "''", "-theMoney", "1"},
};

// Per table, ID to amount: what the acknowledged operations say the book holds.
using State = std::map<QString, std::map<qint64, qint64>>;

struct Effect
{
    QString table;
    qint64 id = 0;
    std::optional<qint64> units; // nullopt: deleted
};

State applied(State state, const QList<Effect> &effects)
{
    for (const Effect &e : effects) {
        if (e.units)
            state[e.table][e.id] = *e.units;
        else
            state[e.table].erase(e.id);
    }
    return state;
}

// The backups the worker made, by name, with what the book held when each was made.
using Snapshots = std::map<QString, State>;

// Reads the worker's lines into the expectation and the snapshots; returns what the book holds if the
// operation begun and not acknowledged was done (nothing when it changes nothing).
std::optional<State> readProtocol(const QByteArray &output, State &expected, Snapshots &snapshots, int &acknowledged)
{
    std::optional<State> pending;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(' ');
        if (f.size() < 3 || (f[0] != QLatin1String("begin") && f[0] != QLatin1String("ok")))
            continue;
        const bool begun = f[0] == QLatin1String("begin");
        std::optional<State> done;
        if (f[1] == QLatin1String("backup")) {
            if (!begun)
                snapshots[f[2]] = expected;
        } else if (f[1] == QLatin1String("restore")) {
            done = snapshots.at(f[2]);
        } else {
            QList<Effect> effects;
            for (const QString &text : f.mid(2)) {
                const QStringList e = text.split(':');
                effects << Effect{e.value(0), e.value(1).toLongLong(),
                                  e.value(2) == QLatin1String("-") ? std::nullopt : std::optional(e.value(2).toLongLong())};
            }
            done = applied(expected, effects);
        }
        if (begun) {
            pending = done;
        } else {
            if (done)
                expected = *done;
            pending.reset();
            ++acknowledged;
        }
    }
    return pending;
}

struct Row
{
    qint64 amount, net;
    QString account, destination;
    bool logged;
};

std::map<qint64, Row> rowsOf(Database &db, const Table &table)
{
    std::map<qint64, Row> rows;
    Statement st = db.prepare(QStringLiteral("SELECT ID, %2, %3, %4, %5, %6 FROM %1 WHERE BName = '家'")
                                  .arg(QLatin1String(table.name), QLatin1String(table.amount), QLatin1String(table.account),
                                       QLatin1String(table.destination), QLatin1String(table.net),
                                       QLatin1String(table.logged)));
    while (st.next())
        rows[st.integer(0)] = {st.integer(1), st.integer(4), st.text(2), st.text(3), st.integer(5) != 0};
    return rows;
}

State stateOf(Database &db)
{
    State state;
    for (const Table &table : Tables)
        for (const auto &[id, row] : rowsOf(db, table))
            state[QLatin1String(table.name)][id] = row.amount;
    return state;
}

// The differences between what the book holds and what it should, as text.
QStringList differences(const State &actual, const State &expected)
{
    QStringList found;
    for (const Table &table : Tables) {
        const QString name = QLatin1String(table.name);
        const auto a = actual.count(name) ? actual.at(name) : std::map<qint64, qint64>();
        const auto e = expected.count(name) ? expected.at(name) : std::map<qint64, qint64>();
        for (const auto &[id, amount] : e)
            if (!a.count(id) || a.at(id) != amount)
                found << QStringLiteral("%1 %2 holds %3, expected %4")
                             .arg(name)
                             .arg(id)
                             .arg(a.count(id) ? QString::number(a.at(id)) : "nothing")
                             .arg(amount);
        for (const auto &[id, amount] : a)
            if (!e.count(id))
                found << QStringLiteral("%1 %2 (%3) was never begun").arg(name).arg(id).arg(amount);
    }
    return found;
}

// Every failure found in the book after a kill, as text (empty when sound); sets whether the
// pending operation is in the book (ifDone: what the book holds if it is).
QStringList problems(Database &db, const State &expected, const std::optional<State> &ifDone, bool &done)
{
    QStringList found;
    const QString integrity = db.scalarText("PRAGMA integrity_check");
    if (integrity != QLatin1String("ok"))
        found << "integrity_check: " + integrity;
    const LedgerCheck ledger = LedgerCheck::run(db, "家");
    for (const auto &drift : ledger.drifts)
        found << QStringLiteral("balance of %1 is %2, its log says %3")
                     .arg(drift.account, drift.balance.toPlain(), drift.logged.toPlain());
    for (const auto &drift : ledger.recordDrifts)
        found << QStringLiteral("%1 %2 keeps %3, its records sum to %4")
                     .arg(drift.table)
                     .arg(drift.id)
                     .arg(drift.stored.toPlain(), drift.recorded.toPlain());
    if (!ledger.ok() && found.isEmpty())
        found << QStringLiteral("the ledger check fails");

    // Acknowledged operations are there; the one in flight is there entirely or not at all.
    const State actual = stateOf(db);
    const QStringList before = differences(actual, expected);
    done = false;
    if (!before.isEmpty()) {
        const QStringList after = ifDone ? differences(actual, *ifDone) : before;
        done = after.isEmpty();
        if (!done)
            found << before;
    }

    for (const Table &table : Tables) {
        if (QLatin1String(table.logged) == QLatin1String("0"))
            continue;
        const QString name = QLatin1String(table.name);
        // Each logged row's log rows net to its effect on each account; a deleted row's to nothing.
        std::map<std::pair<qint64, QString>, qint64> logged;
        Statement st = db.prepare("SELECT theID, AName, sum(theIn) - sum(theOut) FROM UList "
                                  "WHERE BName = '家' AND theT = ? GROUP BY theID, AName");
        st.bind(1, name);
        while (st.next())
            logged[{st.integer(0), st.text(1)}] = st.integer(2);
        std::map<std::pair<qint64, QString>, qint64> effect;
        for (const auto &[id, row] : rowsOf(db, table)) {
            if (!row.logged)
                continue;
            effect[{id, row.account}] += row.net;
            if (!row.destination.isEmpty())
                effect[{id, row.destination}] -= row.net;
        }
        for (const auto &[key, net] : logged)
            if (net != (effect.count(key) ? effect.at(key) : 0))
                found << QStringLiteral("%1 %2 on %3: log nets %4").arg(name).arg(key.first).arg(key.second).arg(net);
        // A return of nothing moves nothing and logs nothing.
        for (const auto &[key, net] : effect)
            if (!logged.count(key) && net != 0)
                found << QStringLiteral("%1 %2 on %3 has no log rows").arg(name).arg(key.first).arg(key.second);
    }

    for (const char *table : {"InTable", "OutTable", "ChangeT"}) {
        const auto [count, sum] = Schema::bookTotals(db, "家", QLatin1String(table));
        const auto rows = actual.count(QLatin1String(table)) ? actual.at(QLatin1String(table)) : std::map<qint64, qint64>();
        qint64 scannedSum = 0;
        for (const auto &[id, amount] : rows)
            scannedSum += amount;
        if (count != qint64(rows.size()) || sum != scannedSum)
            found << QStringLiteral("running totals of %1 are %2/%3, the rows %4/%5")
                         .arg(QLatin1String(table))
                         .arg(count)
                         .arg(sum)
                         .arg(rows.size())
                         .arg(scannedSum);
    }
    return found;
}

// The copies restores keep, and all but the latest few snapshots, go after each kill: a long run
// would otherwise fill the disk. Files of backups never acknowledged go too.
void keepFewSnapshots(const TestFolder &folder, Snapshots &snapshots)
{
    QDir(folder.folder().backupFolder()).removeRecursively();
    while (snapshots.size() > 4) {
        // Names are "s<seed>-<n>": any order serves, as long as some stay.
        snapshots.erase(snapshots.begin());
    }
    QDir dir(folder.path("snapshots"));
    for (const QString &file : dir.entryList(QDir::Files))
        if (!snapshots.count(QFileInfo(file).completeBaseName()) || !file.endsWith(QLatin1String(".hbq")))
            dir.remove(file);
}

} // namespace

TEST(Crash, AKilledWriterLeavesEveryAcknowledgedOperationAndNothingHalfDone)
{
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("ORVALO_CRASH_KILLS", &ok);
    const int total = ok && kills > 0 ? kills : 12;
    const unsigned given = qEnvironmentVariable("ORVALO_CRASH_SEED").toUInt(&ok);
    const unsigned seed = ok ? given : std::random_device()();
    std::mt19937 random(seed);
    SCOPED_TRACE("ORVALO_CRASH_SEED=" + std::to_string(seed));
    std::cout << "[ crash    ] ORVALO_CRASH_SEED=" << seed << '\n';

    TestFolder folder;
    folder.addBook("家");
    // Records and amount changes take only names the book knows.
    folder.values().CurrentBook = "家";
    folder.dm().NewFamily("妈妈");
    for (const char *account : {"甲", "乙", "丙"})
        folder.dm().NewAccount(account, "妈妈");
    // A bulk run sets triggers aside inside its transaction: a kill must never leave them gone.
    const QString triggers = folder.db().scalarText("SELECT group_concat(name || sql) FROM (SELECT name, sql FROM sqlite_master "
                                                    "WHERE type = 'trigger' ORDER BY name)");
    folder.db().close();
    State expected;
    Snapshots snapshots;
    int acknowledged = 0, restores = 0, restoresKilled = 0, imports = 0, importsKilled = 0;
    QElapsedTimer clock;
    clock.start();
    for (int kill = 1; kill <= total; ++kill) {
        QStringList arguments{folder.path(), QString::number(random())};
        for (const auto &[name, state] : snapshots)
            arguments << name;
        QProcess worker;
        worker.start(QStringLiteral(ORVALO_CRASH_WORKER), arguments);
        ASSERT_TRUE(worker.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && worker.waitForReadyRead(60000))
            output += worker.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << worker.readAllStandardError().toStdString();
        // Anywhere from before the first write to a few dozen operations in (the first kill after one
        // at least, so some are acknowledged), then into the next operation: mostly at once, one run
        // in four long enough for a backup or a restore (a tenth of a second and more) to be cut.
        const int operations = std::uniform_int_distribution<int>(kill == 1 ? 1 : 0, 40)(random);
        const unsigned longest = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 300000 : 3000;
        const unsigned pause = std::uniform_int_distribution<unsigned>(0, longest)(random);
        while (output.count("\nok ") < operations && worker.waitForReadyRead(60000))
            output += worker.readAllStandardOutput();
        ASSERT_GE(output.count("\nok "), operations) << worker.readAllStandardError().toStdString();
        QThread::usleep(pause);
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(60000));
        output += worker.readAllStandardOutput();
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit) << "the worker stopped by itself (exit code "
                                                            << worker.exitCode() << "): "
                                                            << worker.readAllStandardError().toStdString();

        const std::optional<State> pending = readProtocol(output, expected, snapshots, acknowledged);
        restores += int(output.count("ok restore "));
        restoresKilled += output.lastIndexOf("begin restore ") > output.lastIndexOf("\nok ") ? 1 : 0;
        imports += int(output.count("ok import "));
        importsKilled += output.lastIndexOf("begin import ") > output.lastIndexOf("\nok ") ? 1 : 0;
        Database db;
        db.open(folder.folder().databasePath(), test::dbPassword()); // a hot journal is rolled back here
        bool done = false;
        const QStringList found = problems(db, expected, pending, done);
        ASSERT_TRUE(found.isEmpty()) << "after kill " << kill << ":\n" << found.join('\n').toStdString();
        ASSERT_EQ(db.scalarText("SELECT group_concat(name || sql) FROM (SELECT name, sql FROM sqlite_master "
                                "WHERE type = 'trigger' ORDER BY name)"),
                  triggers)
            << "after kill " << kill;
        // What the pending operation did (or not) is what the book now holds.
        if (done)
            expected = *pending;
        keepFewSnapshots(folder, snapshots);
    }
    // The checks themselves catch a book that lost half an operation, or gained a record of nothing
    // that no total or balance shows.
    Database db;
    db.open(folder.folder().databasePath(), test::dbPassword());
    bool done = false;
    EXPECT_TRUE(problems(db, expected, std::nullopt, done).isEmpty());
    db.exec("BEGIN");
    db.run("DELETE FROM UList WHERE ID = (SELECT max(ID) FROM UList)");
    EXPECT_FALSE(problems(db, expected, std::nullopt, done).isEmpty());
    db.exec("ROLLBACK");
    db.exec("BEGIN");
    db.run("INSERT INTO DebtR (DID, RDate, RMoney, AName, FName, Remark, BName) "
           "VALUES (1, '2024-02-10', 0, '甲', '妈妈', 'r', '家')");
    EXPECT_FALSE(problems(db, expected, std::nullopt, done).isEmpty());
    db.exec("ROLLBACK");

    std::cout << "[ crash    ] " << total << " kills, " << acknowledged << " acknowledged operations ("
              << restores << " restores, " << imports << " bulk imports), " << restoresKilled
              << " kills during a restore, " << importsKilled << " during a bulk import, in "
              << clock.elapsed() / 1000.0 << " s\n";
    EXPECT_GT(acknowledged, 0);
}
