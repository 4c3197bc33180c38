/*
 * Runs the updater clean-up on a temporary program folder and checks the files it leaves. A copy
 * in Update.d takes the place of the updater in the main folder, then that copy and a fixed set of
 * downloads disappear. Without a download, the installed updater stays as it was.
 */
#include "core/ProgramFolder.h"
#include "tests/support/Executables.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Creates the parent directories first, because opening a QFile for writing doesn't make them. A
// failed ASSERT_TRUE only leaves this helper; the calling test runs on.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array for a missing file as well as an empty one, so callers compare with
// non-empty content.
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
    write(folder.path(test::exe("Update")), "old updater");
    write(folder.path(QStringLiteral("Update.d/") + test::exe("Update")), "new updater");
    for (const QString &leftover : {QStringLiteral("Update.d/Update.zip"), QStringLiteral("Update.d/Account.zip"),
                                    QStringLiteral("Update.d/InDate.zip"), QStringLiteral("Update.d/AccountUp.zip"),
                                    test::exe("AccountUp"), QStringLiteral("AccountUp.zip")})
        write(folder.path(leftover), "x");
    // A file outside the clean-up list shows that Update.d isn't simply wiped.
    write(folder.path("Update.d/keep.txt"), "kept");

    folder.tidyUpdaterLeftovers();

    EXPECT_EQ(read(folder.path(test::exe("Update"))), "new updater");
    for (const QString &leftover :
         {QStringLiteral("Update.d/") + test::exe("Update"), QStringLiteral("Update.d/Update.zip"),
          QStringLiteral("Update.d/Account.zip"), QStringLiteral("Update.d/InDate.zip"),
          QStringLiteral("Update.d/AccountUp.zip"), test::exe("AccountUp"), QStringLiteral("AccountUp.zip")})
        EXPECT_FALSE(QFile::exists(folder.path(leftover))) << leftover.toStdString();
    EXPECT_EQ(read(folder.path("Update.d/keep.txt")), "kept");
}

TEST(ProgramFolder, NothingToTidyLeavesTheUpdaterAlone)
{
    test::TestFolder t(false);
    const ProgramFolder folder = t.folder();
    write(folder.path(test::exe("Update")), "updater");
    folder.tidyUpdaterLeftovers();
    EXPECT_EQ(read(folder.path(test::exe("Update"))), "updater");
}
