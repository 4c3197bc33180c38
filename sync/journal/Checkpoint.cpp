#include "sync/journal/Checkpoint.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "sync/journal/BookRows.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncNames.h"
#include "sync/logic/OpRecord.h"

#include <QCborArray>
#include <QCborMap>
#include <functional>
#include <stdexcept>

namespace orvalo::sync {

namespace {

// What the picture carries of an op: all but the book (the picture's own) and its place among the
// before-images (the new device has none of them).
const QStringList OpColumns{QStringLiteral("theDevice"), QStringLiteral("theSeq"),   QStringLiteral("theHlc"),
                            QStringLiteral("theKind"),   QStringLiteral("theState"), QStringLiteral("theRecord"),
                            QStringLiteral("theLost"),   QStringLiteral("theNote"),  QStringLiteral("theResolved")};
const QStringList AliasColumns{QStringLiteral("theGID"), QStringLiteral("theTarget"), QStringLiteral("theOp")};

[[noreturn]] void damaged()
{
    throw std::runtime_error("the book's checkpoint is damaged");
}

// The rows a query over these columns gives; a book, when given, binds its one parameter.
QCborArray rowsOf(Database &db, const QString &sql, const QStringList &columns, const QByteArray &book = {})
{
    QCborArray rows;
    Statement st = db.prepare(sql.arg(columns.join(u',')));
    if (!book.isEmpty())
        st.bind(1, book);
    while (st.next()) {
        QCborArray row;
        for (int i = 0; i < columns.size(); ++i)
            row.append(cellOf(st, i));
        rows.append(row);
    }
    return rows;
}

// Inserts rows by an INSERT whose first parameters are the columns, in order; `after` binds the rest.
void insertRows(Statement &insert, const QStringList &columns, const QCborArray &rows,
                const std::function<void(Statement &)> &after = {})
{
    for (const QCborValue &value : rows) {
        const QCborArray row = value.toArray();
        if (row.size() != columns.size())
            damaged();
        for (int i = 0; i < columns.size(); ++i)
            bindCell(insert, i + 1, row.at(i));
        if (after)
            after(insert);
        insert.run();
        insert.reset();
    }
}

QString marks(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(u',');
}

QCborMap opened(const QByteArray &checkpoint)
{
    const QByteArray raw = qUncompress(checkpoint);
    const QCborValue value = QCborValue::fromCbor(raw);
    if (raw.isEmpty() || !value.isMap())
        damaged();
    return value.toMap();
}

} // namespace

QByteArray Checkpoint::take(Database &db, const Gid &book)
{
    const auto name = bookName(db, book);
    if (!name)
        throw std::logic_error("no such synced book here");
    QCborMap picture;
    picture[QStringLiteral("rows")] = GenesisSnapshot::take(db, *name);
    picture[QStringLiteral("ops")] =
        rowsOf(db, QStringLiteral("SELECT %1 FROM SyncOp WHERE theBook = ? ORDER BY theDevice, theSeq"), OpColumns,
               book.toBytes());
    // The database's one synced book is this one: every alias is its.
    picture[QStringLiteral("aliases")] = rowsOf(db, QStringLiteral("SELECT %1 FROM SyncAlias ORDER BY theGID"), AliasColumns);
    return qCompress(picture.toCborValue().toCbor());
}

qint64 Checkpoint::opsIn(const QByteArray &checkpoint)
{
    return opened(checkpoint).value(QStringLiteral("ops")).toArray().size();
}

void Checkpoint::join(TfrmDM &dm, const QByteArray &checkpoint, const QByteArray &genesisSnapshot, const Gid &book,
                      const DeviceId &device)
{
    const QCborMap picture = opened(checkpoint);
    const QCborArray ops = picture.value(QStringLiteral("ops")).toArray();
    // Each op must be what its columns say it is: replay and the exchange read the record, the
    // merge's order reads the columns.
    for (const QCborValue &value : ops) {
        const QCborArray row = value.toArray();
        if (row.size() != OpColumns.size())
            damaged();
        const auto op = OpRecord::decode(row.at(5).toByteArray());
        if (!op || op->book != book || op->id.device.toBytes() != row.at(0).toByteArray() ||
            qint64(op->id.seq) != row.at(1).toInteger() || qint64(op->hlc.packed) != row.at(2).toInteger() ||
            op->kind != row.at(3).toString())
            damaged();
    }
    Database &db = dm.db();
    Transaction tx(db);
    SyncMerge::join(dm, picture.value(QStringLiteral("rows")).toByteArray(), book, device, genesisSnapshot);
    // Placed before any before-image here: a merge that would have to go back past them rebuilds instead.
    Statement op = db.prepare(QStringLiteral("INSERT INTO SyncOp (%1, theBook, theUndo) VALUES (%2, ?, -1)")
                                  .arg(OpColumns.join(u','), marks(OpColumns.size())));
    insertRows(op, OpColumns, ops, [&](Statement &st) { st.bind(int(OpColumns.size()) + 1, book.toBytes()); });
    Statement alias = db.prepare(QStringLiteral("INSERT INTO SyncAlias (%1) VALUES (%2)")
                                     .arg(AliasColumns.join(u','), marks(AliasColumns.size())));
    insertRows(alias, AliasColumns, picture.value(QStringLiteral("aliases")).toArray());
    db.run(QStringLiteral("UPDATE SyncBook SET theHlc = (SELECT coalesce(max(theHlc), 0) FROM SyncOp WHERE theBook = ?)"),
           book.toBytes());
    db.touch(QStringLiteral("SyncOp"));
    db.touch(QStringLiteral("SyncAlias"));
    tx.commit();
}

} // namespace orvalo::sync
