#pragma once

#include "core/LedgerCheck.h"
#include "sync/journal/OpKinds.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"
#include "tests/support/TestFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace orvalo::test {

// One synced book on two computers, alike up to genesis: what the use cases record on the origin is
// replayed on the replica as the engine replays an op (its use case in its own transaction; a refusal
// rolls it back whole and keeps the op as refused).
class SyncOpsReplay
{
public:
    static inline const QString Book = QStringLiteral("家");

    static sync::DeviceId device(char n = 0x11)
    {
        return *sync::DeviceId::fromBytes(QByteArray(8, n));
    }

    // Both computers get the same rows from `setup`, then the same genesis.
    explicit SyncOpsReplay(const std::function<void(TfrmDM &)> &setup)
    {
        for (TestFolder *f : {&origin, &replica}) {
            f->values().CurrentBook = Book;
            f->values().TodayText = QStringLiteral("2025-03-08");
            f->values().wallClock = [this] { return wall; };
            f->addBook(Book);
            setup(f->dm());
            sync::SyncJournal::enable(f->db(), Book, device(), f->values().wallClock, f->values().TodayText);
        }
    }

    TfrmDM &dm() { return origin.dm(); }
    Database &db() { return origin.db(); }

    std::vector<sync::OpRecord> ops(TestFolder &f)
    {
        return sync::SyncJournal::ops(f.db(), sync::SyncJournal::state(f.db(), Book)->gid);
    }
    std::vector<sync::OpRecord> ops() { return ops(origin); }

    // Replays one op on the replica; false when the engine refused it, and why in `refusal`.
    bool apply(const sync::OpRecord &op, bool keepRefused = true)
    {
        const sync::Applier applier = sync::applierFor(op.kind);
        EXPECT_NE(applier, nullptr) << op.kind.toStdString();
        if (!applier)
            return false;
        try {
            Transaction tx(replica.db());
            sync::ReplayContext context(replica.dm(), op);
            applier(context);
            EXPECT_TRUE(context.stored()) << op.kind.toStdString();
            tx.commit();
            return true;
        } catch (const std::exception &e) {
            refusal = QString::fromStdString(e.what());
            if (keepRefused)
                sync::SyncJournal::keep(replica.db(), op, QStringLiteral("refused"));
            return false;
        }
    }

    // Replays every op of the origin the replica lacks, in canonical order; the kinds refused.
    QStringList catchUp()
    {
        QStringList refused;
        for (const sync::OpRecord &op : ops(origin))
            if (!sync::SyncJournal::has(replica.db(), op.id) && !apply(op))
                refused << op.kind;
        return refused;
    }

    // The same op as another device recorded it, later: what that device did unaware of the origin.
    static sync::OpRecord fromOtherDevice(sync::OpRecord op, quint64 seq)
    {
        op.id = {.device = device(0x22), .seq = seq};
        op.hlc = sync::HlcStamp::make(op.hlc.ms() + 1000, 0);
        return op;
    }

    // What the book holds, without the journal.
    static QString bookRows(TestFolder &f)
    {
        return tableSnapshot(f.db(), sync::replicatedTables() + QStringList{QStringLiteral("UTotals")});
    }

    // The two books are one: every table, counter and trigger alike, and the ledger sound.
    void expectSameBook()
    {
        EXPECT_EQ(wholeBook(replica.db()).toStdString(), wholeBook(origin.db()).toStdString());
        EXPECT_TRUE(LedgerCheck::run(replica.db(), Book).ok());
    }

    TestFolder origin, replica;
    QString refusal;
    qint64 wall = 1741392000000;
};

} // namespace orvalo::test
