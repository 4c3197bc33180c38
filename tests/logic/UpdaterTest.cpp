/*
 * Runs the updater against a local HTTP server and a temporary program folder, from fetching the
 * list of packages to installing them, recording their dates and starting the follow-up program. A
 * test publishes packages and a list, calls check(), and then update(), which works on the rows
 * that the check left. Both return before their work is done and report by signal, so the event
 * loop has to turn until then. The tests judge the result by the rows and by what is on disk: the
 * installed files, the downloads in Update.d and the dates in update.ini.
 */
#include "core/BackupRestore.h"
#include "tests/support/Executables.h"
#include "tests/support/OwnerOnly.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UpdateFixtures.h"
#include "update/logic/InstalledRecord.h"
#include "update/logic/Updater.h"
#include "update/logic/UnixMode.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::update;
using test::ZipEntry;

namespace {

// Creates missing parent folders and replaces an existing file. A failed ASSERT leaves this helper
// only; the calling test goes on with the failure recorded. The content is flushed when the file
// object goes out of scope.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened gives a marker text, so it cannot be mistaken for an empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists paths relative to the folder, hidden files included, and sorts them because the iterator
// promises no order. A folder that does not exist gives an empty list too.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A follow-up program that leaves a mark when it runs.
const QByteArray FollowUp = "#!/bin/sh\necho started > \"$(dirname \"$0\")/followed-up\"\n";

// Works on its own copy and returns it, so settings can be adjusted inside a constructor's
// initialiser list, before the Updater is built from them. An empty change leaves them as they
// are.
UpdaterSettings changed(UpdaterSettings settings, const std::function<void(UpdaterSettings &)> &change)
{
    if (change)
        change(settings);
    return settings;
}

// A program folder, a server and an updater set up to talk to it. The folder and the server are
// declared before the updater because it is built from both, and they are destroyed after it.
struct Rig
{
    test::TestFolder folder{false};
    test::ReleaseServer server;
    // The constructor's own initialiser takes the place of this one, so a single Updater is built.
    Updater updater{folder.folder(), server.settings()};
    QStringList statuses;

    explicit Rig(int stallMilliseconds = 10'000, const std::function<void(UpdaterSettings &)> &change = {})
        : updater(folder.folder(), changed(server.settings(stallMilliseconds), change))
    {
        // Fixes the day, so that nothing in a test depends on when it runs.
        updater.setToday(QDate(2024, 7, 15));
        QObject::connect(&updater, &Updater::statusChanged, [this](const QString &s) { statuses << s; });
    }
    QString path(const QString &relative) const { return folder.folder().path(relative); }

    // Runs one check to its end and returns the outcome. If no signal comes within ten seconds,
    // the failure is recorded and Failed is returned, so that the caller does not read from an
    // empty spy.
    Updater::CheckOutcome check()
    {
        QSignalSpy spy(&updater, &Updater::checked);
        updater.check();
        // wait() looks for a signal that comes after it is called, so this relies on check()
        // reporting from the event loop and not from within the call.
        EXPECT_TRUE(spy.wait(10000));
        return spy.isEmpty() ? Updater::CheckOutcome::Failed : spy.first().first().value<Updater::CheckOutcome>();
    }
    // Waits for updated, which a cancelled update does not send; a test that cancels has to use
    // spies of its own.
    void update()
    {
        QSignalSpy spy(&updater, &Updater::updated);
        updater.update();
        EXPECT_TRUE(spy.wait(10000));
    }
    QStringList names() const
    {
        QStringList result;
        for (const Updater::Row &row : updater.rows())
            result << row.package.name;
        return result;
    }
    QStringList states() const
    {
        QStringList result;
        for (const Updater::Row &row : updater.rows())
            result << Updater::stateText(row.state);
        return result;
    }
    QString installed(const QString &name) const
    {
        // Opens the record anew for each question, so the answer is what stands in the file now. A
        // package without an entry comes back as 1905-08-10, the value that later tests take for
        // not recorded.
        return InstalledRecord(path("update.ini")).installedDate(name);
    }
};

} // namespace

TEST(Updater, CheckOffersPackagesNewerThanTheInstalledOnesWithTheRequestHeaders)
{
    Rig rig;
    // The record names its sections after the packages with an underscore for the dot, as
    // Account_zip for Account.zip.
    write(rig.path("update.ini"), "[Account_zip]\nDate=2024-05-01\n[InDate_zip]\nDate=2024-09-01\n");
    rig.server.describe(rig.server.section("Account.zip", "2024-05-01") // equal: not offered
                        + rig.server.section("Update.zip", "2024-06-01") // never installed: offered
                        + rig.server.section("InDate.zip", "2024-08-01") // older: not offered
                        + rig.server.section("AccountUp.zip", "2024-05-02")
                        + "[x]\nName=../x\nDate=2030-01-01\nURL=" + rig.server.http.url("/files/x").toUtf8() + "\n");

    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    // The section named ../x has the newest date of all and is still left out, because its name is
    // not that of a known package.
    EXPECT_EQ(rig.names(), QStringList({"Update.zip", "AccountUp.zip"}));
    // This is the text of a row whose package has not been fetched yet; it does not say that there
    // is nothing to update.
    EXPECT_EQ(rig.states(), QStringList({"No update", "No update"}));
    EXPECT_TRUE(rig.updater.rows()[0].ticked);
    EXPECT_EQ(rig.updater.rows()[1].package.url, rig.server.http.url("/files/AccountUp.zip"));
    EXPECT_EQ(rig.statuses, QStringList({"检测升级文件...", "分析升级文件...", "就绪..."}));
    for (const char *folder : {"Update.d", "Backup", "Data", "Music", "InDate"})
        EXPECT_TRUE(QFileInfo(rig.path(folder)).isDir()) << folder;
    const QByteArray request = rig.server.http.lastRequest.value("/qvx/update/update.html");
    EXPECT_TRUE(request.startsWith("GET /qvx/update/update.html HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n")) << request.constData();

    rig.server.describe(rig.server.section("Account.zip", "2024-05-01"));
    // The list now holds only a package that is already installed. The rows of the earlier check
    // must go, or an update could still work on them.
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::NothingNew);
    EXPECT_TRUE(rig.updater.rows().isEmpty());
}

TEST(Updater, ADescriptorThatCannotBeHadEndsTheCheckAsFailedWithoutHanging)
{
    using B = test::LocalHttpServer::Behaviour;
    struct Case
    {
        const char *what;
        std::function<void(test::ReleaseServer &, UpdaterSettings &)> arrange;
    };
    // Each case leaves the updater without a usable list in a different way. The first one serves
    // nothing at all.
    const Case cases[] = {
        {"not found", [](auto &, auto &) {}},
        {"stalls", [](auto &s, auto &) { s.http.misbehave("/qvx/update/update.html", B::Stall); }},
        {"stops halfway", [](auto &s, auto &) {
             s.http.misbehave("/qvx/update/update.html", B::StallHalfway, s.section("Account.zip", "2024-06-01"));
         }},
        {"not HTTP", [](auto &s, auto &) { s.http.misbehave("/qvx/update/update.html", B::Garbage); }},
        {"binary", [](auto &s, auto &) { s.describe(QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00", 9)); }},
        {"too big", [](auto &s, auto &st) {
             s.describe(s.section("Account.zip", "2024-06-01"));
             // The package's name and date alone take 21 characters, so the list is over this cap.
             st.maxDescriptorBytes = 20;
         }},
        {"no server", [](auto &, auto &st) { st.server = QUrl("http://127.0.0.1:1/"); }},
    };
    for (const Case &c : cases) {
        test::TestFolder folder(false);
        test::ReleaseServer server;
        // A silence of 300 ms ends a transfer, well within the five seconds that the test waits.
        UpdaterSettings settings = server.settings(300);
        // Has to run before the updater is built, since some cases change the settings that it is
        // given.
        c.arrange(server, settings);
        Updater updater(folder.folder(), settings);
        QStringList statuses;
        QObject::connect(&updater, &Updater::statusChanged, [&](const QString &s) { statuses << s; });
        QSignalSpy spy(&updater, &Updater::checked);
        updater.check();
        EXPECT_TRUE(updater.busy()) << c.what; // the check runs on, the caller's loop stays free
        // Stops the test here if no signal came, because the next line reads the first one.
        ASSERT_TRUE(spy.wait(5000)) << c.what;
        EXPECT_EQ(spy.first().first().value<Updater::CheckOutcome>(), Updater::CheckOutcome::Failed) << c.what;
        EXPECT_EQ(statuses.last(), "检测升级文件失败!") << c.what;
        EXPECT_FALSE(updater.busy()) << c.what;
    }
}

// A server that sends the updater back to the same address: each of many checks ends as a failure
// (never as "nothing new"), and none crashes on the reply's last words after its end.
TEST(Updater, AServerThatRedirectsToItselfFailsTheCheckEveryTime)
{
    test::TestFolder folder(false);
    test::ReleaseServer server;
    server.http.misbehave("/qvx/update/update.html", test::LocalHttpServer::Behaviour::RedirectToItself);
    Updater updater(folder.folder(), server.settings(2000));
    // The same updater is used throughout, so every run also shows that the failed check before it
    // left nothing behind that blocks a new one.
    for (int run = 0; run < 200; ++run) {
        QSignalSpy spy(&updater, &Updater::checked);
        updater.check();
        ASSERT_TRUE(spy.wait(5000)) << run;
        ASSERT_EQ(spy.first().first().value<Updater::CheckOutcome>(), Updater::CheckOutcome::Failed) << run;
    }
    // Two requests or more for each check: the first one and at least one that follows the
    // redirect, so 400 in all. Without this, a check that failed before following anything would
    // pass too.
    EXPECT_GE(server.http.requested.count("/qvx/update/update.html"), 200 * 2);
}

TEST(Updater, ATransferThatTricklesOrOutlastsItsDeadlineIsCutOff)
{
    const QByteArray package = test::makeZip({{test::exe("Account"), "new account"}});
    // A descriptor that is whole only after its padding, and a package far larger than it says.
    const auto padded = [](const QByteArray &ini) { return ini + "; " + QByteArray(30'000, 'x') + "\n"; };
    // One mebibyte, so that a steady flow of small pieces would still take minutes.
    const QByteArray huge(1 << 20, 'z');
    struct Case
    {
        const char *what;
        bool package; // the check passes and the update's download is what must end
        std::function<void(test::ReleaseServer &)> serve;
        std::function<void(UpdaterSettings &)> limits;
    };
    // A byte every 50 ms never falls silent for the stall time, but stays below the least rate; fifty
    // bytes every 20 ms keep the rate but take far longer than the deadline.
    const auto slow = [](UpdaterSettings &s) {
        // One byte every 50 ms is 20 bytes a second, a tenth of this minimum. In a window of 300
        // ms about 6 bytes come where the minimum asks for 60.
        s.minimumBytesPerSecond = 200;
        s.rateWindowMilliseconds = 300;
    };
    const auto late = [](UpdaterSettings &s) {
        s.minimumBytesPerSecond = 200;
        s.rateWindowMilliseconds = 300;
        // Fifty bytes every 20 ms are 2500 bytes a second, well above the minimum, so the rate
        // does not end these cases. The padded list of 30,000 bytes would take about 12 seconds
        // and the big package about seven minutes, against 600 ms here.
        s.descriptorDeadlineMilliseconds = 600;
        s.packageDeadlineMilliseconds = 600;
    };
    const Case cases[] = {
        {"descriptor trickles", false,
         [&](auto &s) { s.http.trickle("/qvx/update/update.html", padded(s.section("Account.zip", "2024-06-01")), 50); }, slow},
        {"descriptor outlasts its deadline", false,
         [&](auto &s) { s.http.trickle("/qvx/update/update.html", padded(s.section("Account.zip", "2024-06-01")), 20, 50); },
         late},
        {"package trickles", true,
         [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             // Slows the package alone; its signature is still served as published.
             s.http.trickle("/files/Account.zip", package, 50);
         },
         slow},
        {"package outlasts its deadline", true,
         [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", huge);
             s.http.trickle("/files/Account.zip", huge, 20, 50);
         },
         late},
        {"signature trickles", true,
         [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             // Signs with the same key, name, date and bytes as publish() does, so the signature
             // would be good and its pace is all that is wrong.
             s.http.trickle("/files/Account.zip.sig", test::signBytes(s.keys.secretKey, "Account.zip", "2024-06-01", package), 50);
         },
         slow},
    };
    for (const Case &c : cases) {
        // The stall time of ten seconds is far longer than the limits of the cases, so it is the
        // rate or the deadline that ends the transfer.
        Rig rig(10'000, c.limits);
        write(rig.path(test::exe("Account")), "old account");
        // The descriptor cases serve a slow list of their own at this address, so the plain one is
        // set up for the package cases only.
        if (c.package)
            rig.server.describe(rig.server.section("Account.zip", "2024-06-01"));
        c.serve(rig.server);
        // Without a list there are no rows to update, so these cases end with the failed check.
        if (!c.package) {
            EXPECT_EQ(rig.check(), Updater::CheckOutcome::Failed) << c.what;
            EXPECT_EQ(rig.statuses.last(), "检测升级文件失败!") << c.what;
            EXPECT_FALSE(rig.updater.busy()) << c.what;
            continue;
        }
        ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed) << c.what;
        rig.update();
        EXPECT_EQ(rig.states(), QStringList({"Error"})) << c.what;
        EXPECT_FALSE(rig.updater.busy()) << c.what;
        EXPECT_EQ(read(rig.path(test::exe("Account"))), "old account") << c.what;
        // A transfer that was cut off must not leave a partial file behind.
        EXPECT_EQ(filesUnder(rig.path("Update.d")), QStringList()) << c.what;
        EXPECT_EQ(rig.installed("Account.zip"), "1905-08-10") << c.what;
    }
}

TEST(Updater, AListOrPackageLargerThanItsCapIsRefusedOnItsAnnouncedSize)
{
    // The head announces the size; the body would come only after a minute, so waiting for it could
    // not end the test in time.
    for (const bool package : {false, true}) {
        // Neither silence nor a low rate can end the transfer here: the stall time is a minute and
        // the minimum rate is switched off. A failure within the ten seconds that the helpers wait
        // must come from the announced size.
        Rig rig(60'000, [](UpdaterSettings &s) {
            s.maxPackageBytes = 4096;
            s.minimumBytesPerSecond = 0;
        });
        write(rig.path(test::exe("Account")), "old account");
        if (!package) {
            // This is 66,560 bytes, to be refused by the descriptor cap that the settings come
            // with; the package cap set above plays no part.
            rig.server.http.trickle("/qvx/update/update.html", QByteArray(65 << 10, ';'), 60'000);
            EXPECT_EQ(rig.check(), Updater::CheckOutcome::Failed);
            continue;
        }
        rig.server.describe(rig.server.section("Account.zip", "2024-06-01"));
        const QByteArray big(8192, 'a'); // never looked at: refused by the size it announces
        // Twice the cap of 4096 bytes, but properly signed, so the size is the one thing to object
        // to.
        rig.server.publish("Account.zip", "2024-06-01", big);
        rig.server.http.trickle("/files/Account.zip", big, 60'000);
        ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed);
        rig.update();
        EXPECT_EQ(rig.states(), QStringList({"Error"}));
        EXPECT_EQ(filesUnder(rig.path("Update.d")), QStringList());
    }
}

TEST(Updater, AListOfCountlessSectionsIsRefusedAndReadOffTheCallersThread)
{
    // Over a hundred thousand empty sections, each named anew, in under a megabyte: refused by its
    // size, without reading it.
    Rig rig;
    QByteArray sections;
    // Four base 36 digits give over 1.6 million names, so none repeats. Each line has 7 bytes,
    // which makes 977,739 in all and stays below the 1,048,576 asserted next.
    for (int i = 0; i < 139'677; ++i)
        sections += "[" + QByteArray::number(i, 36).rightJustified(4, '0') + "]\n";
    ASSERT_LT(sections.size(), 1 << 20);
    rig.server.describe(sections);
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Failed);

    // Within the size, more sections than a list of four packages could need: refused.
    QByteArray many;
    for (int i = 0; i < 65; ++i)
        many += "[" + QByteArray::number(i) + "]\n";
    // One section with a package and 65 empty ones make 66, over the 64 that the parser reads. The
    // good package in front does not save the list.
    rig.server.describe(rig.server.section("Account.zip", "2024-06-01") + many);
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Failed);

    // The list is read while the caller's loop keeps turning: an event posted as the reading starts
    // is handled before the outcome arrives.
    rig.server.describe(rig.server.section("Account.zip", "2024-06-01"));
    bool turned = false;
    bool turnedBeforeOutcome = false;
    // The queued call can run only when the caller's event loop turns again. If the list were read
    // within this thread without going back to the loop, the outcome would arrive with turned
    // still false.
    QObject::connect(&rig.updater, &Updater::statusChanged, [&](const QString &s) {
        if (s == "分析升级文件...")
            QMetaObject::invokeMethod(&rig.updater, [&] { turned = true; }, Qt::QueuedConnection);
    });
    // Keeps the value as it is when the outcome arrives; looking at turned after the check would
    // also count an event handled later.
    QObject::connect(&rig.updater, &Updater::checked, [&] { turnedBeforeOutcome = turned; });
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    EXPECT_TRUE(turnedBeforeOutcome);
    EXPECT_EQ(rig.names(), QStringList({"Account.zip"}));
}

TEST(Updater, CancelEndsACheckOrAnUpdateWithNothingInstalled)
{
    using B = test::LocalHttpServer::Behaviour;
    Rig rig;
    write(rig.path(test::exe("Account")), "old account");
    rig.server.http.misbehave("/qvx/update/update.html", B::Stall);
    // Uses its own spy instead of the Rig's check(), which would wait for the end, while this test
    // has to step in halfway.
    QSignalSpy checked(&rig.updater, &Updater::checked);
    rig.updater.check();
    // Cancels only once the request has reached the server, so that a running transfer is stopped
    // and not one still to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.http.requested.contains("/qvx/update/update.html"); }, 5000));
    rig.updater.cancel();
    // The signal has been sent by the time cancel() returns, without the event loop turning in
    // between.
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked.first().first().value<Updater::CheckOutcome>(), Updater::CheckOutcome::Cancelled);
    EXPECT_FALSE(rig.updater.busy());
    EXPECT_EQ(rig.statuses.last(), "已取消");

    // The first package arrives whole; the second never ends until it is cancelled.
    rig.server.publish("InDate.zip", "2024-06-01", test::makeZip({{"InDate/days.txt", "days"}}));
    // The very bytes signed are served again later: a zip made again may carry another time.
    const QByteArray account = test::makeZip({{test::exe("Account"), "new account"}});
    rig.server.publish("Account.zip", "2024-06-01", account);
    rig.server.http.misbehave("/files/Account.zip", B::Stall);
    rig.server.describe(rig.server.section("InDate.zip", "2024-06-01") + rig.server.section("Account.zip", "2024-06-01"));
    ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    QSignalSpy cancelled(&rig.updater, &Updater::updateCancelled);
    QSignalSpy updated(&rig.updater, &Updater::updated);
    rig.updater.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.http.requested.contains("/files/Account.zip"); }, 5000));
    // The first row says Finish once its package is downloaded. After the cancel below it is back
    // at No update and its file is not in the folder, so a finished row is not yet an installed
    // package.
    EXPECT_EQ(rig.states(), QStringList({"Finish", "Download..."}));
    rig.updater.cancel();
    // A cancelled update reports by this signal in place of updated.
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(rig.updater.busy());
    QTest::qWait(50); // nothing of the stopped transfer comes after
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(rig.states(), QStringList({"No update", "No update"}));
    EXPECT_EQ(read(rig.path(test::exe("Account"))), "old account");
    EXPECT_FALSE(QFile::exists(rig.path("InDate/days.txt")));
    // The package that had arrived whole is thrown away as well, not just the one cut off.
    EXPECT_EQ(filesUnder(rig.path("Update.d")), QStringList());
    EXPECT_EQ(rig.installed("InDate.zip"), "1905-08-10");

    // Both are there to be fetched again.
    rig.server.http.serve("/files/Account.zip", account);
    // No new check is needed: the rows survive the cancel and can be updated again.
    rig.update();
    EXPECT_EQ(rig.states(), QStringList({"Finish", "Finish"}));
    EXPECT_EQ(read(rig.path(test::exe("Account"))), "new account");
}

TEST(Updater, NothingOlderThanTheInstalledBuildIsOffered)
{
    // No update.ini: the build's own date is the floor, so an older signed Account cannot take the
    // installation back; a record older than the build does not lower it either.
    Rig rig(10'000, [](UpdaterSettings &s) { s.buildDate = "2024-06-01"; });
    // Against the floor of 2024-06-01, the packages of 05-01 and 05-20 are older and the one of
    // 06-01 is equal, so only AccountUp.zip of 06-02 is newer.
    rig.server.describe(rig.server.section("Account.zip", "2024-05-01") + rig.server.section("InDate.zip", "2024-06-01")
                        + rig.server.section("AccountUp.zip", "2024-06-02") + rig.server.section("Update.zip", "2024-05-20"));
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    EXPECT_EQ(rig.names(), QStringList({"AccountUp.zip"}));
    // Update.zip's record of 2020 would let the package of 2024-05-20 through if it counted alone;
    // the later build date wins. AccountUp.zip is now recorded with the very date on offer, so
    // nothing is left.
    write(rig.path("update.ini"), "[Update_zip]\nDate=2020-01-01\n[AccountUp_zip]\nDate=2024-06-02\n");
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::NothingNew);

    // The program's settings carry its build's date.
    const QString built = UpdaterSettings::forFolder(rig.folder.folder()).buildDate;
    EXPECT_TRUE(QDate::fromString(built, "yyyy-MM-dd").isValid()) << built.toStdString();
}

TEST(Updater, CheckKeepsACheckedCopyOfTheDatabaseReplacingThatDaysCopy)
{
    test::TestFolder folder; // with a database
    folder.addBook("我家");
    test::ReleaseServer server;
    Updater updater(folder.folder(), server.settings());
    updater.setToday(QDate(2024, 5, 1));
    // The name is made from the day set above.
    const QString copy = folder.path("Backup/20240501db.hbq");
    // Not a database, so the test can pass only if the check replaces this file.
    write(copy, "yesterday's run, torn");
    // The first run replaces the torn copy and the second a good one. Both must leave exactly one
    // file, so no second copy and no temporary file may stay behind.
    for (int run = 0; run < 2; ++run) {
        QSignalSpy spy(&updater, &Updater::checked);
        updater.check();
        ASSERT_TRUE(spy.wait(5000));
        EXPECT_TRUE(BackupRestore::isUsableBackup(copy)) << BackupRestore::backupProblem(copy).toStdString();
        EXPECT_EQ(filesUnder(folder.path("Backup")), QStringList({"20240501db.hbq"}));
    }
}

TEST(Updater, AGoodUpdateReplacesAccountAsksAboutOtherFilesRecordsDatesAndStartsTheFollowUp)
{
    Rig rig;
    write(rig.path(test::exe("Account")), "old account");
    write(rig.path("Music/1.mp3"), "our chime");
    // Stands for the updater's own program, which must not be replaced while it runs.
    write(rig.path(test::exe("Update")), "running updater");
    rig.server.publish("Account.zip", "2024-06-01",
                       test::makeZip({{test::exe("Account"), "new account", update::UnixMode::File | 0755}, {"Music/1.mp3", "their chime"},
                                      {"lib/new.txt", "new"}}));
    rig.server.publish("Update.zip", "2024-06-02", test::makeZip({{test::exe("Update"), "new updater", update::UnixMode::File | 0755}}));
    // The follow-up program is a script, so it needs the execute permission given here to survive
    // the installation.
    rig.server.publish("AccountUp.zip", "2024-06-03", test::makeZip({{test::exe("AccountUp"), FollowUp, update::UnixMode::File | 0755}}));
    // The list has its own order, with AccountUp.zip first although it has the latest date.
    rig.server.describe(rig.server.section("AccountUp.zip", "2024-06-03") + rig.server.section("Account.zip", "2024-06-01")
                        + rig.server.section("Update.zip", "2024-06-02"));
    ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    QStringList asked;
    // Must be set before update(), which calls it for a file that exists already. Account itself
    // is replaced without a question and lib/new.txt is new, so Music/1.mp3 is the one path asked
    // about.
    rig.updater.askReplace = [&](const QString &path) {
        asked << path;
        return ReplaceAnswer::No;
    };
    QList<QPair<int, int>> packages;
    QObject::connect(&rig.updater, &Updater::packagesProgress, [&](int done, int total) { packages.append({done, total}); });
    QSignalSpy downloads(&rig.updater, &Updater::downloadProgress);

    rig.update();

    EXPECT_EQ(rig.states(), QStringList({"Finish", "Finish", "Finish"}));
    EXPECT_EQ(read(rig.path(test::exe("Account"))), "new account");
    EXPECT_TRUE(QFileInfo(rig.path(test::exe("Account"))).isExecutable());
    EXPECT_EQ(asked, QStringList({"Music/1.mp3"}));
    // The answer No keeps the file that was there, and the package still counts as finished.
    EXPECT_EQ(read(rig.path("Music/1.mp3")), "our chime");
    EXPECT_EQ(read(rig.path("lib/new.txt")), "new");
    EXPECT_EQ(read(rig.path(test::exe("Update"))), "running updater"); // moved into place by Account at its next start
    EXPECT_EQ(read(rig.path(QStringLiteral("Update.d/") + test::exe("Update"))), "new updater");
    EXPECT_TRUE(QFileInfo(rig.path(QStringLiteral("Update.d/") + test::exe("Update"))).isExecutable());
    for (const auto &[name, date] : {std::pair{"Account.zip", "2024-06-01"}, {"Update.zip", "2024-06-02"},
                                     {"AccountUp.zip", "2024-06-03"}})
        EXPECT_EQ(rig.installed(name), date) << name;
    EXPECT_TRUE(rig.updater.problems().isEmpty());
    // Starts with 0 of 3 before any package is done and then moves on by one for each.
    EXPECT_EQ(packages, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    ASSERT_FALSE(downloads.isEmpty());
    EXPECT_EQ(downloads.last(), (QList<QVariant>{qint64(0), qint64(0)})); // the bar returns to 0
    EXPECT_EQ(rig.statuses.last(), "正在下载升级文件...");
    // Downloads with this ending are unfinished ones; none may be left once the update is done.
    EXPECT_TRUE(filesUnder(rig.path("Update.d")).filter(".part").isEmpty());

    ASSERT_TRUE(rig.updater.startFollowUp());
    // The script runs as a process of its own, so its mark may appear only after startFollowUp()
    // has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rig.path("followed-up")); }, 5000));

    // Everything installed now: nothing is offered again.
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::NothingNew);
}

TEST(Updater, AnUntickedPackageIsNeitherFetchedNorRecorded)
{
    Rig rig;
    write(rig.path(test::exe("Account")), "old account");
    rig.server.publish("Account.zip", "2024-06-01", test::makeZip({{test::exe("Account"), "new account"}}));
    rig.server.publish("InDate.zip", "2024-06-01", test::makeZip({{"InDate/days.txt", "days"}}));
    rig.server.describe(rig.server.section("Account.zip", "2024-06-01") + rig.server.section("InDate.zip", "2024-06-01"));
    ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    // Rows stand in the order of the list, so 0 is Account.zip.
    rig.updater.setTicked(0, false);
    rig.update();
    EXPECT_EQ(rig.states(), QStringList({"No update", "Finish"}));
    EXPECT_FALSE(rig.server.http.requested.contains("/files/Account.zip"));
    EXPECT_EQ(read(rig.path(test::exe("Account"))), "old account");
    // An unticked package must not get the new date, or it would not be offered again.
    EXPECT_EQ(rig.installed("Account.zip"), "1905-08-10");
    EXPECT_EQ(read(rig.path("InDate/days.txt")), "days");
    EXPECT_EQ(rig.installed("InDate.zip"), "2024-06-01");
    // This update brought no follow-up program, so there is nothing to start.
    EXPECT_FALSE(rig.updater.startFollowUp());
}

TEST(Updater, APackageThatFailsToDownloadOrToVerifyIsAnErrorAndNothingOfItIsUsed)
{
    using B = test::LocalHttpServer::Behaviour;
    // Carries the follow-up program too, so that a refused package would show itself if any of it
    // were installed or started.
    const QByteArray package = test::makeZip({{test::exe("Account"), "new account"}, {test::exe("AccountUp"), FollowUp, update::UnixMode::File | 0755}});
    struct Case
    {
        const char *what;
        std::function<void(test::ReleaseServer &)> publish;
    };
    // In each case the list is good and the package or its signature is not. The first publishes
    // nothing behind the offer.
    const Case cases[] = {
        {"not found", [](auto &) {}},
        {"stops halfway", [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             s.http.misbehave("/files/Account.zip", B::StallHalfway, package);
         }},
        {"not HTTP", [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             s.http.misbehave("/files/Account.zip", B::Garbage);
         }},
        {"no signature", [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             // The package arrives whole, but its signature does not, which must count the same as
             // a bad one.
             s.http.misbehave("/files/Account.zip.sig", B::Stall);
         }},
        {"tampered", [&](auto &s) {
             s.publish("Account.zip", "2024-06-01", package);
             // The signature published for the good package stays in place and no longer fits
             // these bytes.
             s.http.serve("/files/Account.zip", test::makeZip({{test::exe("Account"), "evil account"}, {test::exe("AccountUp"), FollowUp, update::UnixMode::File | 0755}}));
         }},
        {"signed for an older date", [&](auto &s) { s.publish("Account.zip", "2024-06-01", package, {}, "2024-01-01"); }},
        {"signed under another name", [&](auto &s) { s.publish("Account.zip", "2024-06-01", package, "InDate.zip"); }},
        {"signed by another key", [&](auto &s) {
             // The two empty arguments leave the signed name and date as published, so the key
             // alone is wrong.
             s.publish("Account.zip", "2024-06-01", package, {}, {}, PackageSignature::generateKeyPair().secretKey);
         }},
    };
    for (const Case &c : cases) {
        // The short stall time lets the cases that fall silent end well before the helper's ten
        // seconds.
        Rig rig(300);
        write(rig.path(test::exe("Account")), "old account");
        c.publish(rig.server);
        rig.server.describe(rig.server.section("Account.zip", "2024-06-01"));
        // The check reads the list only, so every case is still offered; the fault comes to light
        // in the update.
        ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed) << c.what;
        rig.update();
        EXPECT_EQ(rig.states(), QStringList({"Error"})) << c.what;
        EXPECT_EQ(read(rig.path(test::exe("Account"))), "old account") << c.what;
        EXPECT_FALSE(QFile::exists(rig.path(test::exe("AccountUp")))) << c.what;
        EXPECT_EQ(filesUnder(rig.path("Update.d")), QStringList()) << c.what;
        // Without a record the package stays on offer for another try.
        EXPECT_EQ(rig.installed("Account.zip"), "1905-08-10") << c.what;
        EXPECT_FALSE(rig.updater.startFollowUp()) << c.what;
    }
}

TEST(Updater, ASignedPackageWithUnsafeEntriesIsRefusedAndOfferedAgain)
{
    Rig rig;
    write(rig.path(test::exe("Account")), "old account");
    write(rig.path(test::exe("AccountUp")), FollowUp); // from an earlier update: not started again
    // Makes the old follow-up program runnable, so that it stays unstarted because this update did
    // not bring it and not for want of permission.
    QFile::setPermissions(rig.path(test::exe("AccountUp")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // These packages carry good signatures, so it is their entries that get them refused: a path
    // that leaves the folder here, a symbolic link and the database's journal in the next two.
    rig.server.publish("Account.zip", "2024-06-01",
                       test::makeZip({{test::exe("Account"), "new account"}, {"../outside", "x"}}));
    rig.server.publish("InDate.zip", "2024-06-01", test::makeZip({{"link", "/etc/passwd", update::UnixMode::Link | 0777}}));
    // The books' journal, which would be taken for a crashed transaction's.
    rig.server.publish("AccountUp.zip", "2024-06-01",
                       test::makeZip({{test::exe("AccountUp"), FollowUp, update::UnixMode::File | 0755}, {"Data/db.hbq-journal", "evil"}}));
    rig.server.describe(rig.server.section("Account.zip", "2024-06-01") + rig.server.section("InDate.zip", "2024-06-01")
                        + rig.server.section("AccountUp.zip", "2024-06-01"));
    ASSERT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    rig.update();
    EXPECT_EQ(rig.states(), QStringList({"Error", "Error", "Error"}));
    // One problem is reported for each package; a refused one does not stop the others from being
    // looked at.
    EXPECT_EQ(rig.updater.problems().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(rig.path("Data/db.hbq-journal")));
    EXPECT_EQ(read(rig.path(test::exe("AccountUp"))), FollowUp);
    EXPECT_TRUE(rig.updater.problems().first().startsWith("升级包 Account.zip "))
        << rig.updater.problems().first().toStdString();
    EXPECT_EQ(read(rig.path(test::exe("Account"))), "old account");
    // The good entries of a refused package are not installed either: Account above is still the
    // old one.
    EXPECT_FALSE(QFileInfo::exists(rig.path("link")));
    EXPECT_FALSE(QFileInfo::exists(rig.path("../outside")));
    EXPECT_FALSE(rig.updater.startFollowUp());
    // A refused package is not recorded, so the same list offers all three again.
    EXPECT_EQ(rig.check(), Updater::CheckOutcome::Listed);
    EXPECT_EQ(rig.names(), QStringList({"Account.zip", "InDate.zip", "AccountUp.zip"}));
}

TEST(Updater, TheReleaseToolsKeysAndSignaturesAreTheOnesTheUpdaterTrusts)
{
    Rig rig;
    QTemporaryDir maker; // the maker's files, outside the program folder
    const QString secret = maker.filePath("maker.key");
    QProcess tool;
    tool.start(ORVALO_RELEASE_TOOL, {"keygen", secret});
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    // The tool writes the secret key to the file and prints the public one as base64. decodeKey()
    // gives an empty array if the length is wrong, which the next line rules out.
    const QByteArray publicKey = PackageSignature::decodeKey(tool.readAllStandardOutput(), PackageSignature::PublicKeyBytes);
    ASSERT_FALSE(publicKey.isEmpty());
    // An empty answer means that nobody but the owner can get at the secret key.
    EXPECT_EQ(test::othersWithAccess(secret), QString());
    tool.start(ORVALO_RELEASE_TOOL, {"keygen", secret});
    ASSERT_TRUE(tool.waitForFinished());
    EXPECT_EQ(tool.exitCode(), 1); // never over an existing key

    const QString package = maker.filePath("InDate.zip");
    write(package, test::makeZip({{"InDate/days.txt", "days"}}));
    // The tool exits with 0 when done, 1 when it refuses and 2 when arguments are missing. The
    // refusals are a date without leading zeros, a package that does not exist, a key file that is
    // none and a date other than the signed one. The order matters: verify needs the signature
    // that the first sign wrote, and the refused runs in between must leave it as it is.
    for (const auto &[args, code] : std::initializer_list<std::pair<QStringList, int>>{
             {{"sign", secret, package, "2024-06-01"}, 0},
             {{"sign", secret, package, "2024-6-1"}, 1},
             {{"sign", secret, maker.filePath("Other.zip"), "2024-06-01"}, 1},
             {{"sign", package, package, "2024-06-01"}, 1},
             {{"verify", publicKey.toBase64(), package, "2024-06-01"}, 0},
             {{"verify", publicKey.toBase64(), package, "2024-06-02"}, 1},
             {{"sign", secret}, 2}}) {
        tool.start(ORVALO_RELEASE_TOOL, args);
        ASSERT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), code) << args.join(' ').toStdString();
    }

    rig.server.http.serve("/files/InDate.zip", read(package));
    // The signature lies beside the package, under the same name with .sig added.
    rig.server.http.serve("/files/InDate.zip.sig", read(package + ".sig"));
    rig.server.describe(rig.server.section("InDate.zip", "2024-06-01"));
    UpdaterSettings settings = rig.server.settings();
    // The rig's own updater trusts the test server's key, so a second one is built that trusts the
    // tool's.
    settings.publicKey = publicKey;
    Updater updater(rig.folder.folder(), settings);
    QSignalSpy checked(&updater, &Updater::checked);
    updater.check();
    ASSERT_TRUE(checked.wait(5000));
    QSignalSpy updated(&updater, &Updater::updated);
    updater.update();
    ASSERT_TRUE(updated.wait(5000));
    // value(0) gives a default row if there is none, so an empty list fails the comparison instead
    // of crashing.
    EXPECT_EQ(Updater::stateText(updater.rows().value(0).state), "Finish");
    EXPECT_EQ(read(rig.path("InDate/days.txt")), "days");
}

TEST(Updater, TheServerAddressComesFromTheBuildUnlessUpdateConfNamesAWebAddress)
{
    test::TestFolder folder(false);
    // Without Update.conf the server is the one built in, so the test looks at the path only.
    EXPECT_EQ(UpdaterSettings::forFolder(folder.folder()).descriptorUrl().path(), "/qvx/update/update.html");
    // The address has a path of its own, which must stay in front of the descriptor's path.
    write(folder.path("Update.conf"), "Server=http://127.0.0.1:8080/mirror\n");
    EXPECT_EQ(UpdaterSettings::forFolder(folder.folder()).descriptorUrl(),
              QUrl("http://127.0.0.1:8080/mirror/qvx/update/update.html"));
    // An address that is not a web address is passed over, and the built-in server is used again,
    // as the scheme shows.
    write(folder.path("Update.conf"), "Server=file:///etc/\n");
    EXPECT_EQ(UpdaterSettings::forFolder(folder.folder()).descriptorUrl().scheme(), "http");
}
