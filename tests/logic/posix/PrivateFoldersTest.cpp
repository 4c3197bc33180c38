// Mode bits and the umask are POSIX's; tests/logic/windows has the Windows side.
#include "core/BackupRestore.h"
#include "core/ProgramFolder.h"
#include "core/TfrmDM.h"
#include "tests/support/CliRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvalo;

// Whatever the umask, the folders that hold the book and its copies are the owner's alone.
TEST(Backup, DataAndBackupFoldersArePrivateUnderAnyUmask)
{
    const mode_t old = ::umask(0);
    QTemporaryDir home;
    const test::CliRun r = test::cli({"--home", home.path(), "init"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    {
        RunTimeValues values;
        TfrmDM dm(values);
        dm.openDatabase(ProgramFolder(home.path()).databasePath());
        BackupRestore::keepCopy(dm.db(), ProgramFolder(home.path()).backupFolder());
    }
    ::umask(old);
    for (const char *name : {"Data", "Backup"}) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(home.filePath(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
    }
}
