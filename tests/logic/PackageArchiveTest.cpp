/*
 * Runs unpackPackage against real temporary folders. A case builds a zip in memory, stores it
 * beside an install folder, unpacks it, and then compares the result, the questions asked and the
 * files on disk. The first two tests follow accepted packages and the answers given about existing
 * files. The other three are mainly about refusals, where the install folder must come out exactly
 * as it went in, even though good entries stand before the bad one.
 */
#include "tests/support/OwnerOnly.h"
#include "tests/support/UpdateFixtures.h"
#include "update/logic/PackageArchive.h"
#include "update/logic/UnixMode.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::update;
using test::ZipEntry;

namespace {

// Parent folders are made first because QFile creates no directories. ASSERT_TRUE returns from
// this helper only, so a failed open marks the test as failed while the caller runs on.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened yields a marker text, so it can't be mistaken for an existing but
// empty file.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file under the folder, relative, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and System widen the listing to dot files and special files, so leftovers of those
    // kinds show up too. Folders are not listed: an empty one left behind would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Directory order is unspecified, so the list is sorted to be comparable. The sort is
    // case-sensitive, which puts "Account" before "a.txt".
    files.sort();
    return files;
}

// Install folder and package share one temporary folder, deleted with the Sandbox. install() only
// names a path; the folder exists once write() or the unpacking creates it. A second package()
// call overwrites the first zip.
struct Sandbox
{
    QTemporaryDir dir;
    QString install() const { return dir.filePath("install"); }
    QString package(const QByteArray &bytes) const
    {
        const QString path = dir.filePath("package.zip");
        write(path, bytes);
        return path;
    }
};

// For cases where no question is due: being asked is itself the failure. ADD_FAILURE doesn't
// return, so an answer must still be given.
const auto neverAsked = [](const QString &path) -> ReplaceAnswer {
    ADD_FAILURE() << "asked about " << path.toStdString();
    return ReplaceAnswer::No;
};

} // namespace

TEST(PackageArchive, UnpacksFoldersAndModesReplacesAccountSilentlyAndAsksForOtherFiles)
{
    Sandbox box;
    write(box.install() + "/Account", "old account");
    for (const char *existing : {"a.txt", "b.txt", "c.txt", "d.txt"})
        write(box.install() + "/" + existing, "old");
    // The mode holds file type and permission bits together. "lib/" is a folder entry, while
    // "lib/deep" has no entry of its own and must be created for the tool. Entries from a.txt on
    // name no mode.
    const QString zip = box.package(test::makeZip({
        {"Account", "new account", update::UnixMode::File | 04755}, // set-user-ID does not travel
        {"lib/", {}, update::UnixMode::Folder | 0755},
        {"lib/deep/tool", "#!/bin/sh\n", update::UnixMode::File | 0750},
        {"a.txt", "new"}, {"b.txt", "new"}, {"c.txt", "new"}, {"d.txt", "new"}, {"e.txt", "new"},
    }));

    QStringList asked;
    // Three answers serve four existing files: a.txt is replaced, b.txt kept, and the answer for
    // c.txt also settles d.txt. e.txt is new and needs none.
    std::deque<ReplaceAnswer> answers{ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::YesToAll};
    const UnpackResult result = unpackPackage(zip, box.install(), "Account", [&](const QString &path) {
        asked << path;
        const ReplaceAnswer a = answers.front();
        answers.pop_front();
        return a;
    });

    ASSERT_TRUE(result.ok) << result.problem.toStdString();
    EXPECT_EQ(asked, QStringList({"a.txt", "b.txt", "c.txt"})); // "yes to all" holds for d.txt
    EXPECT_EQ(read(box.install() + "/Account"), "new account");
    EXPECT_EQ(read(box.install() + "/a.txt"), "new");
    EXPECT_EQ(read(box.install() + "/b.txt"), "old");
    EXPECT_EQ(read(box.install() + "/c.txt"), "new");
    EXPECT_EQ(read(box.install() + "/d.txt"), "new");
    EXPECT_EQ(read(box.install() + "/e.txt"), "new");
    EXPECT_EQ(read(box.install() + "/lib/deep/tool"), "#!/bin/sh\n");
    // The modes travel where files have them.
    if (test::unixMode(box.install() + "/Account")) {
        EXPECT_EQ(test::unixMode(box.install() + "/Account"), 0755u);
        EXPECT_EQ(test::unixMode(box.install() + "/lib/deep/tool"), 0750u);
        // 0111 selects the three execute bits: a file whose entry names no mode must not become
        // executable.
        EXPECT_EQ(*test::unixMode(box.install() + "/e.txt") & 0111, 0u);
    }
    EXPECT_EQ(filesUnder(box.install()), QStringList({"Account", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt",
                                                      "lib/deep/tool"})); // no staging files left
    // The list follows package order, not sorted order. It leaves out b.txt, which was kept, and
    // the folder entry "lib/".
    EXPECT_EQ(result.written, QStringList({"Account", "lib/deep/tool", "a.txt", "c.txt", "d.txt", "e.txt"}));
}

TEST(PackageArchive, NoToAllKeepsEveryExistingFileAndAccountIsAskedAboutInOtherPackages)
{
    Sandbox box;
    write(box.install() + "/Account", "old account");
    write(box.install() + "/x.txt", "old");
    const QString zip = box.package(test::makeZip({{"Account", "new"}, {"x.txt", "new"}, {"y.txt", "new"}}));
    int asked = 0;
    // The empty third argument names no file to replace silently, so Account is asked about like
    // any other. That single answer covers x.txt as well; y.txt doesn't exist yet and is written
    // regardless.
    const UnpackResult result = unpackPackage(zip, box.install(), QString(), [&](const QString &) {
        ++asked;
        return ReplaceAnswer::NoToAll;
    });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(box.install() + "/Account"), "old account");
    EXPECT_EQ(read(box.install() + "/x.txt"), "old");
    EXPECT_EQ(read(box.install() + "/y.txt"), "new");
}

TEST(PackageArchive, AnUnsafeEntryRefusesTheWholePackageBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *what;
        ZipEntry evil;
    };
    // Each entry must be refused by its name or its file type. "sub/../../evil" goes one folder
    // down and two up, so it would land beside the install folder.
    const Case cases[] = {
        {"parent folder", {"../evil", "x"}},
        {"parent folder deeper", {"sub/../../evil", "x"}},
        {"parent folder with backslashes", {"sub\\..\\..\\evil", "x"}},
        {"absolute path", {"/tmp/evil", "x"}},
        {"drive letter", {"C:/evil", "x"}},
        {"dot component", {"./evil", "x"}},
        {"a staging name", {"Account.orvalo-new", "x"}},
        {"symbolic link", {"evil", "/etc/passwd", update::UnixMode::Link | 0777}},
        {"character device", {"evil", "", update::UnixMode::CharDevice | 0644}},
        {"block device", {"evil", "", update::UnixMode::BlockDevice | 0644}},
        {"named pipe", {"evil", "", update::UnixMode::Fifo | 0644}},
        {"socket", {"evil", "", update::UnixMode::Socket | 0644}},
    };
    for (const Case &c : cases) {
        Sandbox box;
        write(box.install() + "/Account", "old account");
        // The bad entry comes last on purpose: unpacking that checked entries one at a time would
        // already have replaced Account and written good.txt.
        const QString zip = box.package(test::makeZip({{"Account", "new account"}, {"good.txt", "good"}, c.evil}));
        const UnpackResult result = unpackPackage(zip, box.install(), "Account", neverAsked);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.problem.isEmpty()) << c.what;
        EXPECT_EQ(read(box.install() + "/Account"), "old account") << c.what;
        // Lists the whole sandbox rather than the install folder, so a file that escaped to the
        // parent would show.
        EXPECT_EQ(filesUnder(box.dir.path()), QStringList({"install/Account", "package.zip"})) << c.what;
        EXPECT_FALSE(QFile::exists("/tmp/evil")) << c.what;
    }
}

TEST(PackageArchive, NoPackageWritesTheBooksTheirCopiesOrAnythingNamedLikeThem)
{
    // Covers letter case, a trailing dot or space, a colon suffix, backslashes, dot components,
    // and ".hbq" anywhere in a path, even as a folder name.
    const char *const refused[] = {
        "Data/db.hbq-journal", "Data/db.hbq", "Data/notes.txt", "Data/", "data/db.hbq", "DATA/x.txt",
        "Backup/20240501db.hbq", "backup/x.txt", "BackUp/", "Data./x.txt", "Data /x.txt", "Data:stream/x.txt",
        "Data\\db.hbq", "./Data/db.hbq", "lib/../Data/db.hbq", "lib/./../Backup/x", "old.hbq", "x.HBQ",
        "lib/copy.hbq.bak", "lib/db.Hbq-wal", "lib/.hbq/x.txt",
    };
    for (const char *name : refused) {
        Sandbox box;
        write(box.install() + "/Data/db.hbq", "the books");
        const QString zip = box.package(test::makeZip({{"Account", "new account"}, {name, "evil"}}));
        const UnpackResult result = unpackPackage(zip, box.install(), "Account", neverAsked);
        EXPECT_FALSE(result.ok) << name;
        // Account stands first in the package and didn't exist before, so its absence shows that
        // nothing was written ahead of the refusal.
        EXPECT_EQ(filesUnder(box.install()), QStringList({"Data/db.hbq"})) << name;
        EXPECT_EQ(read(box.install() + "/Data/db.hbq"), "the books") << name;
    }
    // Only the names themselves are barred, not names that merely begin alike.
    Sandbox box;
    const QString zip = box.package(test::makeZip({{"Database/readme.txt", "r"}, {"Backups.txt", "b"}, {"hbq.txt", "h"}}));
    const UnpackResult result = unpackPackage(zip, box.install(), QString(), neverAsked);
    ASSERT_TRUE(result.ok) << result.problem.toStdString();
    EXPECT_EQ(filesUnder(box.install()), QStringList({"Backups.txt", "Database/readme.txt", "hbq.txt"}));
}

TEST(PackageArchive, OversizedOrDamagedPackagesLeaveEveryFileAsItWas)
{
    // With a.txt at 3000 bytes the contents total 7096. Each limit below is exceeded alone: 4096
    // is over 4000 for one file, 7096 over 6000 together, and two entries over one.
    const QByteArray big(4096, 'b');
    const QByteArray good = test::makeZip({{"a.txt", QByteArray(3000, 'a')}, {"b.txt", big}});
    QByteArray damaged = good;
    // The second file's stored bytes: its checksum no longer matches once one is changed.
    const qsizetype data = damaged.indexOf("b.txt") + 5;
    // XOR with a non-zero value always changes the byte: 'b' (0x62) becomes 0x37. The length stays
    // the same, so only the content is wrong.
    damaged[data + 10] = char(damaged[data + 10] ^ 0x55);

    struct Case
    {
        const char *what;
        QByteArray zip;
        UnpackLimits limits;
    };
    const Case cases[] = {
        {"a file too big", good, {.maxEntries = 100, .maxFileBytes = 4000, .maxTotalBytes = 1 << 20}},
        {"too much together", good, {.maxEntries = 100, .maxFileBytes = 1 << 20, .maxTotalBytes = 6000}},
        {"too many files", good, {.maxEntries = 1, .maxFileBytes = 1 << 20, .maxTotalBytes = 1 << 20}},
        {"damaged data", damaged, {}},
        {"not a zip", "PK\x03\x04 but nothing more", {}},
    };
    for (const Case &c : cases) {
        Sandbox box;
        write(box.install() + "/a.txt", "old a");
        const QString zip = box.package(c.zip);
        // Yes to all is answered so that an unchanged a.txt can only come from the refusal, not
        // from a declined replacement.
        const UnpackResult result = unpackPackage(
            zip, box.install(), QString(), [](const QString &) { return ReplaceAnswer::YesToAll; }, c.limits);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(read(box.install() + "/a.txt"), "old a") << c.what;
        EXPECT_EQ(filesUnder(box.install()), QStringList({"a.txt"})) << c.what;
    }
}
