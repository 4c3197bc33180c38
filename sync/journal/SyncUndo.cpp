/*
 * Keeps and unwinds a log of row changes: SyncUndo holds one numbered entry per change, and a
 * shadow table per replicated table holds the old row under the same number. A mark is simply the
 * highest number given out so far, and theUndoFloor in SyncBook is the lowest mark a rewind can
 * still reach. Whatever drops entries from the old end must raise that floor too, or rewind()
 * would report success with changes left in place.
 */
#include "sync/journal/SyncUndo.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/SyncTables.h"

#include <vector>

namespace orvalo::sync {

namespace {

QString shadowOf(const QString &table)
{
    return Schema::undoShadowOf(table);
}

} // namespace

void SyncUndo::install(Database &db)
{
    for (const QString &statement : Schema::undoStatements())
        db.exec(statement);
    // Nothing before this moment has a before-image, so the floor starts at the current position.
    db.run(QStringLiteral("UPDATE SyncBook SET theUndoFloor = ?"), mark(db));
}

qint64 SyncUndo::mark(Database &db)
{
    // Numbers only grow, also past entries undone or forgotten.
    return db.scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'SyncUndo'")).value_or(0);
}

void SyncUndo::forgetAll(Database &db)
{
    db.exec(QStringLiteral("DELETE FROM SyncUndo"));
    // A shadow table may not exist yet, and deleting from a missing table would fail.
    for (const QString &table : replicatedTables())
        if (db.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), shadowOf(table)).value_or(0))
            db.exec(QStringLiteral("DELETE FROM %1").arg(shadowOf(table)));
    db.run(QStringLiteral("UPDATE SyncBook SET theUndoFloor = ?"), mark(db));
}

void SyncUndo::forgetUpTo(Database &db, qint64 mark)
{
    // The floor only moves up: a mark at or below it has nothing left to drop.
    if (mark <= db.scalarInt(QStringLiteral("SELECT theUndoFloor FROM SyncBook")).value_or(0))
        return;
    db.run(QStringLiteral("DELETE FROM SyncUndo WHERE theUndo <= ?"), mark);
    for (const QString &table : replicatedTables())
        if (db.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), shadowOf(table)).value_or(0))
            db.run(QStringLiteral("DELETE FROM %1 WHERE theUndo <= ?").arg(shadowOf(table)), mark);
    db.run(QStringLiteral("UPDATE SyncBook SET theUndoFloor = ?"), mark);
}

bool SyncUndo::rewind(Database &db, qint64 mark)
{
    if (mark < db.scalarInt(QStringLiteral("SELECT theUndoFloor FROM SyncBook")).value_or(0))
        return false;
    struct Change
    {
        qint64 undo;
        QString table, action;
        qint64 row;
    };
    // The entries are read in full before any row changes, so the query is not open while the loop
    // writes.
    std::vector<Change> changes;
    {
        Statement st = db.kept(QStringLiteral(
            "SELECT theUndo, theTable, theAction, theRow FROM SyncUndo WHERE theUndo > ? ORDER BY theUndo DESC"));
        st.bind(1, mark);
        while (st.next())
            changes.push_back({st.integer(0), st.text(1), st.text(2), st.integer(3)});
    }
    const QStringList tables = replicatedTables();
    // The flag stays raised until the log is trimmed. A throw in the loop skips the reset, so
    // callers need a transaction that rolls back.
    db.exec(QStringLiteral("UPDATE SyncBook SET theUndoing = 1"));
    for (const Change &c : changes) {
        // The table name comes from a stored entry and goes into SQL text, so it must match a
        // known table first.
        if (!tables.contains(c.table))
            throw std::runtime_error("an undo entry of no replicated table");
        const QStringList columns = columnsOf(c.table);
        const QString shadow = shadowOf(c.table);
        // Newest first matters: if entry 11 inserted row 5 and entry 12 changed it, 12 restores
        // the old values and then 11 deletes the row.
        if (c.action == QLatin1String("I")) {
            db.run(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.table), c.row);
        } else if (c.action == QLatin1String("U")) {
            db.run(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %2 FROM %3 WHERE theUndo = ?) WHERE ID = ?")
                       .arg(c.table, columns.join(u','), shadow),
                   c.undo, c.row);
        } else if (c.action == QLatin1String("D")) {
            // The shadow's columns include ID, so the row returns under its old local ID.
            db.run(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE theUndo = ?").arg(c.table, columns.join(u','), shadow),
                   c.undo);
        } else {
            throw std::runtime_error("an undo entry of no known action");
        }
        db.touch(c.table);
    }
    db.run(QStringLiteral("DELETE FROM SyncUndo WHERE theUndo > ?"), mark);
    for (const QString &table : tables)
        db.run(QStringLiteral("DELETE FROM %1 WHERE theUndo > ?").arg(shadowOf(table)), mark);
    db.exec(QStringLiteral("UPDATE SyncBook SET theUndoing = 0"));
    return true;
}

} // namespace orvalo::sync
