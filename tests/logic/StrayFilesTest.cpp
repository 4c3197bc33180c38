#include "tests/support/CliRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

QString touched(const QString &path, const QDateTime &when)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 cut short");
    file.flush();
    EXPECT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    return QFileInfo(path).fileName();
}

} // namespace

// What a killed print left in a folder goes at the next print there: only our own staging names,
// and only those nothing wrote to for an hour (a print still at work keeps its file).
TEST(ListCli, AKilledPrintsStagingFileIsRemovedByTheNextPrintThere)
{
    test::CliHome home;
    const QDir dir(home.dir.path());
    const auto ours = [&] { return dir.filePath("." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".pdf.part"); };
    const QDateTime now = QDateTime::currentDateTime();
    touched(ours(), now.addSecs(-2 * 3600));
    const QString atWork = touched(ours(), now.addSecs(-60));
    const QString notOurs = touched(dir.filePath(".report.pdf.part"), now.addDays(-3));
    const QString workbook = touched(dir.filePath("." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".xlsx.part"),
                                     now.addDays(-3)); // an export's: the next export removes it
    const test::CliRun r = home.run({"print", "income", "--book", "家", "--out", dir.filePath("income.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList left = dir.entryList({"*.part"}, QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{atWork, notOurs, workbook};
    expected.sort();
    EXPECT_EQ(left, expected);
    ASSERT_EQ(home.run({"export", "income", "--book", "家", "--out", dir.filePath("income.xlsx")}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(workbook)));
}

// A name longer than the system takes is said as such, not as a file already there.
TEST(ListCli, AnOutNameTooLongIsSaidToBeTooLong)
{
    test::CliHome home;
    const QString out = home.dir.filePath(QString(300, QLatin1Char('n')) + ".pdf");
    for (const char *command : {"print", "export"}) {
        const test::CliRun r = home.run({command, "income", "--book", "家", "--out", out});
        EXPECT_EQ(r.exitCode, 1) << command;
        // (Qt may warn before it about the desktop it runs without.)
        EXPECT_TRUE(r.err.endsWith("orvalo-cli: the file name is too long: " + out + "\n")) << command << r.err.toStdString();
    }
}
