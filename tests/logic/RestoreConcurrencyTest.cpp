/*
 * Starts the real command line program three times at once against one home directory and sorts
 * the finished processes by exit code. The backup is taken between two entries, an income before
 * it and an expense after it, so the final listings show whether the book is the backup's. Two
 * wait settings with six rounds each make 36 restores.
 */
#include "tests/support/CliRun.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace orvalo;

// Three restores of one book at once: each is done (it prints its kept copy) or told the book is in
// use, in the system's words, never a raw database message; the book is then the backup's and whole.
TEST(Restore, ThreeAtOnceAreEachDoneOrToldTheBookIsBusy)
{
    test::CliHome home;
    ASSERT_EQ(home.run({"entry", "add", "income", "--book", "家", "--amount", "5", "--account", "现金", "--category",
                        "工资", "--member", "爸爸"})
                  .exitCode,
              0);
    QTemporaryDir other;
    const test::CliRun backup = home.run({"backup", other.path()});
    ASSERT_EQ(backup.exitCode, 0);
    const QString file = backup.out.trimmed();
    ASSERT_EQ(home.run({"entry", "add", "expense", "--book", "家", "--amount", "1", "--account", "现金", "--category",
                        "餐饮", "--member", "爸爸"})
                  .exitCode,
              0);
    int done = 0, busy = 0;
    for (const char *wait : {"60000", "100"}) {
        for (int round = 0; round < 6; ++round) {
            // QProcess objects cannot be copied, so the vector holds owning pointers.
            std::vector<std::unique_ptr<QProcess>> restores;
            // The three are started before one is waited for; waiting inside this loop would run
            // them one after another.
            for (int i = 0; i < 3; ++i) {
                auto p = std::make_unique<QProcess>();
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("ORVALO_BUSY_WAIT_MS", wait);
                p->setProcessEnvironment(env);
                p->start(QStringLiteral(ORVALO_CLI), {"--home", home.dir.path(), "restore", file});
                restores.push_back(std::move(p));
            }
            for (const auto &p : restores) {
                ASSERT_TRUE(p->waitForFinished(60000));
                const QString out = QString::fromUtf8(p->readAllStandardOutput());
                const QString err = QString::fromUtf8(p->readAllStandardError());
                if (p->exitCode() == 0) {
                    ++done;
                    EXPECT_TRUE(out.startsWith(QDir(home.dir.filePath("Backup")).absolutePath())) << out.toStdString();
                } else {
                    ++busy;
                    EXPECT_EQ(p->exitCode(), 1);
                    EXPECT_EQ(err, QStringLiteral("orvalo-cli: 账簿正被另一个程序使用，请稍后再试。\n"));
                }
            }
        }
    }
    // If each restore were told the book is busy, the loop would pass without one restore having
    // been tested.
    EXPECT_GT(done, 0);
    EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
    EXPECT_EQ(test::lines(home.run({"entry", "list", "expense", "--book", "家"}).out), QStringList());
    EXPECT_EQ(test::lines(home.run({"entry", "list", "income", "--book", "家"}).out).size(), 1);
    // No temporary or side file of a restore may stay next to the database.
    EXPECT_EQ(QDir(home.dir.filePath("Data")).entryList(QDir::Files), QStringList{"db.hbq"});
}
