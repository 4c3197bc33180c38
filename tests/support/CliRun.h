#pragma once

// The command-line tool run as a separate process, as scripts run it. Only for the logic tests,
// which know where the tool was built (ORVALO_CLI).

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalo::test {

struct CliRun
{
    int exitCode;
    QString out;
    QString err;
};

inline CliRun cliWithPassword(const QStringList &args, const QString &password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVALO_PASSWORD"), password);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVALO_CLI), args);
    const bool finished = process.waitForFinished(60000);
    CliRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
    // A tool that never started, hung or crashed reads as exit code 0 and no output: say so.
    if (!finished || process.exitStatus() != QProcess::NormalExit) {
        run.exitCode = -1;
        run.err += QStringLiteral("[the tool did not run to its end: %1]").arg(process.errorString());
    }
    return run;
}

inline CliRun cli(const QStringList &args)
{
    return cliWithPassword(args, QString());
}

inline QStringList lines(const QString &text)
{
    QStringList result = text.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// A program folder with a database and the empty book 家 (no password).
struct CliHome
{
    CliHome()
    {
        EXPECT_EQ(cli({"--home", dir.path(), "init"}).exitCode, 0);
        EXPECT_EQ(cli({"--home", dir.path(), "book", "create", "家", "--no-defaults"}).exitCode, 0);
    }
    CliRun run(const QStringList &args) const { return cli(QStringList{"--home", dir.path()} + args); }
    QString database() const { return dir.filePath("Data/db.hbq"); }
    QTemporaryDir dir;
};

} // namespace orvalo::test
