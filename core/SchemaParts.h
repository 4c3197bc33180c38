#pragma once

// What the schema's definitions, its trigger text and its upgrade steps share; not for other callers.
#include "core/Schema.h"

namespace orvalo::Schema::parts {

// The versions whose steps add the bill import's tables, the running aggregates, the tables of
// refunds, statement lines and statement column maps, and the daily aggregate by member with the
// covering indexes.
inline constexpr int BillTablesVersion = 4;
inline constexpr int AggregatesVersion = 5;
inline constexpr int MoneyInVersion = 6;
inline constexpr int DayAggregatesVersion = 7;
inline constexpr int SyncVersion = 8;

// The entry tables the aggregates count, with their date, category and amount columns.
struct AggregatedTable
{
    const char *table, *date, *name, *money;
};
const QList<AggregatedTable> &entryTables();
const AggregatedTable &entryTable(const QString &table);

// A table whose count and sum UTotals keeps, with its amount column and the key the totals go under
// (the log keeps two sums, one per amount column).
struct TotalledTable
{
    const char *table, *money, *key;
};
const QList<TotalledTable> &totalledTables();

// Indexes for the filters the program uses, those of the bill tables, of refunds and statement
// lines, and of the aggregates.
const QList<const char *> &indexes();
const QList<const char *> &billIndexes();
const QList<const char *> &moneyInIndexes();
const QList<const char *> &aggregateIndexes();
// The entry tables' indexes by category and by account, which hold the date and amount too.
const QList<const char *> &coveringIndexes();
// A unique index on the GID of every replicated table.
QStringList syncIndexes();
// The account kinds a new database ships with.
const QList<const char *> &accountKinds();

// A column's declaration in CREATE TABLE or ADD COLUMN: its name and type.
QString columnSql(const Column &column);

// The triggers that keep one table's totals (every table's when none is named).
QStringList totalTriggers(const char *only = nullptr);
// Add, remove and change triggers of every aggregate on both entry tables (only those a version
// brought, when one is given).
QStringList aggregateTriggers(int since = 0);
// The version that brought an aggregate's table.
int aggregateVersion(const Aggregate &a);
QString aggregateTriggerName(const Aggregate &a, const AggregatedTable &t, const char *suffix);

} // namespace orvalo::Schema::parts
