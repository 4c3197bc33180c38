// The Windows side of private folders: access lists that let in only the user and the system.
#include "core/BackupRestore.h"
#include "core/ProgramFolder.h"
#include "core/TfrmDM.h"
#include "tests/support/CliRun.h"
#include "tests/support/OwnerOnly.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;

TEST(Backup, DataAndBackupFoldersAndTheBookAreTheUsersAlone)
{
    QTemporaryDir home;
    const test::CliRun r = test::cli({"--home", home.path(), "init"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    {
        RunTimeValues values;
        TfrmDM dm(values);
        dm.openDatabase(ProgramFolder(home.path()).databasePath());
        BackupRestore::keepCopy(dm.db(), ProgramFolder(home.path()).backupFolder());
    }
    for (const char *name : {"Data", "Backup", "Data/db.hbq"})
        EXPECT_EQ(test::othersWithAccess(home.filePath(name)), QString()) << name;
}
