/*
 * Holds orvalo-cli to its documentation: the usage block is cut out of the README and compared,
 * character for character, with what the program prints. Help goes to standard output with exit
 * code 0, while bad usage leaves that empty, exits with 2 and prints a message and the same usage
 * on standard error. A change to the usage text therefore has to be made in the program and the
 * README together.
 */
#include "tests/support/CliRun.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvalo::test;

namespace {

// The usage block of the README's orvalo-cli section, with its line ends.
QString readmeUsage()
{
    // The source directory is compiled in as a macro, so the README is found whatever directory
    // the test runs from.
    QFile f(QStringLiteral(ORVALO_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("\n## orvalo-cli\n"));
    const qsizetype open = text.indexOf(QStringLiteral("\n```\n"), section);
    const qsizetype close = text.indexOf(QStringLiteral("\n```\n"), open + 5);
    if (section < 0 || open < 0 || close < 0)
        return {};
    // The fence with its line ends is 5 characters long, so the block starts at open + 5. With
    // open at 100 and close at 205 the length is 101: 100 characters and the final line end.
    return text.mid(open + 5, close - open - 4);
}

} // namespace

TEST(CliHelp, HelpPrintsTheReadmesUsageOnStandardOutputAndBadUsagePrintsItOnStandardError)
{
    const QString usage = readmeUsage();
    // A README that cannot be read or cut gives an empty text, which stops the test here.
    ASSERT_TRUE(usage.startsWith(QStringLiteral("usage: orvalo-cli"))) << usage.left(200).toStdString();
    for (const QStringList &args : {QStringList{"help"}, QStringList{"--help"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, usage) << "the README's usage differs from what orvalo-cli help prints";
        EXPECT_EQ(r.err, QString());
    }
    const struct
    {
        QStringList args;
        const char *message;
    } bad[] = {
        {{}, "no command given"},
        {{"nosuch"}, "unknown command: nosuch"},
        {{"entry", "move"}, "unknown or missing action after entry"},
        {{"credit", "repay", "1"}, "unknown or missing action after credit"},
        {{"entry", "add", "income", "--colour", "red"}, "Unknown option 'colour'."},
        {{"report", "monthly", "--book", "家", "--side", "income"}, "this report takes no --side"},
        {{"help", "entry", "move"}, "unknown or missing action after entry"},
    };
    for (const auto &c : bad) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err, QStringLiteral("orvalo-cli: ") + QString::fromUtf8(c.message) + QLatin1Char('\n') + usage)
            << c.args.join(' ').toStdString();
    }
}

TEST(CliHelp, OneCommandsHelpNamesEachOfItsArgumentsAndOptionsWithWhatItMeans)
{
    const CliRun r = cli({"help", "entry", "add"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList text = lines(r.out);
    EXPECT_TRUE(text.first().startsWith(QStringLiteral("usage: orvalo-cli [--home DIR] entry add KIND --book B")));
    for (const char *item : {"KIND ", "--book B ", "--date D ", "--amount X ", "--account A ", "--to-account T ",
                             "--category C ", "--member M ", "--remark R "}) {
        // The indent and the blank after the item are part of the match, so a longer option name
        // cannot stand in for a shorter one.
        const auto line = std::find_if(text.begin(), text.end(), [&](const QString &l) {
            return l.startsWith(QStringLiteral("  ") + QString::fromUtf8(item));
        });
        ASSERT_NE(line, text.end()) << item;
        // For "KIND " the line must exceed 8 characters once blanks are collapsed, so the bare
        // name, 4 characters, fails.
        EXPECT_GT(line->simplified().size(), qsizetype(qstrlen(item)) + 3) << item << ": no help";
    }
    // The options another kind shares are shown once for the three kinds.
    EXPECT_TRUE(cli({"help"}).out.contains(QStringLiteral("\n  debt|credit|invest add --book B")));
}
