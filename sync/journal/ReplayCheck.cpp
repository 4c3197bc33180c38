/*
 * Replays a book's whole journal into a scratch database and reports where the result departs from
 * the live one. The genesis snapshot is loaded first, then the ops are applied in canonical order
 * through SyncMerge, and the state each op ends in is compared with the stored one. The rows are
 * compared last, and a row difference leads the answer.
 */
#include "sync/journal/ReplayCheck.h"

#include "core/Database.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncNames.h"

#include <QTemporaryDir>
#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

namespace {

// A raw key for a database that lives as long as the check: no passphrase to stretch.
QString randomKey()
{
    QByteArray key(32, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    // The 32 bytes become 64 hex digits inside x'...'.
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(key.toHex()));
}

} // namespace

std::optional<QString> ReplayCheck::run(Database &db, const QString &book)
{
    const auto state = SyncJournal::state(db, book);
    if (!state)
        throw std::logic_error("the book does not sync");
    const std::vector<OpRecord> ops = SyncJournal::ops(db, state->gid);
    const QByteArray snapshot = GenesisSnapshot::of(db, state->gid);

    std::optional<QString> differentOp;
    // Declared before dm, so it is destroyed after it and the folder outlives the database object
    // inside.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the replay");
    RunTimeValues values;
    TfrmDM dm(values);
    dm.db().create(folder.filePath(QStringLiteral("replay.hbq")), randomKey());
    Database &replay = dm.db();
    {
        Transaction tx(replay);
        GenesisSnapshot::load(replay, snapshot);
        const QString genesisName = bookName(replay, state->gid).value_or(book);
        // Sequence and clock start at zero; the journal raises them as it stores ops.
        replay.run(QStringLiteral("INSERT INTO SyncBook (BName, theGID, theDevice, theLastSeq, theHlc) VALUES (?, ?, ?, 0, 0)"),
                   genesisName, state->gid.toBytes(), state->device.toBytes());
        GenesisSnapshot::keep(replay, state->gid, OpId{.device = state->device, .seq = 1}.toBytes(), snapshot);
        tx.commit();
    }
    {
        Transaction tx(replay);
        for (const OpRecord &op : ops) {
            // A different state does not stop the replay: only the first is kept, and the rows
            // still get compared.
            const QString took = SyncMerge::applyOne(dm, op);
            const QString kept = SyncJournal::stateOf(db, op.id);
            if (took != kept && !differentOp)
                differentOp = QStringLiteral("op %1 (%2) was %3 in the book and %4 in the replay")
                                  .arg(QString::fromLatin1(op.id.toBytes().toHex()), op.kind, kept, took);
        }
        tx.commit();
    }
    // An op may have renamed the book, so its name is looked up again by GID.
    const QString replayed = bookName(replay, state->gid).value_or(QString());
    // A row that differs says more than the op it made go otherwise.
    if (const auto row = BookDump::firstDifference(db, book, replay, replayed))
        return differentOp ? *row + QStringLiteral("; ") + *differentOp : *row;
    return differentOp;
}

} // namespace orvalo::sync
