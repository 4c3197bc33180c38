/*
 * Runs the real orvalo-cli in separate processes, with temporary program folders as devices and a
 * plain shared folder between them. Devices exchange changes only when a test runs a sync command,
 * so the order of the calls is the scenario: init or join, enter something, sync the sender, then
 * sync the receiver. The helpers reduce the output to text that can be compared, namely the counts
 * of one sync and the postings of a home. Each step builds on the state earlier ones left in the
 * homes and the shared folder, so an added entry or sync changes later counts.
 */
#include "tests/support/CliRun.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo::test;

namespace {

const QString Remark = QStringLiteral("只在本机看得见的备注");

// orvalo-cli with the sync password in the environment and, unless told otherwise, the weak cost
// the tests may use.
CliRun syncCli(const QString &home, const QStringList &args, bool weak = true)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVALO_SYNC_PASSWORD"), QStringLiteral("household password"));
    // Removed and not just left unset, since the environment is inherited and might already hold
    // the variable.
    if (weak)
        env.insert(QStringLiteral("ORVALO_SYNC_WEAK_KDF"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("ORVALO_SYNC_WEAK_KDF"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVALO_CLI), QStringList{"--home", home} + args);
    const bool finished = process.waitForFinished(60000);
    CliRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        run.exitCode = -1;
    return run;
}

// sync now's four counts, as "sent received applied refused".
QString counts(const CliRun &run)
{
    QStringList values;
    for (const QString &line : lines(run.out))
        values << line.section(QLatin1Char('\t'), 1);
    return values.join(QLatin1Char(' '));
}

// The book's postings without their local IDs, which may differ between devices.
QString postings(const QString &home)
{
    QStringList rows;
    for (const char *kind : {"income", "expense"})
        for (const QString &line : lines(syncCli(home, {"entry", "list", kind, "--book", "家"}).out))
            rows << kind + QLatin1Char('\t') + line.section(QLatin1Char('\t'), 1);
    return rows.join(QLatin1Char('\n'));
}

} // namespace

// Follows one book through joining, waiting, admission, exchange in both directions, and a copied
// database that has to become a device of its own.
TEST(SyncCli, TwoProgramFoldersShareABookThroughAPlainFolder)
{
    QTemporaryDir shared, a, b;
    for (const QTemporaryDir *home : {&a, &b})
        ASSERT_EQ(syncCli(home->path(), {"init"}).exitCode, 0);
    ASSERT_EQ(syncCli(a.path(), {"book", "create", "家", "--no-defaults"}).exitCode, 0);
    // Entered before sync is set up, so it reaches the second device with the genesis op and is
    // not counted as a change of its own.
    ASSERT_EQ(syncCli(a.path(), {"entry", "add", "income", "--book", "家", "--amount", "8765.43", "--account", "现金",
                                 "--category", "工资", "--member", "爸爸", "--remark", Remark}).exitCode, 0);

    const CliRun init = syncCli(a.path(), {"sync", "init", "--book", "家", "--folder", shared.path()});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{24}\n$")).match(init.out).hasMatch()) << init.out.toStdString();

    // Without the tests' setting, the weakly protected household key is refused.
    const CliRun refused = syncCli(b.path(), {"sync", "join", "--folder", shared.path()}, false);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("too weakly")) << refused.err.toStdString();

    // The same home joins after the refusal, so the refused attempt must not leave it half joined.
    // The last line of the output is the code that the first device needs for admission.
    const CliRun join = syncCli(b.path(), {"sync", "join", "--folder", shared.path()});
    ASSERT_EQ(join.exitCode, 0) << join.err.toStdString();
    const QString code = lines(join.out).last();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Z]{4}(-[0-9A-Z]{4}){5}$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(postings(b.path()), postings(a.path())) << "the book came from the folder";

    ASSERT_EQ(syncCli(b.path(), {"entry", "add", "expense", "--book", "家", "--amount", "3", "--account", "现金",
                                 "--category", "菜", "--member", "妈妈", "--remark", "第二台"}).exitCode, 0);
    // A waiting device can already publish. Its change lies in the shared folder, but the first
    // device counts nothing received until it has admitted the second.
    EXPECT_EQ(counts(syncCli(b.path(), {"sync", "now"})), "1 0 0 0");
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "0 0 0 0") << "not admitted yet";
    // The second device holds the first's genesis op; the first holds nothing of the second's yet.
    EXPECT_TRUE(syncCli(a.path(), {"sync", "devices"}).out.contains("\twaiting\t1\t1\n"));

    // A code of the right shape that belongs to no waiting device must not admit one.
    EXPECT_EQ(syncCli(a.path(), {"sync", "admit", "AAAA-AAAA-AAAA-AAAA-AAAA-AAAA"}).exitCode, 1);
    const CliRun admit = syncCli(a.path(), {"sync", "admit", code});
    ASSERT_EQ(admit.exitCode, 0) << admit.err.toStdString();
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "0 1 1 0");
    ASSERT_EQ(syncCli(a.path(), {"entry", "add", "income", "--book", "家", "--amount", "7", "--account", "现金",
                                 "--category", "工资", "--member", "爸爸"}).exitCode, 0);
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "1 0 0 0");
    EXPECT_EQ(counts(syncCli(b.path(), {"sync", "now"})), "0 1 1 0");
    EXPECT_EQ(counts(syncCli(b.path(), {"sync", "now"})), "0 0 0 0") << "delivering again changes nothing";

    EXPECT_EQ(postings(b.path()), postings(a.path()));
    // The incomes of 8765.43 and 7 and the expense of 3.
    EXPECT_EQ(lines(postings(a.path())).size(), 3);
    const QStringList devices = lines(syncCli(b.path(), {"sync", "devices"}).out);
    ASSERT_EQ(devices.size(), 2);
    // The first's two ops are the genesis and the income of 7.
    EXPECT_TRUE(devices[0].endsWith("\tadmitted\t2\t1")) << "the first published 2 ops and holds the second's 1";
    EXPECT_TRUE(devices[1].endsWith("\tadmitted (this device)\t1\t1"));
    for (const QTemporaryDir *home : {&a, &b}) {
        const CliRun check = syncCli(home->path(), {"check", "--book", "家", "--replay"});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains("replay\tok")) << check.out.toStdString();
    }
    EXPECT_TRUE(syncCli(b.path(), {"sync", "status"}).out.contains("admitted\tyes\n"));

    // Looks through every file in the shared folder, hidden ones included, for a remark from each
    // device and the digits of 8765.43. Searching without the decimal point also finds the amount
    // in ten-thousandths, 87654300.
    for (QDirIterator it(shared.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString &clear : {Remark, QStringLiteral("第二台"), QStringLiteral("876543")})
            EXPECT_FALSE(bytes.contains(clear.toUtf8())) << file.fileName().toStdString();
    }

    // A copy of the first program folder does not write as the first device.
    QTemporaryDir copy;
    // QFile::copy does not create folders, so Data has to exist first. Only the database is
    // copied, nothing else from the program folder.
    QDir().mkpath(copy.filePath("Data"));
    ASSERT_TRUE(QFile::copy(QDir(a.path()).filePath("Data/db.hbq"), copy.filePath("Data/db.hbq")));
    const CliRun copied = syncCli(copy.path(), {"sync", "now"});
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_TRUE(copied.err.contains("copy of another device")) << copied.err.toStdString();
    // It takes part as a device of its own once it joined and was admitted.
    const CliRun rejoin = syncCli(copy.path(), {"sync", "join", "--folder", shared.path()});
    ASSERT_EQ(rejoin.exitCode, 0) << rejoin.err.toStdString();
    // The first line identifies the device; a copy that kept the old one would still pass as the
    // first device.
    EXPECT_NE(lines(rejoin.out).first(), lines(init.out).first());
    ASSERT_EQ(syncCli(a.path(), {"sync", "admit", lines(rejoin.out).last()}).exitCode, 0);
    // The ID is local to the copied database. One of the three postings goes, and the deletion
    // must reach both other devices, leaving two everywhere.
    ASSERT_EQ(syncCli(copy.path(), {"entry", "delete", "income", "1", "--book", "家"}).exitCode, 0);
    EXPECT_EQ(counts(syncCli(copy.path(), {"sync", "now"})), "1 0 0 0");
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "0 1 1 0");
    // The second device receives only the deletion; the first's admission of the copy does not
    // show in its counts.
    EXPECT_EQ(counts(syncCli(b.path(), {"sync", "now"})), "0 1 1 0");
    EXPECT_EQ(lines(postings(b.path())).size(), 2);
    EXPECT_EQ(postings(b.path()), postings(copy.path()));
}

// Unlike the copy above, a database restored in its own home is not refused, and it fetches its
// own published change back from the shared folder.
TEST(SyncCli, ADatabasePutBackFromABackupGetsBackWhatItHadPublished)
{
    QTemporaryDir shared, a, backups;
    ASSERT_EQ(syncCli(a.path(), {"init"}).exitCode, 0);
    ASSERT_EQ(syncCli(a.path(), {"book", "create", "家", "--no-defaults"}).exitCode, 0);
    ASSERT_EQ(syncCli(a.path(), {"sync", "init", "--book", "家", "--folder", shared.path()}).exitCode, 0);
    // Taken after sync init but before the income of 9, so the restored database takes part in
    // sync yet lacks that entry.
    const CliRun backup = syncCli(a.path(), {"backup", backups.path()});
    ASSERT_EQ(backup.exitCode, 0);
    ASSERT_EQ(syncCli(a.path(), {"entry", "add", "income", "--book", "家", "--amount", "9", "--account", "现金",
                                 "--category", "工资", "--member", "爸爸"}).exitCode, 0);
    const QString before = postings(a.path());
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "1 0 0 0");
    const CliRun restore = syncCli(a.path(), {"restore", lines(backup.out).first()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    // Shows that the restore really removed the entry; otherwise the equality at the end would
    // prove nothing.
    EXPECT_NE(postings(a.path()), before);
    // The entry counts as received and applied, not as sent, although this device wrote it.
    EXPECT_EQ(counts(syncCli(a.path(), {"sync", "now"})), "0 1 1 0");
    EXPECT_EQ(postings(a.path()), before);
}
