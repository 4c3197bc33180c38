#include "core/Books.h"
#include "core/PasswordHash.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "sync/journal/ReplayCheck.h"
#include "tests/support/ReplayPair.h"

#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;
using test::OpCase;
using test::ReplayPair;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");
const QString Other = QStringLiteral("公司");

void seedBooks(TestFolder &f)
{
    f.addBook(Book);
    f.addBook(Other);
    Postings(f.dm(), PostingKind::income())
        .save({QStringLiteral("2025-03-01"), QStringLiteral("工资"), QStringLiteral("100"), QStringLiteral("现金"),
               QStringLiteral("爸爸"), {}});
}

class BookOps : public ::testing::Test
{
protected:
    BookOps() : pair(Book, seedBooks) {}

    Database &db() { return pair.origin().db(); }
    RunTimeValues &values() { return pair.origin().values(); }
    Books books() { return Books(pair.origin().dm()); }
    qint64 scalar(const QString &sql) { return db().scalarInt(sql).value_or(-1); }
    std::function<QCborValue()> bookGid()
    {
        return [this] { return QCborValue(SyncJournal::synced(db())->gid.toBytes()); };
    }

    ReplayPair pair;
};

} // namespace

// The synced book's password change carries the hash its origin made, never the password, and its
// replay stores exactly that hash; a rename made while another book is open is the synced book's op
// all the same. Both replay to the same book, wherever the replaying device's open book is.
TEST_F(BookOps, PasswordAndRenameRecordTheirOpsAndReplayToTheSameBook)
{
    const QString password = QStringLiteral("芝麻开门");
    const std::vector<OpCase> cases = {
        {"book.password", [&] { books().changePassword({}, password, password); }, [] { return QCborMap{}; },
         QStringLiteral("SBook"), bookGid()},
        {"book.rename",
         [&] {
             values().CurrentBook = Other;
             books().rename(Book, QStringLiteral("我家"));
             values().CurrentBook = QStringLiteral("我家");
         },
         [] { return QCborMap{{QStringLiteral("was"), Book}, {QStringLiteral("name"), QStringLiteral("我家")}}; },
         QStringLiteral("SBook"), bookGid()},
    };
    test::runCases(pair, cases);

    const std::vector<OpRecord> ops = pair.ops(pair.origin());
    const OpRecord &change = ops.at(ops.size() - 2);
    const QString hash = change.args.value(QStringLiteral("hash")).toString();
    EXPECT_EQ(db().scalarText(QStringLiteral("SELECT BPass FROM SBook WHERE BName = '我家'")), hash);
    EXPECT_EQ(PasswordHash::check(hash, password), PasswordHash::Check::Match);
    EXPECT_FALSE(change.encode().contains(password.toUtf8()));
    EXPECT_EQ(SyncJournal::synced(db())->book, QStringLiteral("我家"));

    EXPECT_EQ(ReplayCheck::run(db(), QStringLiteral("我家")), std::nullopt);
    pair.mirror().values().CurrentBook = Other;
    pair.replay();
    EXPECT_EQ(pair.difference(), "");
}

TEST_F(BookOps, ARefusedChangeRecordsNothing)
{
    const size_t before = pair.ops(pair.origin()).size();
    EXPECT_THROW(books().changePassword(QStringLiteral("错的"), QStringLiteral("新"), QStringLiteral("新")), ValidationError);
    EXPECT_THROW(books().changePassword({}, QStringLiteral("新"), QStringLiteral("旧")), ValidationError);
    EXPECT_THROW(books().storePasswordHash(QStringLiteral("plain text")), ValidationError);
    EXPECT_THROW(books().rename(Book, Other), ValidationError);
    EXPECT_THROW(books().rename(Book, {}), ValidationError);
    EXPECT_EQ(pair.ops(pair.origin()).size(), before);
    EXPECT_EQ(db().scalarText(QStringLiteral("SELECT BPass FROM SBook WHERE BName = ?"), Book), QString());
}

// Deleting the synced book is this device leaving: no op is recorded for others to replay, and the
// book's journal and GID map go with its rows, so another book of the database can sync after it.
TEST_F(BookOps, DeletingTheSyncedBookLeavesTheHouseholdAndTakesItsJournal)
{
    books().changePassword({}, QStringLiteral("一"), QStringLiteral("一"));
    ASSERT_GT(scalar(QStringLiteral("SELECT count(*) FROM SyncOp")), 0);
    ASSERT_GT(scalar(QStringLiteral("SELECT count(*) FROM SyncIdMap")), 0);
    values().CurrentBook = Other;
    books().deleteBook(Book);
    for (const char *table : {"SyncBook", "SyncOp", "SyncSnapshot", "SyncIdMap", "InTable", "SAccount"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM SBook")), 1);
    const DeviceId again = *DeviceId::fromBytes(QByteArray(8, '\x5a'));
    EXPECT_NO_THROW(SyncJournal::enable(db(), Other, again, values().wallClock, values().TodayText));
}

// A password kept plain by an earlier version is hashed when the synced book opens: that is a password
// change, and travels as one.
TEST(BookOpsLegacy, APlainPasswordHashedOnOpeningIsTheSyncedBooksOp)
{
    ReplayPair pair(Book, [](TestFolder &f) {
        seedBooks(f);
        f.db().run(QStringLiteral("UPDATE SBook SET BPass = '旧的' WHERE BName = ?"), Book);
    });
    pair.origin().values().CurrentBook = Other;
    pair.tick();
    Books(pair.origin().dm()).open(Book, QStringLiteral("旧的"), false, false);
    const std::vector<OpRecord> ops = pair.ops(pair.origin());
    ASSERT_EQ(ops.back().kind, QLatin1String("book.password"));
    EXPECT_EQ(PasswordHash::check(ops.back().args.value(QStringLiteral("hash")).toString(), QStringLiteral("旧的")),
              PasswordHash::Check::Match);
    EXPECT_EQ(ReplayCheck::run(pair.origin().db(), Book), std::nullopt);
    // Opening also wrote what this computer remembers, which stays here; the hash is the same.
    pair.replay();
    const QString sql = QStringLiteral("SELECT BPass FROM SBook WHERE BName = '家'");
    EXPECT_EQ(pair.mirror().db().scalarText(sql), pair.origin().db().scalarText(sql));
}
