// The text of the triggers that keep the running totals and aggregates.
#include "core/Schema.h"
#include "core/SchemaParts.h"

namespace orvalo::Schema::parts {

namespace {

// The entry columns a key is made of.
QString keySource(const AggregatedTable &t, const char *key)
{
    const QLatin1String k(key);
    // The day and the month are both read from the entry table's one date column;
    // aggregateKeyExpression cuts the month out of it afterwards.
    if (k == QLatin1String("theDay") || k == QLatin1String("theMonth"))
        return QLatin1String(t.date);
    if (k == QLatin1String("theName"))
        return QLatin1String(t.name);
    // Any other key has the same name in the aggregate as in the entry table, so it passes through
    // unchanged.
    return k;
}

// The condition that a level's row is the one of a posting (NEW. or OLD.).
QString aggregateRow(const Aggregate &a, const AggregatedTable &t, const QString &row)
{
    // The row argument carries its own dot, so "NEW." gives theBook = NEW.BName. The key values
    // come from aggregateKeyExpression, as they do in the insert of the add trigger: were the two
    // to differ, the update would miss the row just inserted.
    QString where = QStringLiteral("theBook = %1BName AND theTable = '%2'").arg(row, QLatin1String(t.table));
    for (const char *key : a.keys)
        where += QStringLiteral(" AND %1 = %2").arg(QLatin1String(key), aggregateKeyExpression(QLatin1String(t.table), QLatin1String(key), row));
    return where;
}

} // namespace

// The triggers that keep one table's totals (every table's when none is named).
QStringList totalTriggers(const char *only)
{
    QStringList statements;
    for (const auto &[table, money, key] : totalledTables()) {
        // A null name lets every table through. The names are compared by content, since equal
        // literals need not share an address.
        if (only && qstrcmp(table, only) != 0)
            continue;
        // A dot in a trigger's name would be read as a schema prefix, so the key UList.theOut
        // makes UList_theOut_Add. upgradeTo3 and runningInsertTriggers spell the names the same
        // way and must follow a change here.
        const QString name = QString::fromLatin1(key).replace(QLatin1Char('.'), QLatin1Char('_'));
        // The insert makes the book's row at its first posting and is ignored after that, so the
        // update always finds a row to add to.
        const QString add = QStringLiteral(
            "INSERT OR IGNORE INTO UTotals (theBook, theTable) VALUES (NEW.BName, '%1'); "
            "UPDATE UTotals SET theCount = theCount + 1, theSum = theSum + NEW.%2 "
            "WHERE theBook = NEW.BName AND theTable = '%1';")
                                .arg(QLatin1String(key), QLatin1String(money));
        // A total that falls to a count of 0 keeps its row, unlike an aggregate's row below.
        const QString subtract = QStringLiteral(
            "UPDATE UTotals SET theCount = theCount - 1, theSum = theSum - OLD.%2 "
            "WHERE theBook = OLD.BName AND theTable = '%1';")
                                     .arg(QLatin1String(key), QLatin1String(money));
        // A change takes the old amount from the old book and gives the new one to the new book,
        // so a posting that moves between books is counted right in both. Within one book, a sum
        // of 100 whose posting goes from 30 to 50 passes through 70 to 120, and the count ends
        // where it was.
        statements << QStringLiteral("CREATE TRIGGER %1_Add AFTER INSERT ON %2 BEGIN %3 END")
                          .arg(name, QLatin1String(table), add)
                   << QStringLiteral("CREATE TRIGGER %1_Remove AFTER DELETE ON %2 BEGIN %3 END")
                          .arg(name, QLatin1String(table), subtract)
                   << QStringLiteral("CREATE TRIGGER %1_Change AFTER UPDATE OF BName, %2 ON %3 BEGIN %4 %5 END")
                          .arg(name, QLatin1String(money), QLatin1String(table), subtract, add);
    }
    return statements;
}

// Creating, dropping (addAggregatesOf) and listing (runningInsertTriggers) all take the name from
// here, so they cannot drift apart.
QString aggregateTriggerName(const Aggregate &a, const AggregatedTable &t, const char *suffix)
{
    return QStringLiteral("%1_%2%3").arg(QLatin1String(a.table), QLatin1String(t.table), QLatin1String(suffix));
}

// Add, remove and change triggers of every aggregate on both entry tables. A change adds the new row
// before it takes the old one away, so a row whose key stays is never removed on the way.
QStringList aggregateTriggers(int since)
{
    QStringList statements;
    for (const Aggregate &a : aggregates()) {
        // With 0 every aggregate gets its triggers. An upgrade step passes its own version,
        // because the tables of later aggregates do not exist yet at that point.
        if (since && aggregateVersion(a) != since)
            continue;
        for (const AggregatedTable &t : entryTables()) {
            const QString table = QLatin1String(t.table), money = QLatin1String(t.money);
            QStringList keyColumns, newKeys;
            // Not BName: a book's rename moves its aggregates' rows at once (renameBookAggregates),
            // rather than row by row through a million postings.
            QStringList watched{money};
            // keyColumns and newKeys grow in step, as the insert pairs them by position.
            for (const char *key : a.keys) {
                keyColumns << QLatin1String(key);
                newKeys << aggregateKeyExpression(table, QLatin1String(key), QStringLiteral("NEW."));
                // A day and a month key share one date column, which is watched once.
                if (!watched.contains(keySource(t, key)))
                    watched << keySource(t, key);
            }
            QStringList changed;
            // UPDATE OF fires whenever a statement sets the column, even to the value it had. The
            // WHEN condition built here skips those updates. IS NOT also compares NULLs, where <>
            // would give NULL and the change would be missed.
            for (const QString &column : watched)
                changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
            const QString add = QStringLiteral(
                "INSERT OR IGNORE INTO %1 (theBook, theTable, %2) VALUES (NEW.BName, '%3', %4); "
                "UPDATE %1 SET theCount = theCount + 1, theSum = theSum + NEW.%5 WHERE %6;")
                                    .arg(QLatin1String(a.table), keyColumns.join(QStringLiteral(", ")), table,
                                         newKeys.join(QStringLiteral(", ")), money, aggregateRow(a, t, QStringLiteral("NEW.")));
            const QString oldRow = aggregateRow(a, t, QStringLiteral("OLD."));
            // The count decides when a row goes, not the sum, because amounts of 50 and -50 add up
            // to 0 while two postings are still there. The delete must follow the update, whose
            // new count it reads.
            const QString subtract = QStringLiteral(
                "UPDATE %1 SET theCount = theCount - 1, theSum = theSum - OLD.%2 WHERE %3; "
                "DELETE FROM %1 WHERE %3 AND theCount = 0;")
                                         .arg(QLatin1String(a.table), money, oldRow);
            // For a row's only posting going from 50 to 70, the change trigger leads from count 1,
            // sum 50 to 2 and 120, then to 1 and 70.
            statements << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                              .arg(aggregateTriggerName(a, t, "_Add"), table, add)
                       << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                              .arg(aggregateTriggerName(a, t, "_Remove"), table, subtract)
                       << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 %6 END")
                              .arg(aggregateTriggerName(a, t, "_Change"), watched.join(QStringLiteral(", ")), table,
                                   changed.join(QStringLiteral(" OR ")), add, subtract);
        }
    }
    return statements;
}

} // namespace orvalo::Schema::parts

namespace orvalo::Schema {

// buildAggregates calls this without a prefix and the triggers with NEW. or OLD., so the rows
// filled by an upgrade are the same ones the triggers find later.
QString aggregateKeyExpression(const QString &entryTable, const QString &key, const QString &prefix)
{
    const parts::AggregatedTable &t = parts::entryTable(entryTable);
    const QString column = prefix + parts::keySource(t, key.toLatin1().constData());
    // The first seven characters of a date such as 2024-05-17 are its month, 2024-05.
    return key == QLatin1String("theMonth") ? QStringLiteral("substr(%1, 1, 7)").arg(column) : column;
}

// One table can keep several totals, each under its own key, as UList does with UList and
// UList.theOut. A table without totals gives an empty list.
QStringList totalKeys(const QString &table)
{
    QStringList keys;
    for (const auto &[name, money, key] : parts::totalledTables())
        if (table == QLatin1String(name))
            keys << QLatin1String(key);
    return keys;
}

QStringList runningInsertTriggers(const QString &table)
{
    QStringList names;
    // The dot is replaced as in totalTriggers, or the names would match no trigger.
    for (const QString &key : totalKeys(table))
        names << QString(key).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral("_Add");
    for (const parts::AggregatedTable &t : parts::entryTables())
        if (table == QLatin1String(t.table))
            for (const Aggregate &a : aggregates())
                names << parts::aggregateTriggerName(a, t, "_Add");
    return names;
}

QString undoShadowOf(const QString &table)
{
    return QStringLiteral("SyncShadow_") + table;
}

namespace {

// The columns are those of the current shape; an unknown table gives an empty list.
QStringList columnsOf(const QString &table)
{
    QStringList names;
    for (const Table &t : tables())
        if (table == QLatin1String(t.name))
            for (const Column &c : t.columns)
                names << QLatin1String(c.name);
    return names;
}

// The order of the columns is kept, since keepOld pairs this list with the plain names: a and b
// give OLD.a,OLD.b.
QString prefixed(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + c;
    return out.join(u',');
}

// undoStatements picks these by position, so the order insert, update, delete must stay.
const char *const UndoSuffixes[] = {"_UndoInsert", "_UndoUpdate", "_UndoDelete"};

} // namespace

// An insert logs only the new row's ID, which is enough to take it out again. Updates and deletes
// also copy the old row into the table's shadow, under the number of their log entry.
QStringList undoStatements()
{
    // Only the synced book's rows, and never the undoing itself.
    const QString synced = QStringLiteral("(SELECT BName FROM SyncBook WHERE theUndoing = 0)");
    QStringList statements;
    for (const QString &table : replicatedTables()) {
        const QStringList columns = columnsOf(table);
        const QString shadow = undoShadowOf(table);
        // SQLite converts nothing stored in a BLOB column, so each old value keeps the type it
        // had.
        QStringList declared;
        for (const QString &c : columns)
            declared << c + QStringLiteral(" BLOB");
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (theUndo INTEGER PRIMARY KEY, %2)").arg(shadow, declared.join(u','));
        // max(theUndo) is meant to be the entry just logged, so this must run after the trigger's
        // insert into SyncUndo.
        const QString keepOld = QStringLiteral("INSERT INTO %1 (theUndo, %2) VALUES ((SELECT max(theUndo) FROM SyncUndo), %3);")
                                    .arg(shadow, columns.join(u','), prefixed(columns, QStringLiteral("OLD.")));
        // While theUndoing is not 0 the subquery gives no row, the comparison is NULL and no
        // trigger fires. An update checks both the old and the new book, so a row moving into or
        // out of the synced book is logged too.
        statements << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1%2 AFTER INSERT ON %1 WHEN NEW.BName = %3 BEGIN "
                                     "INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'I', NEW.ID); END")
                          .arg(table, QLatin1String(UndoSuffixes[0]), synced)
                   << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1%2 AFTER UPDATE ON %1 WHEN OLD.BName = %3 OR NEW.BName = %3 "
                                     "BEGIN INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'U', NEW.ID); %4 END")
                          .arg(table, QLatin1String(UndoSuffixes[1]), synced, keepOld)
                   << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1%2 AFTER DELETE ON %1 WHEN OLD.BName = %3 BEGIN "
                                     "INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'D', OLD.ID); %4 END")
                          .arg(table, QLatin1String(UndoSuffixes[2]), synced, keepOld);
    }
    return statements;
}

// These must stay the names that undoStatements creates: table, then suffix.
QStringList undoTriggerNames()
{
    QStringList names;
    for (const QString &table : replicatedTables())
        for (const char *suffix : UndoSuffixes)
            names << table + QLatin1String(suffix);
    return names;
}

} // namespace orvalo::Schema
