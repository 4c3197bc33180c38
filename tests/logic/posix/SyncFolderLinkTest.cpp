/*
 * Checks that SyncFolder::write does not follow links below the household folder and takes no
 * target outside it. Each round plants a link at another level of the path dev/a/admit/b and
 * expects a throw, with nothing left in the folder the link leads to.
 */
#include "sync/exchange/SyncFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using orvalo::sync::SyncFolder;

// The household folder is shared: a link a peer planted there must not send this device's files
// elsewhere, whichever folder on the way it replaces.
TEST(SyncFolderLinks, AFileIsNotWrittenThroughALinkInTheHouseholdFolder)
{
    for (const char *linked : {"dev/a", "dev", "dev/a/admit"}) {
        QTemporaryDir root, elsewhere;
        const SyncFolder folder(root.path(), QByteArray(16, '\x01'));
        const QString link = QDir(folder.householdPath()).filePath(QString::fromLatin1(linked));
        // Only the parents are made: the link's own name must stay free, or QFile::link fails.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(elsewhere.path(), link)) << linked;
        const QString target = QDir(folder.householdPath()).filePath("dev/a/admit/b");
        EXPECT_THROW(folder.write(target, "record", SyncFolder::Existing::Replace), std::runtime_error) << linked;
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << linked;
    }
    QTemporaryDir root;
    const SyncFolder folder(root.path(), QByteArray(16, '\x01'));
    // The same target is accepted when no link is in the way, so the throws above come from the
    // link and not from the path.
    EXPECT_TRUE(folder.write(QDir(folder.householdPath()).filePath("dev/a/admit/b"), "record", SyncFolder::Existing::Keep));
    EXPECT_THROW(folder.write(QDir(root.path()).filePath("outside"), "record", SyncFolder::Existing::Keep),
                 std::invalid_argument);
}
