#include "sync/journal/SyncUndo.h"

#include "core/Database.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/SyncTables.h"

#include <vector>

namespace orvalo::sync {

namespace {

QString shadowOf(const QString &table)
{
    return QStringLiteral("SyncShadow_") + table;
}

QString prefixed(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + c;
    return out.join(u',');
}

} // namespace

void SyncUndo::install(Database &db)
{
    // Only the synced book's rows, and never the undoing itself.
    const QString synced = QStringLiteral("(SELECT BName FROM SyncBook WHERE theUndoing = 0)");
    for (const QString &table : replicatedTables()) {
        const QStringList columns = columnsOf(table);
        const QString shadow = shadowOf(table);
        QStringList declared;
        for (const QString &c : columns)
            declared << c + QStringLiteral(" BLOB");
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (theUndo INTEGER PRIMARY KEY, %2)").arg(shadow, declared.join(u',')));
        const QString keepOld = QStringLiteral("INSERT INTO %1 (theUndo, %2) VALUES ((SELECT max(theUndo) FROM SyncUndo), %3);")
                                    .arg(shadow, columns.join(u','), prefixed(columns, QStringLiteral("OLD.")));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_UndoInsert AFTER INSERT ON %1 WHEN NEW.BName = %2 BEGIN "
                               "INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'I', NEW.ID); END")
                    .arg(table, synced));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_UndoUpdate AFTER UPDATE ON %1 WHEN OLD.BName = %2 OR NEW.BName = %2 "
                               "BEGIN INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'U', NEW.ID); %3 END")
                    .arg(table, synced, keepOld));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_UndoDelete AFTER DELETE ON %1 WHEN OLD.BName = %2 BEGIN "
                               "INSERT INTO SyncUndo (theTable, theAction, theRow) VALUES ('%1', 'D', OLD.ID); %3 END")
                    .arg(table, synced, keepOld));
    }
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
    for (const QString &table : replicatedTables())
        if (db.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), shadowOf(table)).value_or(0))
            db.exec(QStringLiteral("DELETE FROM %1").arg(shadowOf(table)));
    db.run(QStringLiteral("UPDATE SyncBook SET theUndoFloor = ?"), mark(db));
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
    std::vector<Change> changes;
    {
        Statement st = db.kept(QStringLiteral(
            "SELECT theUndo, theTable, theAction, theRow FROM SyncUndo WHERE theUndo > ? ORDER BY theUndo DESC"));
        st.bind(1, mark);
        while (st.next())
            changes.push_back({st.integer(0), st.text(1), st.text(2), st.integer(3)});
    }
    const QStringList tables = replicatedTables();
    db.exec(QStringLiteral("UPDATE SyncBook SET theUndoing = 1"));
    for (const Change &c : changes) {
        if (!tables.contains(c.table))
            throw std::runtime_error("an undo entry of no replicated table");
        const QStringList columns = columnsOf(c.table);
        const QString shadow = shadowOf(c.table);
        if (c.action == QLatin1String("I")) {
            db.run(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.table), c.row);
        } else if (c.action == QLatin1String("U")) {
            db.run(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %2 FROM %3 WHERE theUndo = ?) WHERE ID = ?")
                       .arg(c.table, columns.join(u','), shadow),
                   c.undo, c.row);
        } else if (c.action == QLatin1String("D")) {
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
