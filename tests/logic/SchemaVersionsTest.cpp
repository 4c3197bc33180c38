#include "core/BackupRestore.h"
#include "core/Database.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

constexpr const char *Text = "TEXT NOT NULL DEFAULT ''";
constexpr const char *MoneyType = "INTEGER NOT NULL DEFAULT 0 CONSTRAINT exact_%1 CHECK (typeof(%1) = 'integer')";

// A book of the given version with one account and one income posting (and its log row), made as the first release
// made it and brought up by the steps to that version.
void makeBook(const QString &path, int version)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::createVersion1Database(path);
    Database db;
    db.open(path, test::dbPassword());
    db.exec("INSERT INTO SBook (BName, BDate) VALUES ('家', '2024-01-01')");
    db.run("INSERT INTO SAccount (AName, BName, AMoney) VALUES ('卡', '家', ?)", Money::fromYuan(5).units());
    db.run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES ('家', '2024-02-10', '工资', ?, '卡', '爸爸')",
           Money::fromYuan(5).units());
    // Its log row, so the book agrees with itself as a restore requires.
    db.run("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE) "
           "VALUES ('2024-02-10', '收入', '', ?, 0, '卡', ?, '爸爸', '家', 'InTable', 1, '新增')",
           Money::fromYuan(5).units(), Money::fromYuan(5).units());
    Schema::upgrade(db, version);
}

QStringList columnsOf(Database &db, const char *table)
{
    QStringList names;
    Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
    while (st.next())
        names << st.text(1);
    return names;
}

// What a book of the newest version must hold after the upgrade or the restore of an older one.
void expectTheBookInTheNewShape(Database &db, int from)
{
    SCOPED_TRACE(testing::Message() << "from version " << from);
    EXPECT_EQ(db.userVersion(), Schema::version());
    EXPECT_EQ(Schema::shapeProblem(db).toStdString(), "");
    EXPECT_TRUE(columnsOf(db, "InTable").contains("theTag"));
    EXPECT_TRUE(columnsOf(db, "SAccount").contains("theLimit"));
    EXPECT_EQ(db.scalarText("SELECT IName || '/' || theTag FROM InTable WHERE ID = 1"), QStringLiteral("工资/"));
    EXPECT_EQ(db.scalarInt("SELECT theLimit FROM SAccount WHERE AName = '卡'"), 0);
    // The new money column refuses inexact values as every money column does.
    EXPECT_ANY_THROW(db.exec("UPDATE SAccount SET theLimit = 0.5"));
}

} // namespace

// A column added to existing tables in a later version reaches books and backups of every earlier
// version: the upgrade adds it, the shape check of an older file does not ask for it, and the restore
// copies the columns the backup's version has.
TEST(SchemaVersions, AColumnOfALaterVersionReachesBooksAndBackupsOfEveryEarlierVersion)
{
    const Schema::Trial trial({{"InTable", {.name = "theTag", .type = Text}},
                               {"SAccount", {.name = "theLimit", .type = MoneyType}}});
    ASSERT_EQ(Schema::version(), Schema::Version + 1);
    for (int version = 1; version < Schema::version(); ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        QTemporaryDir dir;
        const QString book = dir.filePath("Data/db.hbq");
        makeBook(book, version);
        const QString backup = dir.filePath("backup.hbq");
        ASSERT_TRUE(QFile::copy(book, backup));
        {
            Database db;
            db.open(backup, test::dbPassword());
            ASSERT_EQ(db.userVersion(), version);
            EXPECT_EQ(Schema::shapeProblem(db).toStdString(), "");
            EXPECT_FALSE(columnsOf(db, "InTable").contains("theTag"));
        }

        // Opened by the program: upgraded step by step.
        RunTimeValues values;
        TfrmDM dm(values);
        ASSERT_NO_THROW(dm.openDatabase(book));
        expectTheBookInTheNewShape(dm.db(), version);

        // Restored into a book of the newest version.
        test::TestFolder live;
        ASSERT_NO_THROW(BackupRestore::restore(live.db(), live.folder(), backup));
        expectTheBookInTheNewShape(live.db(), version);
    }
    // A file of the newest version is checked with the new column, and refused without it.
    test::TestFolder fresh;
    EXPECT_EQ(Schema::shapeProblem(fresh.db()).toStdString(), "");
    QTemporaryDir dir;
    makeBook(dir.filePath("stamped.hbq"), Schema::Version);
    Database stamped;
    stamped.open(dir.filePath("stamped.hbq"), test::dbPassword());
    stamped.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version()));
    EXPECT_TRUE(Schema::shapeProblem(stamped).startsWith("table SAccount has columns")) << Schema::shapeProblem(stamped).toStdString();
}

TEST(SchemaVersions, TheTrialVersionEndsWithItsScope)
{
    {
        const Schema::Trial trial({{"InTable", {.name = "theTag", .type = Text}}});
        EXPECT_TRUE(Schema::hasColumn("InTable", "theTag"));
    }
    EXPECT_EQ(Schema::version(), Schema::Version);
    EXPECT_FALSE(Schema::hasColumn("InTable", "theTag"));
    test::TestFolder folder;
    EXPECT_EQ(folder.db().userVersion(), Schema::Version);
    EXPECT_EQ(Schema::shapeProblem(folder.db()).toStdString(), "");
}
