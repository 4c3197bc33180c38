#include "tests/support/CliRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace orvalo;

// Another program's write that falls after the old book was copied and before the restore holds the
// book again (the restore is held up at its link by strace meanwhile) is not lost: the book is copied
// again, and the one kept copy holds the write.
TEST(Restore, AWriteBetweenTheKeptCopyAndTheReplacementIsCopiedAgain)
{
    test::CliHome home;
    QTemporaryDir other;
    const test::CliRun backup = home.run({"backup", other.path()});
    ASSERT_EQ(backup.exitCode, 0);
    QProcess restore;
    restore.start("strace", {"-o", "/dev/null", "-e", "trace=link", "-e", "inject=link:delay_enter=3000000", ORVALO_CLI,
                             "--home", home.dir.path(), "restore", backup.out.trimmed()});
    ASSERT_TRUE(restore.waitForStarted()) << "strace is needed (tools/deps.sh installs it)";
    const QDir kept(home.dir.filePath("Backup"));
    QElapsedTimer waited;
    waited.start();
    while (kept.entryList({"*.hbq.part"}, QDir::Files).isEmpty() && waited.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_FALSE(kept.entryList({"*.hbq.part"}, QDir::Files).isEmpty());
    const test::CliRun write = home.run({"entry", "add", "income", "--book", "家", "--amount", "7", "--account", "现金",
                                         "--category", "工资", "--member", "爸爸"});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    ASSERT_TRUE(restore.waitForFinished(60000));
    ASSERT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
    EXPECT_EQ(test::lines(home.run({"entry", "list", "income", "--book", "家"}).out), QStringList());
    const QStringList copies = kept.entryList({"*-db.hbq"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(restore.readAllStandardOutput()).trimmed(), kept.filePath(copies[0]));
    test::CliHome copy;
    QFile::remove(copy.database());
    ASSERT_TRUE(QFile::copy(kept.filePath(copies[0]), copy.database()));
    const QStringList written = test::lines(copy.run({"entry", "list", "income", "--book", "家"}).out);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].contains("\t7.00\t")) << written[0].toStdString();
}
