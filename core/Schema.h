#pragma once

#include <QString>
#include <QStringList>

namespace orvalo {

class Database;

// The book database's tables, in one place. Money columns hold ten-thousandths.
namespace Schema {

// 1: the first release. 2: money columns refuse values that are not exact integers. 3: the
// fund-flow log keeps running totals and an index for its pages. 4: bill imports keep their payment
// method mappings, category rules and the trades they booked. 5: income and expense keep running
// counts and sums per day and per month by category, account and member. 6: refunds linked to
// their trades, bank statement lines taken, saved statement column maps. 7: income and expense
// also keep running counts and sums per day by member, and their indexes by category and by account
// hold the date and amount. 8: the rows that travel between a household's devices carry a
// global id and a version, the log an order key, and the book that syncs keeps its ops.
inline constexpr int Version = 8;

struct Column
{
    const char *name;
    const char *type; // SQL declaration after the name; %1 stands for the name
    int since = 1;    // the version that brought the column
};

struct Table
{
    const char *name;
    QList<Column> columns;
    int since = 1;              // the version that brought the table
    const char *key = nullptr;  // a primary key of these columns makes a table without rowids

    // The table as a database of that version has it: the columns it had then.
    Table at(int version) const;
};

// The version the program writes: Version, unless a Trial declares a later one.
int version();

// The tables and columns of a database of the given version, in the schema's order. The upgrade
// steps, the shape check and the restore all read this, never today's list for an older file.
QList<Table> shapeAt(int version);

// A later version for as long as it lives, adding columns (table, column) to existing tables: what a
// test uses to show that books and backups of every earlier version take the new column.
class Trial
{
public:
    explicit Trial(const QList<std::pair<const char *, Column>> &addedColumns);
    ~Trial();
    Trial(const Trial &) = delete;
    Trial &operator=(const Trial &) = delete;

private:
    QList<Table> m_tables;
    int m_version;
};

// A running aggregate of income and expense: per book, entry table and key, the postings' count
// (theCount) and sum (theSum), kept by triggers. Keys: theDay (the date), theMonth (its first seven
// characters), theName (the category), AName, FName; a daily one names theDay first. Rows whose
// count falls to 0 are removed.
struct Aggregate
{
    const char *table;
    QList<const char *> keys;
};
const QList<Aggregate> &aggregates();
// The entry tables the aggregates count: InTable and OutTable.
const QStringList &aggregatedTables();
// The SQL expression of an aggregate's key over a row of an entry table, prefixed (NEW., OLD. or none).
QString aggregateKeyExpression(const QString &entryTable, const QString &key, const QString &prefix = QString());
// The entry table's amount column.
QString aggregatedAmount(const QString &entryTable);
// A book's rename carries its aggregates along in the same transaction: changing only BName of
// postings leaves them where they are. A book's deletion may drop them first, so the postings'
// own deletion finds nothing left to count down.
void renameBookAggregates(Database &db, const QString &oldName, const QString &newName);
void deleteBookAggregates(Database &db, const QString &book);

const QList<Table> &tables();
// Creates every table, index and the shipped account kinds, stamped with version().
void create(Database &db);
QString createTableSql(const Table &table, const QString &name);

// Brings a database of an earlier version up to version `to` (the program's, unless a test makes a
// book of an older one), step by step, in one transaction; true when it did. Callers keep a copy of
// the file first. Throws DbError for a version newer than ours.
bool upgrade(Database &db, int to = version());

// Empty when the database has every table of its version with exactly the columns of that version,
// and a version we know (it may be older); otherwise what is wrong.
QString shapeProblem(Database &db);

// Names that must be spliced into SQL are checked against the schema first.
bool hasTable(const QString &table);
bool hasColumn(const QString &table, const QString &column);
// Throws DbError unless the table (and column, when given) exist.
void requireColumn(const QString &table, const QString &column = QString());

// Count and sum of a book's rows of a totalled table (InTable, OutTable, ChangeT, Borrow, Debt, TTable,
// and the log: UList for theIn, UList.theOut for theOut).
std::pair<qint64, qint64> bookTotals(Database &db, const QString &book, const QString &table);
// The amount column whose sum a table's running totals keep under the table's name; empty for none.
QString keptSumColumn(const QString &table);

// The tables that carry a BName column, in the order the schema lists them.
QStringList bookTables();

// The insert triggers that keep a table's running totals and aggregates: what a bulk booking sets
// aside for its run and applies once per key itself.
QStringList runningInsertTriggers(const QString &table);
// The keys of a running total a table's rows count under (UList: UList and UList.theOut).
QStringList totalKeys(const QString &table);

// The tables whose rows travel between a household's devices (those with a GID), in schema order.
QStringList replicatedTables();

// The before-images of the book that syncs: a shadow table per replicated table and the triggers
// that fill it and SyncUndo, only for that book's rows and never while a merge undoes. Made when a
// book starts to sync here (and by a restore of such a database), not for every book.
QString undoShadowOf(const QString &table);
QStringList undoStatements();
// The names of those triggers: a restore of a synced book's database accepts them.
QStringList undoTriggerNames();

} // namespace Schema
} // namespace orvalo
