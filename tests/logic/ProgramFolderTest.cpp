#include "core/ProgramFolder.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ProgramFolder, ANewlyDownloadedUpdaterReplacesTheOldAndDownloadsAreRemoved)
{
    test::TestFolder t(false);
    const ProgramFolder folder = t.folder();
    write(folder.path("Update"), "old updater");
    write(folder.path("Update.d/Update"), "new updater");
    for (const char *leftover : {"Update.d/Update.zip", "Update.d/Account.zip", "Update.d/InDate.zip",
                                 "Update.d/AccountUp.zip", "AccountUp", "AccountUp.zip"})
        write(folder.path(leftover), "x");
    write(folder.path("Update.d/keep.txt"), "kept");

    folder.tidyUpdaterLeftovers();

    EXPECT_EQ(read(folder.path("Update")), "new updater");
    for (const char *leftover : {"Update.d/Update", "Update.d/Update.zip", "Update.d/Account.zip",
                                 "Update.d/InDate.zip", "Update.d/AccountUp.zip", "AccountUp", "AccountUp.zip"})
        EXPECT_FALSE(QFile::exists(folder.path(leftover))) << leftover;
    EXPECT_EQ(read(folder.path("Update.d/keep.txt")), "kept");
}

TEST(ProgramFolder, NothingToTidyLeavesTheUpdaterAlone)
{
    test::TestFolder t(false);
    const ProgramFolder folder = t.folder();
    write(folder.path("Update"), "updater");
    folder.tidyUpdaterLeftovers();
    EXPECT_EQ(read(folder.path("Update")), "updater");
}
