#include "core/LedgerCheck.h"

#include "core/Database.h"
#include "core/ReturnEntry.h"
#include "core/Schema.h"

#include "core/WideMoney.h"

#include <QHash>
#include <algorithm>
#include <QMap>
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <vector>

namespace orvalo {

namespace {

struct Tally
{
    qint64 count = 0;
    WideMoney sum;
};

constexpr char Separator = '\x1f';

// The IDs the log names, per table of loggedTables().
using LoggedIds = QList<std::vector<qint64>>;

qsizetype loggedIndex(const QString &table)
{
    const QList<LedgerCheck::LoggedTable> &tables = LedgerCheck::loggedTables();
    for (qsizetype i = 0; i < tables.size(); ++i)
        if (table == QLatin1String(tables[i].table))
            return i;
    return -1;
}

// A table's rows met in ID order beside the IDs its log rows name, sorted: one walk of each, no lookup
// per row.
class UnloggedWalk
{
public:
    UnloggedWalk(const char *table, std::vector<qint64> &ids, QList<LedgerCheck::UnloggedPosting> &found)
        : m_table(QLatin1String(table)), m_ids(ids), m_found(found)
    {
        std::sort(m_ids.begin(), m_ids.end());
        m_next = m_ids.cbegin();
    }
    void row(qint64 id)
    {
        m_next = std::lower_bound(m_next, m_ids.cend(), id);
        if (m_next == m_ids.cend() || *m_next != id)
            m_found << LedgerCheck::UnloggedPosting{m_table, id};
    }

private:
    QString m_table;
    std::vector<qint64> &m_ids;
    std::vector<qint64>::const_iterator m_next;
    QList<LedgerCheck::UnloggedPosting> &m_found;
};

// A logged table's rows in ID order: their ID, and whether the row is one that must have a log row.
QString loggedRows(const LedgerCheck::LoggedTable &t, const QString &columns)
{
    return QStringLiteral("SELECT %1%2p.ID, (%3) FROM %4 p NOT INDEXED WHERE p.BName = ?1 ORDER BY p.ID")
        .arg(columns, columns.isEmpty() ? QString() : QStringLiteral(", "), QLatin1String(t.condition), QLatin1String(t.table));
}

void bindLogged(Statement &st, const LedgerCheck::LoggedTable &t, const QString &book)
{
    st.bind(1, book);
    if (QLatin1String(t.condition).contains(QLatin1String("?2")))
        st.bindAll(book, ReturnEntry::Profit, ReturnEntry::Loss, ReturnEntry::Deleted);
}

// Each aggregate's rows of the book against the same counts and sums of the postings: the rows of
// each side that the other lacks or holds differently. One pass over each entry table counts the
// postings into the aggregates no other one contains (keys are the texts' bytes, joined); the others
// are summed up from those counts. The same pass finds the table's postings with no log row.
QList<LedgerCheck::AggregateDrift> differingAggregates(Database &db, const QString &book, LoggedIds &logged,
                                                       QList<QList<LedgerCheck::UnloggedPosting>> &unlogged)
{
    const QList<Schema::Aggregate> &aggregates = Schema::aggregates();
    QStringList keyNames; // every key any aggregate has, read once per posting
    for (const Schema::Aggregate &a : aggregates)
        for (const char *key : a.keys)
            if (!keyNames.contains(QLatin1String(key)))
                keyNames << QLatin1String(key);
    QList<QList<int>> columns; // per aggregate, its keys' places among keyNames
    for (const Schema::Aggregate &a : aggregates) {
        QList<int> places;
        for (const char *key : a.keys)
            places << int(keyNames.indexOf(QLatin1String(key)));
        columns << places;
    }
    QList<qsizetype> container(aggregates.size()); // the largest aggregate holding each one's keys
    for (qsizetype a = 0; a < aggregates.size(); ++a) {
        container[a] = a;
        for (qsizetype c = 0; c < aggregates.size(); ++c)
            if (columns[c].size() > columns[container[a]].size()
                && std::all_of(columns[a].begin(), columns[a].end(), [&](int k) { return columns[c].contains(k); }))
                container[a] = c;
    }

    QList<LedgerCheck::AggregateDrift> all;
    for (const QString &entries : Schema::aggregatedTables()) {
        QStringList expressions;
        for (const QString &key : keyNames)
            expressions << Schema::aggregateKeyExpression(entries, key);
        QList<QHash<QByteArray, Tally>> scanned(aggregates.size());
        // In the table's own order: one pass over its pages.
        const qsizetype at = loggedIndex(entries);
        const LedgerCheck::LoggedTable &table = LedgerCheck::loggedTables()[at];
        Statement st = db.prepare(loggedRows(table, expressions.join(QStringLiteral(", ")) + QStringLiteral(", ")
                                                        + Schema::aggregatedAmount(entries)));
        bindLogged(st, table, book);
        UnloggedWalk walk(table.table, logged[at], unlogged[at]);
        const int amount = int(keyNames.size());
        QByteArray key;
        while (st.next()) {
            if (st.integer(amount + 2))
                walk.row(st.integer(amount + 1));
            const Money money = st.money(amount);
            for (qsizetype a = 0; a < aggregates.size(); ++a) {
                if (container[a] != a)
                    continue;
                key.clear();
                for (const int place : columns[a])
                    key.append(st.utf8(place)).append(Separator);
                Tally &t = scanned[a][key];
                ++t.count;
                t.sum += money;
            }
        }
        for (qsizetype a = 0; a < aggregates.size(); ++a) {
            const qsizetype c = container[a];
            if (c == a)
                continue;
            QList<int> places; // a's keys among c's
            for (const int column : columns[a])
                places << int(columns[c].indexOf(column));
            for (auto it = scanned[c].cbegin(); it != scanned[c].cend(); ++it) {
                const QList<QByteArray> parts = it.key().split(Separator);
                key.clear();
                for (const int place : places)
                    key.append(parts[place]).append(Separator);
                Tally &t = scanned[a][key];
                t.count += it->count;
                t.sum += it->sum;
            }
        }
        for (qsizetype a = 0; a < aggregates.size(); ++a) {
            QStringList kept;
            for (const char *k : aggregates[a].keys)
                kept << QLatin1String(k);
            Statement rows = db.prepare(QStringLiteral("SELECT %1, theCount, theSum FROM %2 WHERE theBook = ? AND theTable = ?")
                                            .arg(kept.join(QStringLiteral(", ")), QLatin1String(aggregates[a].table)));
            rows.bindAll(book, entries);
            const int n = int(kept.size());
            QMap<QStringList, LedgerCheck::AggregateDrift> drifts;
            const auto differ = [&](const QByteArray &joined, const Tally &k, const Tally &s) {
                QStringList values{entries};
                const QList<QByteArray> parts = joined.split(Separator);
                for (int i = 0; i < n; ++i)
                    values << QString::fromUtf8(parts[i]);
                LedgerCheck::AggregateDrift &d = drifts[values];
                d.table = QLatin1String(aggregates[a].table);
                d.key = values.join(QLatin1Char(' '));
                d.keptCount = k.count;
                d.keptSum = k.sum.narrow().value_or(Money());
                d.scannedCount = s.count;
                d.scannedSum = s.sum.narrow().value_or(Money());
            };
            QHash<QByteArray, Tally> &scan = scanned[a];
            while (rows.next()) {
                key.clear();
                for (int i = 0; i < n; ++i)
                    key.append(rows.utf8(i)).append(Separator);
                const Tally k{rows.integer(n), WideMoney(rows.money(n + 1))};
                const auto found = scan.find(key);
                if (found == scan.end()) {
                    differ(key, k, {});
                    continue;
                }
                if (found->count != k.count || found->sum != k.sum)
                    differ(key, k, *found);
                scan.erase(found); // what is left afterwards the aggregate lacks
            }
            for (auto it = scan.cbegin(); it != scan.cend(); ++it)
                differ(it.key(), {}, *it);
            all += drifts.values();
        }
    }
    return all;
}

// The postings and records of the tables the aggregates do not count with no log row naming them.
void unloggedRecords(Database &db, const QString &book, LoggedIds &logged, QList<QList<LedgerCheck::UnloggedPosting>> &unlogged)
{
    const QList<LedgerCheck::LoggedTable> &tables = LedgerCheck::loggedTables();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (Schema::aggregatedTables().contains(QLatin1String(tables[i].table)))
            continue;
        Statement st = db.prepare(loggedRows(tables[i], QString()));
        bindLogged(st, tables[i], book);
        UnloggedWalk walk(tables[i].table, logged[i], unlogged[i]);
        while (st.next())
            if (st.integer(1))
                walk.row(st.integer(0));
    }
}

// The file's own consistency checked on a second connection, on a thread of its own, while the
// check's other statements read: PRAGMA quick_check reads every page, so the two take about as long
// as the longer. Its read begins before the caller's does, so neither waits for a program that is
// waiting to write. Inside a transaction of the caller's, or when the second connection cannot read,
// the caller's own connection checks instead.
class QuickCheck
{
public:
    explicit QuickCheck(Database &db) : m_db(db)
    {
        if (db.inTransaction() || db.path().isEmpty())
            return;
        m_thread.reset(QThread::create([this] {
            try {
                Database beside;
                beside.openBeside(m_db);
                beside.exec(QStringLiteral("PRAGMA cache_size = -8192")); // every page once: no use keeping many
                beside.exec(QStringLiteral("BEGIN"));
                beside.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                m_started.release();
                m_result = beside.scalarText(QStringLiteral("PRAGMA quick_check"));
                beside.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                m_result.clear();
                m_started.release();
            }
        }));
        m_thread->start();
        m_started.acquire();
    }
    ~QuickCheck()
    {
        if (m_thread)
            m_thread->wait();
    }
    QuickCheck(const QuickCheck &) = delete;
    QuickCheck &operator=(const QuickCheck &) = delete;

    QString result()
    {
        if (m_thread)
            m_thread->wait();
        return m_result.isEmpty() ? m_db.scalarText(QStringLiteral("PRAGMA quick_check")) : m_result;
    }

private:
    Database &m_db;
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_started;
    QString m_result;
};

// The check's statements read one state of the book: no other program's commit falls between them.
// A savepoint, so it also works inside a transaction of the caller's.
class Snapshot
{
public:
    explicit Snapshot(Database &db) : m_db(db) { m_db.exec(QStringLiteral("SAVEPOINT ledger_check")); }
    ~Snapshot()
    {
        try {
            m_db.exec(QStringLiteral("RELEASE ledger_check")); // it wrote nothing: releasing undoes nothing
        } catch (...) {
        }
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Database &m_db;
};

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
    QuickCheck quickCheck(db);
    const Snapshot snapshot(db);
    LedgerCheck result;
    // One pass over the log in the table's own order (an index by account would visit every page once
    // per account), summed wide: money in and out may each pass the range the balance keeps. The same
    // pass gathers the postings each log row names.
    QHash<QByteArray, WideMoney> logged;
    const QList<LoggedTable> &loggedTables = LedgerCheck::loggedTables();
    LoggedIds loggedIds(loggedTables.size());
    Statement log = db.prepare(QStringLiteral("SELECT AName, theIn, theOut, theT, theID FROM UList NOT INDEXED WHERE BName = ?"));
    log.bind(1, book);
    QByteArray account, source;
    WideMoney *sum = nullptr;
    std::vector<qint64> *ids = nullptr;
    while (log.next()) {
        if (!sum || log.utf8(0) != account) {
            account = log.utf8(0).toByteArray();
            sum = &logged[account];
        }
        *sum += WideMoney(log.money(1)) - WideMoney(log.money(2));
        if (log.utf8(3) != source) {
            source = log.utf8(3).toByteArray();
            ids = nullptr;
            for (qsizetype i = 0; i < loggedTables.size(); ++i)
                if (source == loggedTables[i].table)
                    ids = &loggedIds[i];
        }
        if (ids)
            ids->push_back(log.integer(4));
    }
    Statement st = db.prepare(QStringLiteral("SELECT AName, AMoney FROM SAccount WHERE BName = ? ORDER BY ID"));
    st.bind(1, book);
    while (st.next()) {
        const WideMoney inLog = logged.value(st.utf8(0).toByteArray());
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
    QList<QList<UnloggedPosting>> unlogged(loggedTables.size());
    result.aggregateDrifts = differingAggregates(db, book, loggedIds, unlogged);
    unloggedRecords(db, book, loggedIds, unlogged);
    for (const QList<UnloggedPosting> &table : std::as_const(unlogged))
        result.unlogged += table;
    result.quickCheck = quickCheck.result();
    return result;
}

} // namespace orvalo
