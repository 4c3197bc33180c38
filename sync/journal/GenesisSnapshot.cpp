/*
 * Packs one book's rows into compressed CBOR and puts them back into another database. take()
 * writes an outer array with one triple per table: its name, its column names and a flat array of
 * cells, replicated tables first and derived ones after. load() reads the same layout in order and
 * checks each name against the schema before it goes into SQL. keep() stores the finished bytes
 * under the book's GID and of() fetches them. load() opens no transaction itself and has to run
 * inside the caller's, since rows ahead of a damaged part are already inserted when it throws.
 */
#include "sync/journal/GenesisSnapshot.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/SyncTables.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <stdexcept>

namespace orvalo::sync {

namespace {

// cellOf() has already refused real numbers, so only null is left for the last branch.
void writeCell(QCborStreamWriter &w, const QCborValue &v)
{
    if (v.isInteger())
        w.append(v.toInteger());
    else if (v.isString())
        w.append(v.toString());
    else if (v.isByteArray())
        w.append(v.toByteArray());
    else
        w.appendNull();
}

// What the engine derives from the book's rows, kept in the snapshot as they were, so a device
// loads a large book without counting every row again.
QStringList derivedTables()
{
    QStringList all{QStringLiteral("UTotals")};
    for (const Schema::Aggregate &a : Schema::aggregates())
        all << QLatin1String(a.table);
    return all;
}

// The insert triggers that keep the derived tables, set aside while a snapshot loads (its derived
// rows come with it) and made again from their own text after.
class TriggersAside
{
public:
    explicit TriggersAside(Database &db) : m_db(db)
    {
        for (const QString &table : replicatedTables())
            for (const QString &trigger : Schema::runningInsertTriggers(table)) {
                // Read before the drop, which removes the trigger's row from sqlite_master and its
                // text with it.
                const QString sql = db.scalarText(
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), trigger);
                if (sql.isEmpty())
                    continue;
                m_kept << qMakePair(trigger, sql);
                db.exec(QStringLiteral("DROP TRIGGER %1").arg(trigger));
            }
    }
    ~TriggersAside()
    {
        // Within the caller's transaction: a failed load rolls the drops back too.
        for (const auto &[name, sql] : m_kept)
            try {
                m_db.exec(sql);
            } catch (...) {
            }
    }

private:
    Database &m_db;
    QList<QPair<QString, QString>> m_kept;
};

[[noreturn]] void damaged()
{
    throw std::runtime_error("the book's genesis snapshot is damaged");
}

QString readText(QCborStreamReader &r)
{
    if (!r.isString())
        damaged();
    QString text;
    auto chunk = r.readString();
    // A CBOR string may arrive in several chunks, so they are joined until the reader reports its
    // end, which also moves it to the next item.
    while (chunk.status == QCborStreamReader::Ok) {
        text += chunk.data;
        chunk = r.readString();
    }
    if (chunk.status == QCborStreamReader::Error)
        damaged();
    return text;
}

QCborValue readCell(QCborStreamReader &r)
{
    if (r.isNull()) {
        // Unlike strings and byte arrays, which are passed by reading them to the end, null and
        // integers need an explicit step to the next item.
        r.next();
        return QCborValue(nullptr);
    }
    if (r.isInteger()) {
        const qint64 v = r.toInteger();
        r.next();
        return QCborValue(v);
    }
    if (r.isString())
        return QCborValue(readText(r));
    if (r.isByteArray()) {
        QByteArray bytes;
        auto chunk = r.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            bytes += chunk.data;
            chunk = r.readByteArray();
        }
        if (chunk.status == QCborStreamReader::Error)
            damaged();
        return QCborValue(bytes);
    }
    damaged();
}

} // namespace

QByteArray GenesisSnapshot::take(Database &db, const QString &book)
{
    QByteArray raw;
    QCborStreamWriter w(&raw);
    w.startArray();
    for (const QString &table : replicatedTables() + derivedTables()) {
        const QStringList columns = columnsOf(table);
        const QString bookColumn = replicatedTables().contains(table) ? QStringLiteral("BName") : QStringLiteral("theBook");
        // Derived rows are ordered by all their columns, so the same rows are written in the same
        // order however they were stored.
        const QString order = replicatedTables().contains(table) ? QStringLiteral("ID") : columns.join(u',');
        w.startArray(3);
        w.append(table);
        w.startArray(quint64(columns.size()));
        for (const QString &c : columns)
            w.append(c);
        w.endArray();
        w.startArray();
        Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                      .arg(columns.join(u','), table, bookColumn, order));
        st.bind(1, book);
        // Cells go out without row boundaries; load() cuts them into rows again by the number of
        // columns.
        while (st.next())
            for (int i = 0; i < columns.size(); ++i)
                writeCell(w, cellOf(st, i));
        w.endArray();
        w.endArray();
    }
    w.endArray();
    return qCompress(raw);
}

qint64 GenesisSnapshot::load(Database &db, const QByteArray &snapshot)
{
    const QByteArray raw = qUncompress(snapshot);
    if (raw.isEmpty())
        damaged();
    QCborStreamReader r(raw);
    qint64 rows = 0;
    const QStringList derived = derivedTables();
    // Lives until load() returns or throws, so the triggers stay off for every table of the
    // snapshot: left on, they would count rows whose totals the snapshot also brings.
    TriggersAside aside(db);
    if (!r.isArray() || !r.enterContainer())
        damaged();
    while (r.hasNext()) {
        if (!r.isArray() || !r.enterContainer())
            damaged();
        const QString table = readText(r);
        const bool replicated = replicatedTables().contains(table);
        if (!replicated && !derived.contains(table))
            damaged();
        QStringList columns;
        if (!r.isArray() || !r.enterContainer())
            damaged();
        while (r.hasNext())
            columns << readText(r);
        r.leaveContainer();
        // Only columns this program knows: a name cannot reach the SQL otherwise.
        const QStringList known = columnsOf(table);
        for (const QString &c : columns)
            if (!known.contains(c))
                damaged();
        QStringList marks(columns.size(), QStringLiteral("?"));
        Statement insert = db.kept(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')));
        if (!r.isArray() || !r.enterContainer())
            damaged();
        int column = 0;
        while (r.hasNext()) {
            bindCell(insert, column + 1, readCell(r));
            // With 3 columns, 6 cells make 2 rows; a seventh leaves column at 1 and the check
            // after the loop refuses the snapshot.
            if (++column == columns.size()) {
                insert.run();
                insert.reset();
                column = 0;
                ++rows;
            }
        }
        if (column != 0)
            damaged();
        r.leaveContainer();
        r.leaveContainer();
        // Fills the lookup from GID to local ID for the table just loaded; rows without a GID get
        // no entry.
        if (replicated)
            db.run(QStringLiteral("INSERT OR REPLACE INTO SyncIdMap (theGID, theTable, ID) SELECT GID, ?, ID FROM %1 "
                                  "WHERE GID IS NOT NULL").arg(table), table);
        db.touch(table);
    }
    r.leaveContainer();
    // A decoding error ends the hasNext() loops just as the end of an array does, so a cut-off
    // stream is told from a complete one here.
    if (r.lastError() != QCborError::NoError)
        damaged();
    return rows;
}

void GenesisSnapshot::keep(Database &db, const Gid &book, const QByteArray &genesisOp, const QByteArray &snapshot)
{
    db.run(QStringLiteral("INSERT INTO SyncSnapshot (theBook, theOp, theData) VALUES (?, ?, ?)"), book.toBytes(),
           genesisOp, snapshot);
}

QByteArray GenesisSnapshot::of(Database &db, const Gid &book)
{
    // Should a book have several snapshots, the one with the lowest theOp is used.
    Statement st = db.kept(QStringLiteral("SELECT theData FROM SyncSnapshot WHERE theBook = ? ORDER BY theOp LIMIT 1"));
    st.bind(1, book.toBytes());
    if (!st.next())
        throw std::runtime_error("the synced book has no genesis snapshot");
    return st.bytes(0);
}

} // namespace orvalo::sync
