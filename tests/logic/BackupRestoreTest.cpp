#include "core/BackupRestore.h"
#include "core/DbError.h"
#include "core/ValidationError.h"
#include "core/Schema.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace orvalo;
using test::TestFolder;

namespace {

void fill(Database &db, int rows)
{
    Transaction tx(db);
    for (int i = 0; i < rows; ++i)
        db.run("INSERT INTO InTable (BName, IDate, IMoney) VALUES ('家', '2024-02-10', ?)", Money::fromYuan(i));
    tx.commit();
}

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

    Database wrong;
    EXPECT_THROW(wrong.open(file, "other"), DbError);
    EXPECT_FALSE(bytesOf(file).startsWith("SQLite format 3"));
    Database copy;
    copy.open(file, test::dbPassword());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InTable"), 500);
    EXPECT_EQ(copy.scalarInt("SELECT sum(IMoney) FROM InTable"), Money::fromYuan(499 * 500 / 2).units());
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM SAType"), 5);
    EXPECT_EQ(copy.userVersion(), folder.db().userVersion());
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
    const QString otherPassword = other.filePath("other.hbq");
    {
        Database db;
        db.create(otherPassword, "another-password");
    }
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
    const QString newer = other.filePath("newer.hbq");
    {
        Database db;
        db.create(newer, test::dbPassword());
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::Version + 1));
    }
    const QByteArray before = bytesOf(folder.folder().databasePath());
    for (const QString &bad : {text, otherPassword, noTables, wrongColumns, newer, other.filePath("missing.hbq")}) {
        const QByteArray backupBefore = bytesOf(bad);
        EXPECT_FALSE(BackupRestore::isUsableBackup(bad)) << bad.toStdString();
        EXPECT_THROW(BackupRestore::restore(folder.db(), folder.folder(), bad), DbError);
        EXPECT_EQ(bytesOf(folder.folder().databasePath()), before);
        EXPECT_EQ(bytesOf(bad), backupBefore);
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM InTable"), 3);
    }
    EXPECT_FALSE(QFile::exists(folder.folder().databasePath() + ".restore"));
    EXPECT_FALSE(QDir(folder.folder().backupFolder()).exists());
}

TEST(Restore, ReplacesTheDatabaseKeepsTheOldOneInBackupAndReopens)
{
    TestFolder folder;
    fill(folder.db(), 2);
    QTemporaryDir target;
    const QString file = target.filePath("2024-05-01.hbq");
    BackupRestore::backup(folder.db(), file);
    fill(folder.db(), 5); // made after the backup

    const QString kept = BackupRestore::restore(folder.db(), folder.folder(), file);
    EXPECT_TRUE(folder.db().isOpen());
    EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM InTable"), 2);
    EXPECT_TRUE(kept.startsWith(folder.folder().backupFolder()));
    Database old;
    old.open(kept, test::dbPassword());
    EXPECT_EQ(old.scalarInt("SELECT count(*) FROM InTable"), 7);
    // Writes go to the restored file.
    fill(folder.db(), 1);
    Database check;
    check.open(folder.folder().databasePath(), test::dbPassword());
    EXPECT_EQ(check.scalarInt("SELECT count(*) FROM InTable"), 3);
}

namespace {

bool isPrivate(const QString &path)
{
    return QFile::exists(path)
        && (QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) == 0;
}

} // namespace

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
        db.run("INSERT INTO InTable (BName, IMoney) VALUES ('家', ?)", Money::fromYuan(9));
    }
    const QByteArray oldBytes = bytesOf(old);
    const QString kept = BackupRestore::restore(folder.db(), folder.folder(), old);
    EXPECT_EQ(bytesOf(old), oldBytes);
    EXPECT_EQ(folder.db().userVersion(), Schema::Version);
    EXPECT_EQ(folder.db().scalarInt("SELECT IMoney FROM InTable"), Money::fromYuan(9).units());
    EXPECT_THROW(folder.db().run("UPDATE InTable SET IMoney = 0.5"), ValidationError);
    Database copy;
    copy.open(kept, test::dbPassword());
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
    QFile::remove(file);
    BackupRestore::backup(folder.db(), file);
    EXPECT_TRUE(isPrivate(file));
}

TEST(Backup, StagingLeftByAKilledBackupIsRemovedAndAMissingFolderIsSaidPlainly)
{
    TestFolder folder;
    QTemporaryDir target;
    for (const char *stale : {"2024-05-01.hbq.part", "2024-04-30.hbq.part", "2024-04-30.hbq.part-journal"}) {
        QFile f(target.filePath(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    // One still being written (its writer holds the lock) is left alone.
    const QString live = target.filePath("2024-04-29.hbq.part");
    const int fd = ::open(QFile::encodeName(live).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    BackupRestore::backup(folder.db(), target.filePath("2024-05-01.hbq"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), (QStringList{"2024-04-29.hbq.part", "2024-05-01.hbq"}));
    ::close(fd);
    try {
        BackupRestore::backup(folder.db(), "/nonexistent-orvalo/2024-05-01.hbq");
        ADD_FAILURE() << "backed up into a folder that does not exist";
    } catch (const DbError &e) {
        EXPECT_STREQ(e.what(), "the folder does not exist: /nonexistent-orvalo");
    }
}
