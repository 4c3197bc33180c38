// Making a database, the steps that upgrade an older one, and the check of a file's shape.
#include "core/Schema.h"
#include "core/SchemaParts.h"

#include "core/Database.h"
#include "core/DbError.h"
#include "core/ValidationError.h"

namespace orvalo::Schema {

namespace {

using namespace parts;

// Fills the (empty) aggregates a version brought from the entry tables' rows.
void buildAggregates(Database &db, int since)
{
    for (const Aggregate &a : aggregates()) {
        if (aggregateVersion(a) != since)
            continue;
        for (const AggregatedTable &t : entryTables()) {
            QStringList keyColumns, keys;
            for (const char *key : a.keys) {
                keyColumns << QLatin1String(key);
                keys << aggregateKeyExpression(QLatin1String(t.table), QLatin1String(key));
            }
            db.exec(QStringLiteral("INSERT INTO %1 (theBook, theTable, %2, theCount, theSum) "
                                   "SELECT BName, '%3', %4, count(*), sum(%5) FROM %3 GROUP BY BName, %4")
                        .arg(QLatin1String(a.table), keyColumns.join(QStringLiteral(", ")), QLatin1String(t.table),
                             keys.join(QStringLiteral(", ")), QLatin1String(t.money)));
        }
    }
}

// The indexes and triggers of the aggregates (only those a version brought, when one is given).
void createAggregateIndexesAndTriggers(Database &db, int since = 0)
{
    if (!since || since == AggregatesVersion)
        for (const char *index : aggregateIndexes())
            db.exec(QLatin1String(index));
    for (const QString &trigger : aggregateTriggers(since))
        db.exec(trigger);
}

void createIndexesAndTriggers(Database &db)
{
    for (const char *index : indexes())
        db.exec(QLatin1String(index));
    for (const QString &trigger : totalTriggers())
        db.exec(trigger);
    for (const char *index : billIndexes())
        db.exec(QLatin1String(index));
    for (const char *index : moneyInIndexes())
        db.exec(QLatin1String(index));
    for (const char *index : coveringIndexes())
        db.exec(QLatin1String(index));
    for (const QString &index : syncIndexes())
        db.exec(index);
}

QStringList existingColumns(Database &db, const QString &table)
{
    requireColumn(table);
    QStringList names;
    Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (st.next())
        names << st.text(1);
    return names;
}

// Step 2: every money column refuses values that are not exact integers. SQLite cannot add a CHECK
// to a column, so each table is made again under its own name with its rows, IDs and AUTOINCREMENT
// counter; indexes and triggers go with the old tables and are made again.
void upgradeTo2(Database &db)
{
    for (const Table &table : shapeAt(2)) {
        const QString name = QLatin1String(table.name);
        const QString old = name + QStringLiteral("_v1");
        QStringList shared;
        const QStringList columns = existingColumns(db, name);
        for (const Column &column : table.columns)
            if (columns.contains(QLatin1String(column.name)))
                shared << QLatin1String(column.name);
        const auto counter = db.scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), name);
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(name, old));
        db.exec(createTableSql(table, name));
        try {
            db.exec(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2").arg(name, old, shared.join(", ")));
        } catch (const ValidationError &) {
            throw DbError("cannot upgrade the book: " + name.toStdString() + " holds an amount that is not exact");
        }
        db.exec(QStringLiteral("DROP TABLE %1").arg(old));
        if (counter) {
            // IDs never come back, even those of rows deleted before the upgrade.
            db.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), name);
            db.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), name, *counter);
        }
    }
    for (const char *index : indexes())
        db.exec(QLatin1String(index));
    for (const QString &trigger : totalTriggers())
        db.exec(trigger);
}

// Version 3 keeps the log's totals (their triggers, and the totals of the rows already there) and
// pages the whole log in ID order without sorting it.
void upgradeTo3(Database &db)
{
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS UList_Book ON UList(BName)"));
    for (const char *suffix : {"_Add", "_Remove", "_Change"})
        for (const char *name : {"UList", "UList_theOut"})
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(QLatin1String(name), QLatin1String(suffix)));
    for (const QString &trigger : totalTriggers("UList"))
        db.exec(trigger);
    db.exec(QStringLiteral("DELETE FROM UTotals WHERE theTable IN ('UList', 'UList.theOut')"));
    db.exec(QStringLiteral("INSERT INTO UTotals (theBook, theTable, theCount, theSum) "
                           "SELECT BName, 'UList', count(*), coalesce(sum(theIn), 0) FROM UList GROUP BY BName"));
    db.exec(QStringLiteral("INSERT INTO UTotals (theBook, theTable, theCount, theSum) "
                           "SELECT BName, 'UList.theOut', count(*), coalesce(sum(theOut), 0) FROM UList GROUP BY BName"));
}

// The bill import's indexes (its tables come with the version's shape).
void addBillIndexes(Database &db)
{
    for (const char *index : billIndexes())
        db.exec(QLatin1String(index));
}

// The indexes of refunds, statement lines and saved column maps. Their tables hold what the user
// booked, so a file that somehow has them already keeps them (the version's shape makes only those
// missing).
void addMoneyInIndexes(Database &db)
{
    for (const char *index : moneyInIndexes())
        db.exec(QLatin1String(index));
}

// The steps that keep running aggregates of income and expense, built from the rows already there.
// Made afresh, so a file that somehow holds them already is rebuilt too.
void addAggregatesOf(Database &db, int version)
{
    for (const Aggregate &a : aggregates())
        if (aggregateVersion(a) == version)
            for (const AggregatedTable &t : entryTables())
                for (const char *suffix : {"_Add", "_Remove", "_Change"})
                    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(aggregateTriggerName(a, t, suffix)));
    for (const Table &table : shapeAt(version))
        if (table.since == version) {
            db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name)));
            db.exec(createTableSql(table, QLatin1String(table.name)));
        }
    createAggregateIndexesAndTriggers(db, version);
    buildAggregates(db, version);
}

void addAggregates(Database &db)
{
    addAggregatesOf(db, AggregatesVersion);
}

// The day aggregate by member, and the indexes by category and account made again holding date and amount.
void addDayAggregates(Database &db)
{
    addAggregatesOf(db, DayAggregatesVersion);
    for (const char *index : coveringIndexes()) {
        const QString sql = QLatin1String(index);
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql.section(QLatin1Char(' '), 2, 2)));
        db.exec(sql);
    }
}

// The sync tables and columns come with the version's shape; their GIDs are unique.
void addSyncIndexes(Database &db)
{
    for (const QString &index : syncIndexes())
        db.exec(index);
}

// What every version brings, as its shape says: the tables it adds, made as they were at that version,
// and the columns it adds to older tables.
void addShape(Database &db, int version)
{
    for (const Table &table : shapeAt(version)) {
        if (table.since == version) {
            // A file that somehow holds the table already is left to the version's own step.
            if (!db.scalarInt(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                              QLatin1String(table.name)))
                db.exec(createTableSql(table, QLatin1String(table.name)));
            continue;
        }
        const QStringList present = existingColumns(db, QLatin1String(table.name));
        for (const Column &column : table.columns)
            if (column.since == version && !present.contains(QLatin1String(column.name)))
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                            .arg(QLatin1String(table.name), columnSql(column)));
    }
}

// The work of a version beyond its shape, in the order the versions landed.
struct Step
{
    int version;
    void (*run)(Database &db);
};

const Step Steps[] = {
    {.version = 2, .run = upgradeTo2},
    {.version = 3, .run = upgradeTo3},
    {.version = BillTablesVersion, .run = addBillIndexes},
    {.version = AggregatesVersion, .run = addAggregates},
    {.version = MoneyInVersion, .run = addMoneyInIndexes},
    {.version = DayAggregatesVersion, .run = addDayAggregates},
    {.version = SyncVersion, .run = addSyncIndexes},
};

} // namespace

void create(Database &db)
{
    Transaction tx(db);
    for (const Table &table : tables())
        db.exec(createTableSql(table, QLatin1String(table.name)));
    createIndexesAndTriggers(db);
    createAggregateIndexesAndTriggers(db);
    for (const char *kind : accountKinds())
        db.run(QStringLiteral("INSERT INTO SAType (theName) VALUES (?)"), QString::fromUtf8(kind));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version()));
    tx.commit();
}

bool upgrade(Database &db, int to)
{
    Transaction tx(db);
    // Read inside the write transaction: another program may have upgraded the file meanwhile.
    const int from = db.userVersion();
    if (from > version())
        throw DbError("the book database is of a newer version of the program");
    if (from < 1 || from >= to)
        return false;
    for (int v = from + 1; v <= to; ++v) {
        // Step 2 makes its tables anew at their shape of version 2; every other step adds its shape.
        if (v != 2)
            addShape(db, v);
        for (const Step &step : Steps)
            if (step.version == v)
                step.run(db);
    }
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(to));
    tx.commit();
    return true;
}

QString shapeProblem(Database &db)
{
    const int fileVersion = db.userVersion();
    if (fileVersion < 1 || fileVersion > version())
        return QStringLiteral("version %1 is not a book database this program knows").arg(fileVersion);
    // Tables and columns of later versions are made by their steps, which the restore runs.
    for (const Table &table : shapeAt(fileVersion)) {
        QStringList expected;
        for (const Column &column : table.columns)
            expected << QLatin1String(column.name);
        QStringList actual = existingColumns(db, QLatin1String(table.name));
        expected.sort();
        actual.sort();
        if (actual != expected)
            return QStringLiteral("table %1 has columns %2").arg(QLatin1String(table.name), actual.join(", "));
    }
    return QString();
}

} // namespace orvalo::Schema
