/*
 * Checks that unpacking a package respects links already present in the program folder. One test
 * sets up two separate temporary folders, the program's and one outside it, joined by links, then
 * unpacks small zips built in memory. Refusals are judged by the message and by what is on disk
 * afterwards in both folders, and a last package goes through a link that stays inside.
 */
#include "tests/support/UpdateFixtures.h"
#include "update/logic/PackageArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Hidden and System are included so that a stray file of an unusual kind would show up too, not
// only ordinary ones.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// Links already standing in the program folder are never written through to outside it: a package
// whose entry would land there is refused whole, before anything is written; links that stay inside
// are fine.
TEST(PackageUnpack, AnEntryThatALinkInTheProgramFolderWouldCarryOutsideRefusesThePackage)
{
    QTemporaryDir program, outside;
    ASSERT_TRUE(QDir(outside.path()).mkdir("music"));
    ASSERT_TRUE(QFile::link(outside.filePath("music"), program.filePath("Music")));
    {
        // The block closes the file, so its content is on disk before the unpacking starts.
        QFile account(outside.filePath("Account"));
        ASSERT_TRUE(account.open(QIODevice::WriteOnly));
        account.write("theirs");
    }
    ASSERT_TRUE(QFile::link(outside.filePath("Account"), program.filePath("Account")));
    ASSERT_TRUE(QDir(program.path()).mkdir("Sounds"));
    ASSERT_TRUE(QFile::link(program.filePath("Sounds"), program.filePath("Inside")));
    // The target is never created. QFile::exists reports false for such a link, so a check that
    // relied on it would take the name for free.
    ASSERT_TRUE(QFile::link(outside.filePath("gone"), program.filePath("Dangling")));
    // Agreeing to each replacement makes sure that a refusal comes from the link and not from a
    // declined question.
    const auto yes = [](const QString &) { return update::ReplaceAnswer::Yes; };
    struct Case
    {
        const char *entry;
        const char *problem;
    };
    const Case cases[] = {
        {"Music/1.mp3", "的文件 Music/1.mp3 会经链接写到程序文件夹之外"},
        {"Music/deeper/2.mp3", "的文件 Music/deeper/2.mp3 会经链接写到程序文件夹之外"},
        {"Account", "的文件 Account 会经链接写到程序文件夹之外"},
        {"Dangling/3.mp3", "的文件 Dangling/3.mp3 会经链接写到程序文件夹之外"},
    };
    QTemporaryDir zips;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const QString zip = zips.filePath("p.zip");
        QFile::remove(zip);
        QFile file(zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The harmless entry stands first on purpose: code that checked each entry just before
        // writing it would already have left Update.txt behind, which the check below would find.
        file.write(test::makeZip({{"Update.txt", "first"}, {c.entry, "sound"}}));
        file.close();
        const update::UnpackResult r = update::unpackPackage(zip, program.path(), QString(), yes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.problem.toStdString(), c.problem);
        EXPECT_FALSE(QFile::exists(program.filePath("Update.txt")));
        EXPECT_EQ(filesIn(outside.filePath("music")), QStringList());
        // Folders are looked at as well as files, because Music/deeper/2.mp3 could leave an empty
        // folder "deeper" outside even if its file were refused.
        EXPECT_EQ(QDir(outside.filePath("music")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QFile account(outside.filePath("Account"));
        ASSERT_TRUE(account.open(QIODevice::ReadOnly));
        EXPECT_EQ(account.readAll(), "theirs");
    }
    const QString zip = zips.filePath("inside.zip");
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::makeZip({{"Inside/4.mp3", "sound"}}));
    file.close();
    const update::UnpackResult r = update::unpackPackage(zip, program.path(), QString(), yes);
    EXPECT_TRUE(r.ok) << r.problem.toStdString();
    // Looked up under the real folder's name, which shows that the entry went through the link
    // Inside and did not replace it with a new folder.
    EXPECT_TRUE(QFile::exists(program.filePath("Sounds/4.mp3")));
}
