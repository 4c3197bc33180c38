#pragma once

#include "core/LedgerCheck.h"
#include "sync/journal/BookDump.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/OpKinds.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncMerge.h"
#include "sync/journal/SyncTables.h"
#include "tests/support/TestFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace orvalo::test {

// One computer of a household that syncs a book: its program folder, book database and clock. The
// first device makes the book from `setup` and runs genesis; others join from its snapshot.
struct SyncDevice
{
    static inline const QString Book = QStringLiteral("家");

    explicit SyncDevice(char n) : id(*sync::DeviceId::fromBytes(QByteArray(8, n)))
    {
        folder.values().CurrentBook = Book;
        folder.values().TodayText = QStringLiteral("2025-03-08");
        folder.values().wallClock = [this] { return wall; };
    }

    void create(const std::function<void(TfrmDM &)> &setup)
    {
        folder.addBook(Book);
        setup(dm());
        sync::SyncJournal::enable(db(), Book, id, folder.values().wallClock, folder.values().TodayText);
    }

    void join(SyncDevice &first)
    {
        const sync::Gid book = sync::SyncJournal::synced(first.db())->gid;
        sync::SyncMerge::join(dm(), sync::GenesisSnapshot::of(first.db(), book), book, id);
        receive(first);
    }

    // What the other device holds, merged as the engine merges it.
    sync::SyncMerge::Result receive(SyncDevice &from) { return sync::SyncMerge::merge(dm(), from.ops()); }

    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }
    std::vector<sync::OpRecord> ops() { return sync::SyncJournal::ops(db(), sync::SyncJournal::synced(db())->gid); }
    QString stateOf(const sync::OpRecord &op) { return sync::SyncJournal::stateOf(db(), op.id); }

    // The book is what its ops make (rebuilt from genesis in a database of its own), and sound.
    void expectReplaysToItself()
    {
        EXPECT_EQ(sync::ReplayCheck::run(db(), Book).value_or(QString()).toStdString(), "");
        EXPECT_TRUE(LedgerCheck::run(db(), Book).ok());
    }

    // Takes the other device's ops and gives it this one's: both end as one book, and each is what its
    // ops make. Whether this device had to take back ops of its own (rewind or rebuild) to place the
    // other's before them.
    bool exchangeWith(SyncDevice &other)
    {
        const sync::SyncMerge::Result took = receive(other);
        const bool rebuilt = took.rebuilt || took.rewound > 0;
        other.receive(*this);
        EXPECT_EQ(sync::BookDump::firstDifference(db(), Book, other.db(), Book).value_or(QString()).toStdString(), "");
        for (SyncDevice *d : {this, &other})
            d->expectReplaysToItself();
        return rebuilt;
    }

    void expectEveryOpApplied()
    {
        for (const sync::OpRecord &op : ops())
            EXPECT_EQ(stateOf(op), QLatin1String(sync::OpState::Applied)) << op.kind.toStdString();
    }

    // What the book holds, without the journal.
    QString bookRows() { return tableSnapshot(db(), sync::replicatedTables() + QStringList{QStringLiteral("UTotals")}); }

    // Runs an op's use case as replay does, in a savepoint that a refusal rolls back; the refusal, or
    // nothing when it applied.
    std::optional<QString> replay(const sync::OpRecord &op)
    {
        try {
            Transaction sp(db());
            sync::ReplayContext context(dm(), op);
            sync::applierFor(op.kind)(context);
            sp.commit();
            return std::nullopt;
        } catch (const std::exception &e) {
            return QString::fromStdString(e.what());
        }
    }

    TestFolder folder;
    sync::DeviceId id;
    qint64 wall = 1741392000000;
};

} // namespace orvalo::test
