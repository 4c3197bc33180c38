#include "entries/logic/Postings.h"
#include "tests/logic/SyncDevice.h"

#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::test;

// A merge in slices ends in the same book as one in a single transaction: each slice commits a prefix
// of the new ops in canonical order, and the next call takes up where it stopped.
TEST(SyncSlice, AMergeInShortTransactionsEndsWhereOneTransactionEnds)
{
    SyncDevice first('a'), sliced('b'), whole('c');
    first.create([](TfrmDM &dm) {
        Postings(dm, PostingKind::income()).save({"2025-03-01", "工资", "1000", "现金", "爸爸", ""});
    });
    for (int i = 0; i < 300; ++i) {
        first.wall += 1000;
        Postings(first.dm(), PostingKind::expense()).save({"2025-03-02", "餐饮", QString::number(i + 1), "现金", "妈妈", ""});
    }
    const sync::Gid book = sync::SyncJournal::synced(first.db())->gid;
    for (SyncDevice *d : {&sliced, &whole})
        sync::SyncMerge::join(d->dm(), sync::GenesisSnapshot::of(first.db(), book), book, d->id);

    const std::vector<sync::OpRecord> ops = first.ops();
    int slices = 0, applied = 0;
    for (sync::SyncMerge::Result r;; ) {
        r = sync::SyncMerge::merge(sliced.dm(), ops, std::chrono::milliseconds(1));
        ++slices;
        applied += r.applied;
        EXPECT_EQ(r.refused, 0);
        if (r.left == 0)
            break;
        ASSERT_LT(slices, 1000);
    }
    const sync::SyncMerge::Result once = sync::SyncMerge::merge(whole.dm(), ops);
    EXPECT_GT(slices, 1);
    EXPECT_EQ(once.left, 0);
    EXPECT_EQ(applied, once.applied);
    EXPECT_EQ(sync::BookDump::firstDifference(sliced.db(), SyncDevice::Book, whole.db(), SyncDevice::Book)
                  .value_or(QString()).toStdString(), "");
    EXPECT_EQ(sync::BookDump::firstDifference(sliced.db(), SyncDevice::Book, first.db(), SyncDevice::Book)
                  .value_or(QString()).toStdString(), "");
    sliced.expectReplaysToItself();
    sliced.expectEveryOpApplied();
}
