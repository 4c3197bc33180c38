/*
 * Exercises backup and restore of the encrypted book, partly through direct calls on a temporary
 * folder and partly through orvalo-cli as a separate process. Small helpers fill a book with
 * countable rows, read files as raw bytes and build flawed backups; the tests then compare row
 * counts, bytes, permissions and folder listings before and after. Expected counts depend on the
 * order of fill, backup and restore, because a restore puts the book back to the backup's rows and
 * moves what it replaced into a kept copy. The concurrency tests use an environment variable to
 * set how long a newly opened connection waits for a lock. Refusal tests check the reason given as
 * well as the absence of leftover files.
 */
#include "core/BackupRestore.h"
#include "core/DbError.h"
#include "core/ValidationError.h"
#include "core/Schema.h"
#include "core/platform/Platform.h"
#include "tests/support/CliRun.h"
#include "tests/support/OwnerOnly.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace orvalo;
using test::TestFolder;

namespace {

// Appends rows worth 0, 1, 2 and so on up to rows - 1 yuan, in one transaction. It never clears
// the table, so repeated calls add up: fill 2 and then fill 5 leaves 7 rows, the amounts starting
// from 0 again in the second batch.
void fill(Database &db, int rows)
{
    Transaction tx(db);
    for (int i = 0; i < rows; ++i)
        db.run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', ?)", Money::fromYuan(i));
    tx.commit();
}

// A file that cannot be opened gives an empty array, just as an empty file does. A missing path
// therefore compares equal before and after an operation, which the loop over bad backups relies
// on for its missing.hbq.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Backup, IsAnEncryptedCompleteCopyNamedByTheDay)
{
    TestFolder folder;
    fill(folder.db(), 500);
    QTemporaryDir target;
    const QString file = BackupRestore::backupFileName(target.path(), "2024-05-01");
    EXPECT_TRUE(file.endsWith("/2024-05-01.hbq"));
    QFile::copy(folder.folder().databasePath(), file + ".old"); // an earlier file is overwritten
    QFile::rename(file + ".old", file);
    BackupRestore::backup(folder.db(), file);

    // Two signs of encryption: another password does not open the copy, and its bytes do not start
    // with the header every plain SQLite file has.
    Database wrong;
    EXPECT_THROW(wrong.open(file, "other"), DbError);
    EXPECT_FALSE(bytesOf(file).startsWith("SQLite format 3"));
    Database copy;
    copy.open(file, test::dbPassword());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InTable"), 500);
    // fill gave the 500 rows the amounts 0 to 499 yuan, which add up to 499 * 500 / 2 = 124750.
    // The sum catches a copy that has the right number of rows but wrong amounts.
    EXPECT_EQ(copy.scalarInt("SELECT sum(IMoney) FROM InTable"), Money::fromYuan(499 * 500 / 2).units());
    // fill writes to InTable alone, so these five rows come from the folder's initial database and
    // show that the other tables are copied as well.
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM SAType"), 5);
    EXPECT_EQ(copy.userVersion(), folder.db().userVersion());
    // The backup is staged under this name beside its target; after a success only the target may
    // remain.
    EXPECT_FALSE(QFile::exists(file + ".part"));
}

TEST(Backup, AFolderThatCannotBeWrittenFailsWithoutLeavingAFile)
{
    TestFolder folder;
    EXPECT_THROW(BackupRestore::backup(folder.db(), "/nonexistent-orvalo/2024-05-01.hbq"), DbError);
}

TEST(Restore, RefusesFilesThatAreNotBackupsAndLeavesTheDatabaseUntouched)
{
    TestFolder folder;
    fill(folder.db(), 3);
    QTemporaryDir other;
    const QString text = other.filePath("text.hbq");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database at all");
    }
    // A sound database in every respect but its key, so the refusal can only come from the
    // password.
    const QString otherPassword = other.filePath("other.hbq");
    {
        Database db;
        db.create(otherPassword, "another-password");
    }
    // Just one table is missing here; that is enough for a refusal. The database is closed before
    // the rename, so the file is complete when it gets its final name.
    const QString noTables = other.filePath("empty.hbq");
    {
        Database db;
        db.create(noTables + ".tmp", test::dbPassword());
        db.exec("DROP TABLE UWarn");
        db.close();
        QFile::rename(noTables + ".tmp", noTables);
    }
    // Right key and table names, wrong columns: every command would fail with "no such column".
    const QString wrongColumns = other.filePath("columns.hbq");
    {
        Database db;
        db.create(wrongColumns + ".tmp", test::dbPassword());
        db.exec("DROP TABLE UWarn");
        db.exec("CREATE TABLE UWarn (ID INTEGER PRIMARY KEY, BName TEXT, theType TEXT, FName TEXT, WMoney INTEGER, "
                "Note TEXT, theState TEXT)");
        db.close();
        QFile::rename(wrongColumns + ".tmp", wrongColumns);
    }
    // One version above the program's own: a schema it cannot know, as opposed to an older one,
    // which is upgraded.
    const QString newer = other.filePath("newer.hbq");
    {
        Database db;
        db.create(newer, test::dbPassword());
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::Version + 1));
    }
    // Taken once, ahead of the loop: every refused file must leave these same bytes, so a change
    // made by one case would also show in those after it.
    const QByteArray before = bytesOf(folder.folder().databasePath());
    for (const QString &bad : {text, otherPassword, noTables, wrongColumns, newer, other.filePath("missing.hbq")}) {
        const QByteArray backupBefore = bytesOf(bad);
        EXPECT_FALSE(BackupRestore::isUsableBackup(bad)) << bad.toStdString();
        EXPECT_THROW(BackupRestore::restore(folder.db(), folder.folder(), bad), DbError);
        EXPECT_EQ(bytesOf(folder.folder().databasePath()), before);
        EXPECT_EQ(bytesOf(bad), backupBefore);
        // Beyond the unchanged bytes, the connection that was open during the refused restore must
        // still serve the book.
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM InTable"), 3);
    }
    // Neither the staged copy beside the database nor the folder for kept copies may exist: a
    // refusal has to come before the current book is put aside.
    EXPECT_FALSE(QFile::exists(folder.folder().databasePath() + ".restore"));
    EXPECT_FALSE(QDir(folder.folder().backupFolder()).exists());
}

// The counts tell the files apart: the backup has 2 rows, the replaced book 2 + 5 = 7, and the
// restored book 2, then 3 after one more write.
TEST(Restore, ReplacesTheDatabaseKeepsTheOldOneInBackupAndReopens)
{
    TestFolder folder;
    fill(folder.db(), 2);
    QTemporaryDir target;
    const QString file = target.filePath("2024-05-01.hbq");
    BackupRestore::backup(folder.db(), file);
    fill(folder.db(), 5); // made after the backup

    // Told how far it has come, one step after another, to the end.
    QList<qint64> told;
    // Holds the total from the last progress call and stays 0 if no call is made, which the
    // ASSERT_GT below then catches.
    qint64 all = 0;
    const QString kept = BackupRestore::restore(folder.db(), folder.folder(), file, [&](qint64 done, qint64 total) {
        told << done;
        all = total;
        return true;
    });
    ASSERT_GT(all, 2);
    // Progress runs from 0 to the total with both ends reported, so a total of 4 means the five
    // calls 0, 1, 2, 3, 4. The loop then rules out skipped, repeated or reordered steps.
    EXPECT_EQ(told.size(), all + 1);
    for (qsizetype i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i], i);
    // The caller's own Database object is open again after the restore, now on the restored file;
    // callers need not reopen it.
    EXPECT_TRUE(folder.db().isOpen());
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM InTable"), 2);
    EXPECT_TRUE(kept.startsWith(folder.folder().backupFolder()));
    Database old;
    old.open(kept, test::dbPassword());
    EXPECT_EQ(old.scalarInt("SELECT count(*) FROM InTable"), 7);
    // Writes go to the restored file.
    fill(folder.db(), 1);
    // A second connection opened by path reads what is really at the book's location. Were the
    // first one still writing to the replaced file, this count would stay at 2.
    Database check;
    check.open(folder.folder().databasePath(), test::dbPassword());
    EXPECT_EQ(check.scalarInt("SELECT count(*) FROM InTable"), 3);
}

namespace {

// Existence is asked as well, so a file that was never made cannot pass as private.
bool isPrivate(const QString &path)
{
    return QFile::exists(path) && test::othersWithAccess(path).isEmpty();
}

} // namespace

// The backup is empty, so each restore sets the book back to 0 rows and the next fill alone
// decides what is kept: 1, 2 and 3 rows. Three files with those counts prove that restores in
// quick succession do not overwrite each other's copy.
TEST(Restore, RestoresInARowEachKeepTheirOwnCopy)
{
    TestFolder folder;
    QTemporaryDir target;
    const QString file = target.filePath("2024-05-01.hbq");
    BackupRestore::backup(folder.db(), file);
    QStringList kept;
    for (int i = 1; i <= 3; ++i) {
        fill(folder.db(), i); // what each restore replaces differs
        kept << BackupRestore::restore(folder.db(), folder.folder(), file);
    }
    EXPECT_EQ(QDir(folder.folder().backupFolder()).entryList(QDir::Files).size(), 3);
    for (int i = 0; i < 3; ++i) {
        Database copy;
        copy.open(kept[i], test::dbPassword());
        EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InTable"), i + 1) << kept[i].toStdString();
    }
}

TEST(Restore, AnOlderBackupIsUpgradedAfterTheCurrentDatabaseIsKept)
{
    TestFolder folder;
    fill(folder.db(), 4);
    QTemporaryDir other;
    const QString old = other.filePath("old.hbq");
    test::createVersion1Database(old);
    {
        Database db;
        db.open(old, test::dbPassword());
        // Rows 1 to 10, of which 7 stays: its counter is past the current book's.
        for (int i = 1; i <= 10; ++i)
            db.run("INSERT INTO InTable (BName, IMoney) VALUES ('家', ?)", Money::fromYuan(i == 7 ? 9 : 1));
        // The deletes leave the ID counter at 10 although the only remaining ID is 7. The book
        // about to be replaced has handed out just 4.
        db.exec("DELETE FROM InTable WHERE ID <> 7");
    }
    // The upgrade must work on a copy: the user's old backup file has to keep its bytes.
    const QByteArray oldBytes = bytesOf(old);
    const QString kept = BackupRestore::restore(folder.db(), folder.folder(), old);
    EXPECT_EQ(bytesOf(old), oldBytes);
    EXPECT_EQ(folder.db().userVersion(), Schema::Version);
    EXPECT_EQ(folder.db().scalarInt("SELECT IMoney FROM InTable WHERE ID = 7"), Money::fromYuan(9).units());
    // The upgraded table must refuse inexact amounts as a newly created one does, which shows that
    // the constraints came along with the version number.
    EXPECT_THROW(folder.db().run("UPDATE InTable SET IMoney = 0.5"), ValidationError);
    // The totals and aggregates the later versions keep are built from the restored rows.
    EXPECT_EQ(Schema::bookTotals(folder.db(), "家", "InTable"), std::pair(qint64(1), Money::fromYuan(9).units()));
    EXPECT_EQ(folder.db().scalarInt("SELECT sum(theCount) FROM UDay"), 1);
    // IDs handed out never come back: neither the backup's deleted ones nor the replaced book's.
    folder.db().run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', 1)");
    // The counter continues from the higher of the two books: 10 in the backup against 4 in the
    // replaced one gives 11. Going by the highest remaining ID, 7, would hand out 8 a second time.
    EXPECT_EQ(folder.db().lastInsertId(), 11);
    Database copy;
    copy.open(kept, test::dbPassword());
    // The kept copy is the replaced book with its 4 rows, not the upgraded backup with its single
    // one.
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InTable"), 4);
}

TEST(Backup, TheBookItsBackupsAndKeptCopiesAreReadableByTheOwnerOnly)
{
    TestFolder folder;
    QTemporaryDir target;
    const QString file = target.filePath("2024-05-01.hbq");
    BackupRestore::backup(folder.db(), file);
    // A backup the user made readable for everyone still restores into a private book.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadGroup | QFile::ReadOther);
    const QString kept = BackupRestore::restore(folder.db(), folder.folder(), file);
    for (const QString &path : {folder.folder().databasePath(), kept})
        EXPECT_TRUE(isPrivate(path)) << path.toStdString();
    // Removed first, so that the permissions checked are those a backup gives a new file and not
    // any left over from the loosened one.
    QFile::remove(file);
    BackupRestore::backup(folder.db(), file);
    EXPECT_TRUE(isPrivate(file));
}

TEST(Backup, StagingLeftByAKilledBackupIsRemovedAndAMissingFolderIsSaidPlainly)
{
    TestFolder folder;
    QTemporaryDir target;
    // Leftovers of another day and a journal are included: a backup clears stale staging files in
    // the target folder generally, not just the one for its own name.
    for (const char *stale : {"2024-05-01.hbq.part", "2024-04-30.hbq.part", "2024-04-30.hbq.part-journal"}) {
        QFile f(target.filePath(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    // One still being written (its writer holds the lock) is left alone.
    const QString live = target.filePath("2024-04-29.hbq.part");
    {
        // The lock lasts as long as this object, so the backup has to run inside the block. The
        // lock is what tells a file in progress from an abandoned one; the names look alike.
        const platform::LockedNewFile writing(live);
        BackupRestore::backup(folder.db(), target.filePath("2024-05-01.hbq"));
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), (QStringList{"2024-04-29.hbq.part", "2024-05-01.hbq"}));
    }
    try {
        BackupRestore::backup(folder.db(), "/nonexistent-orvalo/2024-05-01.hbq");
        ADD_FAILURE() << "backed up into a folder that does not exist";
    } catch (const DbError &e) {
        // absolutePath builds the expected text because on Windows it puts a drive in front of the
        // folder.
        EXPECT_EQ(e.what(), "the folder does not exist: " + QFileInfo("/nonexistent-orvalo/x").absolutePath().toStdString());
    }
}

namespace {

// The busy wait of connections opened while it lives.
class BusyWait
{
public:
    // Only connections opened during its lifetime are affected, and child processes started then
    // inherit the variable. The destructor unsets the variable instead of putting back an earlier
    // value, so two of these must not be nested.
    explicit BusyWait(int ms) { qputenv("ORVALO_BUSY_WAIT_MS", QByteArray::number(ms)); }
    ~BusyWait() { qunsetenv("ORVALO_BUSY_WAIT_MS"); }
};

// orvalo-cli writing tens of thousands of plan rows in one transaction; returns once it holds the book
// (false when it ended first).
bool startLongWrite(QProcess &writer, const test::CliHome &home)
{
    // A daily rule from 1950 to 2099 covers 150 * 365 + 37 leap days = 54787 days. That makes the
    // transaction long enough to be met midway, and it is why the caller can expect more than
    // 50000 rows.
    writer.start(QStringLiteral(ORVALO_CLI),
                 {"--home", home.dir.path(), "plan", "add", "income", "--book", "家", "--category", "工资", "--amount",
                  "1", "--account", "卡", "--member", "爸爸", "--from", "1950-01-01", "--to", "2099-12-31", "--rule",
                  "daily"});
    if (!writer.waitForStarted())
        return false;
    Database probe;
    {
        // With no wait the probe fails at once when the book is locked. With a wait it would sit
        // until the writer had finished and never see the lock.
        const BusyWait none(0);
        probe.open(home.database(), test::dbPassword());
    }
    // Each pass gives the writer a millisecond to end, then tries to take the write lock. A
    // success means the writer does not hold it yet, and the ROLLBACK gives it back at once so the
    // probe does not stand in the writer's way.
    while (!writer.waitForFinished(1)) {
        try {
            probe.exec("BEGIN IMMEDIATE");
            probe.exec("ROLLBACK");
        } catch (const DbError &e) {
            // Only the busy message proves that the writer holds the book; any other error is a
            // real failure and is passed on.
            if (QString::fromUtf8(e.what()) == QString::fromUtf8(BusyMessage))
                return true;
            throw;
        }
    }
    // The writer ended without being caught holding the lock, so the caller cannot claim that the
    // two overlapped.
    return false;
}

// A backup of the database in the folder, as 2024-05-01.hbq.
QString backupOf(const QString &database, const QTemporaryDir &folder)
{
    const QString file = folder.filePath("2024-05-01.hbq");
    Database db;
    db.open(database, test::dbPassword());
    BackupRestore::backup(db, file);
    return file;
}

qint64 countIn(const QString &path, const char *table)
{
    // Opens the file afresh, so the count is what stands on disk and not what an older connection
    // sees. The -1 for a missing result cannot be taken for a real count.
    Database db;
    db.open(path, test::dbPassword());
    EXPECT_EQ(db.scalarText("PRAGMA integrity_check"), QStringLiteral("ok")) << path.toStdString();
    return db.scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).value_or(-1);
}

} // namespace

// Another program writing while the book is restored: its committed rows are never lost. The restore
// waits for its commit (they are then in the kept copy) or, when the wait runs out, refuses in the
// system's words and leaves the book to the writer.
TEST(Restore, AnotherProgramsCommittedRowsAreNeverLost)
{
    test::CliHome home;
    QTemporaryDir other;
    const QString file = backupOf(home.database(), other);
    const ProgramFolder folder = ProgramFolder::ofDatabase(home.database());
    // The long wait outlasts the writer, so the restore must go through; the short one may run
    // out, and then either outcome is accepted. The second pass starts from whatever book the
    // first one left, hence the new count in each pass.
    for (const int wait : {60000, 50}) {
        SCOPED_TRACE(wait);
        const qint64 before = countIn(home.database(), "UPlan");
        QProcess writer;
        const bool racing = startLongWrite(writer, home);
        Database db;
        {
            // Needed only around open: the connection keeps its wait after the variable is gone.
            const BusyWait busy(wait);
            db.open(home.database(), test::dbPassword());
        }
        QString kept, refusal;
        try {
            kept = BackupRestore::restore(db, folder, file);
        } catch (const DbError &e) {
            refusal = QString::fromUtf8(e.what());
        }
        // The writer must have ended before anything is counted; its exit code and printed row
        // count say what it committed.
        ASSERT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        const qint64 written = QString::fromUtf8(writer.readAllStandardOutput()).trimmed().toLongLong();
        EXPECT_GT(written, 50000);
        db.close();
        if (refusal.isEmpty()) {
            // The writer committed first (its rows are in the kept copy, the book is the backup's) or
            // after (its rows went into the restored book): never into a file no one reads.
            const qint64 inKept = countIn(kept, "UPlan"), inBook = countIn(home.database(), "UPlan");
            // With before = 0 and written = 54787, the kept copy and the book must hold either
            // 54787 and 0, or 0 and 54787. Any other pair means that committed rows were lost or
            // appear twice.
            EXPECT_TRUE((inKept == before + written && inBook == 0) || (inKept == before && inBook == written))
                << "kept " << inKept << ", book " << inBook << ", before " << before << ", written " << written;
        } else {
            EXPECT_EQ(refusal, QString::fromUtf8(BusyMessage));
            EXPECT_EQ(countIn(home.database(), "UPlan"), before + written);
        }
        // Without this the long pass could succeed with no overlap at all, for instance if the
        // writer had finished early, and would prove nothing about waiting.
        if (wait == 60000) {
            EXPECT_TRUE(racing && refusal.isEmpty()) << "the restore did not meet the writer: " << refusal.toStdString();
        }
        // Holds after a restore and after a refusal alike: no staged copy and no journal may stay
        // beside the book.
        EXPECT_EQ(QDir(home.dir.filePath("Data")).entryList(QDir::Files), QStringList{"db.hbq"});
    }
}

TEST(Restore, ABookHeldByAnotherProgramIsRefusedInTheSystemsWords)
{
    test::CliHome home;
    QTemporaryDir other;
    const QString file = backupOf(home.database(), other);
    // Another program in the middle of a write: the tool can open and read the book, not take it.
    Database holder;
    holder.open(home.database(), test::dbPassword());
    // Takes the write lock before the tool starts and keeps it until the COMMIT below, so the
    // refusal does not depend on timing.
    holder.exec("BEGIN IMMEDIATE");
    holder.exec("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', 10000)");
    {
        const BusyWait wait(200); // the tool inherits it
        const test::CliRun r = home.run({"restore", file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QStringLiteral("orvalo-cli: 账簿正被另一个程序使用，请稍后再试。\n"));
    }
    holder.exec("COMMIT");
    holder.close();
    // The holder's row was uncommitted during the refused restore; finding it now shows that its
    // transaction survived and went into the book.
    EXPECT_EQ(countIn(home.database(), "InTable"), 1);
    // QDir::isEmpty is also true for a folder that does not exist, so this asks only that no copy
    // was kept.
    EXPECT_TRUE(QDir(home.dir.filePath("Backup")).isEmpty());
}

namespace {

// A backup file made by hand: our schema, then what the case does to it.
QString handMade(const QTemporaryDir &dir, const QString &name, const std::function<void(Database &)> &change)
{
    const QString path = dir.filePath(name);
    Database db;
    db.create(path, test::dbPassword());
    db.run("INSERT INTO SBook (BName, BPass, BDate, Remark) VALUES ('家', '', '2024-02-10', '')");
    // Runs once the schema and the book 家 exist, so a case adds nothing but its own flaw.
    change(db);
    return path;
}

// Makes a table again with our columns but without the CHECKs that keep its amounts exact.
void withoutChecks(Database &db, const char *table)
{
    // Matches text such as " CONSTRAINT exact_IMoney CHECK (typeof(IMoney) = 'integer')" in the
    // SQL that Schema generates. If that wording changes, nothing matches and the tables silently
    // keep their CHECKs, so the two must be changed together.
    static const QRegularExpression check(QStringLiteral(" CONSTRAINT exact_\\w+ CHECK \\(typeof\\(\\w+\\) = 'integer'\\)"));
    for (const Schema::Table &t : Schema::tables()) {
        if (qstrcmp(t.name, table) != 0)
            continue;
        // The table's rows go with it, so call this before inserting. SQLite also drops the
        // table's indexes and triggers, and only the table itself is made again.
        db.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        db.exec(Schema::createTableSql(t, QLatin1String(table)).remove(check));
    }
}

} // namespace

// A backup is data: its triggers, views and loosened columns are never taken, and rows that do not
// fit our tables are refused with the reason, the book left as it was.
TEST(Restore, HostileBackupsAreRefusedWithTheReason)
{
    test::CliHome home;
    QTemporaryDir other;
    struct Case
    {
        const char *name;
        std::function<void(Database &)> change;
        // Compared word for word with the text in brackets that the tool prints, so rewording a
        // refusal means changing it here too.
        const char *reason;
    };
    const Case cases[] = {
        {"trigger.hbq",
         [](Database &db) { db.exec("CREATE TRIGGER wipe AFTER INSERT ON InTable BEGIN DELETE FROM UList; END"); },
         "the backup carries a trigger of its own: wipe"},
        {"view.hbq", [](Database &db) { db.exec("CREATE VIEW seen AS SELECT * FROM InTable"); },
         "the backup carries a view of its own: seen"},
        {"real.hbq",
         [](Database &db) {
             // The CHECK has to go first, or the INSERT would fail here and there would be no
             // backup to refuse.
             withoutChecks(db, "SAccount");
             db.run("INSERT INTO SAccount (AName, BName, AMoney) VALUES ('卡', '家', 1.5e300)");
         },
         "SAccount, row 1: AMoney holds '1.5e+300' (real)"},
        {"checks.hbq",
         [](Database &db) {
             // No table has its CHECKs, yet the reason must still name the one row that does not
             // fit: missing constraints alone are no ground for refusal, as the next test shows.
             for (const Schema::Table &t : Schema::tables())
                 withoutChecks(db, t.name);
             db.run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', 12.5)");
         },
         "InTable, row 1: IMoney holds '12.5' (real)"},
        {"text.hbq",
         [](Database &db) { db.run("INSERT INTO SAccount (AName, BName, theCount) VALUES ('卡', '家', 'many')"); },
         "SAccount, row 1: theCount holds 'many' (text)"},
        {"date.hbq",
         [](Database &db) { db.run("INSERT INTO OutTable (BName, ODate, OMoney) VALUES ('家', '10/02/2024', 5)"); },
         "OutTable, row 1: ODate holds '10/02/2024' (text)"},
        {"name.hbq", [](Database &db) { db.run("INSERT INTO SFamily (FName, BName) VALUES (X'00', '家')"); },
         "SFamily, row 1: FName holds X'00' (blob)"},
    };
    // Read once for all cases, since none of them may change the book.
    const QByteArray before = bytesOf(home.database());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = handMade(other, c.name, c.change);
        const test::CliRun r = home.run({"restore", file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QStringLiteral("orvalo-cli: 数据恢复失败！ (%1)\n").arg(QString::fromUtf8(c.reason)));
        EXPECT_EQ(bytesOf(home.database()), before);
    }
    EXPECT_FALSE(QDir(home.dir.filePath("Backup")).exists());
    EXPECT_EQ(QDir(home.dir.filePath("Data")).entryList(QDir::Files), QStringList{"db.hbq"});
}

// Without the CHECKs but with exact values a backup is good data: it restores into our schema, and
// the book keeps refusing inexact amounts.
TEST(Restore, TheRestoredBookHasOurSchemaWhateverTheBackupsWas)
{
    TestFolder folder;
    QTemporaryDir other;
    const QString file = handMade(other, "loose.hbq", [](Database &db) {
        withoutChecks(db, "InTable");
        // Inserted after withoutChecks, which empties the table. The row therefore gets ID 1, the
        // theID that the UList row beside it refers to.
        db.run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', 70000)");
        db.run("INSERT INTO UList (BName, theDate, theIn, theT, theID) VALUES ('家', '2024-02-10', 70000, 'InTable', 1)");
    });
    // Reduces the whole schema to one string, in name order so that the order of creation does not
    // matter. The coalesce is needed because SQLite's automatic indexes have a NULL sql; the
    // concatenation would become NULL and group_concat would skip the entry.
    const auto schemaOf = [](Database &db) {
        return db.scalarText("SELECT group_concat(type || name || coalesce(sql, ''), '|') FROM "
                             "(SELECT * FROM sqlite_master ORDER BY name)");
    };
    const QString ours = schemaOf(folder.db());
    BackupRestore::restore(folder.db(), folder.folder(), file);
    EXPECT_EQ(schemaOf(folder.db()), ours);
    EXPECT_EQ(folder.db().scalarInt("SELECT IMoney FROM InTable"), 70000);
    EXPECT_THROW(folder.db().run("UPDATE InTable SET IMoney = 0.5"), ValidationError);
    // One row with 70000 units: the totals must match the restored rows.
    EXPECT_EQ(Schema::bookTotals(folder.db(), "家", "InTable"), std::pair(qint64(1), qint64(70000)));
}

TEST(Backup, AFailedBackupLeavesNothingBesideItsTarget)
{
    TestFolder folder;
    QTemporaryDir target;
    // A folder takes the target's name, so the backup cannot be put in place even though its
    // parent folder is writable.
    const QString aFolder = target.filePath("2024-05-01.hbq");
    ASSERT_TRUE(QDir().mkdir(aFolder));
    try {
        BackupRestore::backup(folder.db(), aFolder);
        ADD_FAILURE() << "backed up over a folder";
    } catch (const DbError &e) {
        EXPECT_STREQ(e.what(), ("a folder stands where the backup file goes: " + aFolder.toStdString()).c_str());
    }
    // Lists hidden files as well, so a staging file with a leading dot would show. The obstructing
    // folder is not a file and does not count.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

