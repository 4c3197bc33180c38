#include "core/BackupRestore.h"
#include "core/DbError.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    const QByteArray before = bytesOf(folder.folder().databasePath());
    for (const QString &bad : {text, otherPassword, noTables, other.filePath("missing.hbq")}) {
        EXPECT_FALSE(BackupRestore::isUsableBackup(bad)) << bad.toStdString();
        EXPECT_THROW(BackupRestore::restore(folder.db(), folder.folder(), bad), DbError);
        EXPECT_EQ(bytesOf(folder.folder().databasePath()), before);
        EXPECT_EQ(folder.db().scalarInt("SELECT count(*) FROM InTable"), 3);
    }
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
