/*
 * Runs the updater's window against a local web server and a temporary program folder. A check
 * fetches the package list and shows what is new, an update downloads and installs the ticked
 * packages, and the window then closes by itself. Both go on after the click has returned, so the
 * tests wait for a button to come back or for the window to hide. The harness records messages and
 * supplies answers to questions. The last two tests cover starting the updater: its lock against a
 * second copy, and the help menu of the main program.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/support/UpdateFixtures.h"
#include "update/TfrmUpdate.h"
#include "update/UpdateApp.h"
#include "update/logic/UnixMode.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

void write(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Empty permissions, the default, leave the file with those it was created with.
    if (permissions)
        file.setPermissions(permissions);
}

// A file that cannot be opened gives a marker text, so a comparison tells it from a file that is
// there but empty.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList column(QTreeWidget *list, int col)
{
    QStringList values;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        values << list->topLevelItem(i)->text(col);
    return values;
}

// A program that leaves a file beside itself when it runs. The test cannot watch the started
// process directly, so that file is the proof that it was started.
const QByteArray FollowUp = "#!/bin/sh\necho started > \"$(dirname \"$0\")/followed-up\"\n";
// The scripts need the execute bit for their owner, or the system would refuse to start them.
const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The window is declared last and therefore destroyed first, while the folder, server and harness
// it was used with still exist.
class UpdateWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmUpdate>(folder.folder(), server.settings());
        // Pins the updater's date after the June 2024 dates of the packages, so results do not
        // depend on the day of the run. It applies to this window only; tests that build another
        // one do not set it.
        window->updater().setToday(QDate(2024, 7, 15));
        window->show();
    }
    QString path(const QString &relative) const { return folder.folder().path(relative); }

    test::TestFolder folder{false};
    test::ReleaseServer server;
    test::UiHarness ui;
    std::unique_ptr<TfrmUpdate> window;
};

} // namespace

TEST_F(UpdateWindow, ShowsItsCaptionNotesLinkAndOnlyCheckAndExitAtFirst)
{
    EXPECT_EQ(window->windowTitle(), "Orvalo升级程序");
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList labels;
    QLabel *link = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        labels << label->text();
        if (label->text().contains("href"))
            link = label;
    }
    EXPECT_TRUE(labels.contains("注意：Orvalo升级前，请将 Orvalo 数据备份！"));
    EXPECT_TRUE(labels.contains("如有疑问请与我们联系。"));
    ASSERT_NE(link, nullptr);
    // The signal is sent by hand with an empty target, so the address that opens must come from
    // the window and not from the signal.
    Q_EMIT link->linkActivated(QString());
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_TRUE(ui.openedUrls[0].toString().endsWith("/qvx/"));
    QStringList headers;
    for (int i = 0; i < window->packageList()->columnCount(); ++i)
        headers << window->packageList()->headerItem()->text(i);
    EXPECT_EQ(headers, QStringList({"Name", "Size", "Date", "URL", "State"}));
    EXPECT_TRUE(window->checkButton()->isEnabled());
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_TRUE(window->exitButton()->isEnabled());
}

// Three packages are offered. Account.zip is unticked and must stay untouched, InDate.zip asks
// about each file it would replace, and AccountUp.zip brings a program that is run after the
// update.
TEST_F(UpdateWindow, CheckListsTickedPackagesAndUpdateFetchesTheTickedOnesThenEnds)
{
    // The old files must exist beforehand: a.txt and b.txt are what the update asks about
    // replacing, and Account shows that an unticked package changes nothing.
    write(path("Account"), "old account", Executable);
    write(path("InDate/a.txt"), "old a");
    write(path("InDate/b.txt"), "old b");
    server.publish("Account.zip", "2024-06-01", test::makeZip({{"Account", "new account", update::UnixMode::File | 0755}}));
    server.publish("InDate.zip", "2024-06-02", test::makeZip({{"InDate/a.txt", "new a"}, {"InDate/b.txt", "new b"}}));
    server.publish("AccountUp.zip", "2024-06-03", test::makeZip({{"AccountUp", FollowUp, update::UnixMode::File | 0755}}));
    server.describe(server.section("Account.zip", "2024-06-01") + server.section("InDate.zip", "2024-06-02")
                    + server.section("AccountUp.zip", "2024-06-03"));

    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    // The click returns at once; the window goes on while the list is fetched.
    EXPECT_EQ(window->statusText(), "检测升级文件...");
    EXPECT_FALSE(window->checkButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->checkButton()->isEnabled(); }, 5000));
    EXPECT_EQ(window->statusText(), "就绪...");
    QTreeWidget *list = window->packageList();
    EXPECT_EQ(column(list, 0), QStringList({"Account.zip", "InDate.zip", "AccountUp.zip"}));
    EXPECT_EQ(column(list, 2), QStringList({"2024-06-01", "2024-06-02", "2024-06-03"}));
    // "No update" is the state of a package not yet installed, so ticked packages show it too.
    EXPECT_EQ(column(list, 4), QStringList({"No update", "No update", "No update"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
    EXPECT_TRUE(window->updateButton()->isEnabled());
    EXPECT_TRUE(ui.shown.isEmpty());

    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // Account stays as it is
    // Answers are used in order: No keeps InDate/a.txt, YesToAll replaces InDate/b.txt.
    ui.answer({Messages::Answer::No, Messages::Answer::YesToAll});
    QTest::mouseClick(window->updateButton(), Qt::LeftButton);
    EXPECT_FALSE(window->checkButton()->isEnabled());
    EXPECT_FALSE(window->exitButton()->isEnabled());
    EXPECT_FALSE(window->close()); // not in the middle of an update
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));

    // The window has only been hidden, not destroyed, so its list can still be read. InDate.zip
    // counts as finished although the user kept one of its files.
    EXPECT_EQ(column(list, 4), QStringList({"No update", "Finish", "Finish"}));
    EXPECT_EQ(read(path("Account")), "old account");
    EXPECT_EQ(read(path("InDate/a.txt")), "old a");
    EXPECT_EQ(read(path("InDate/b.txt")), "new b");
    // Two questions and the closing message. Account.zip was not ticked and so asked nothing.
    ASSERT_EQ(ui.shown.size(), 3);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Question);
    EXPECT_TRUE(ui.shown[0].text.contains("InDate/a.txt"));
    EXPECT_TRUE(ui.shown[1].text.contains("InDate/b.txt"));
    EXPECT_EQ(ui.shown[2].text, "恭喜！恭喜！ Orvalo 升级完成！ ^_^ ");
    EXPECT_EQ(ui.shown[2].caption, "信息");
    EXPECT_EQ(window->downloadBar()->value(), 0);
    EXPECT_EQ(window->packagesBar()->value(), 0);
    // The follow-up program is a process of its own and may finish after the window has closed, so
    // its file is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("followed-up")); }, 5000));
    const QSettings record(path("update.ini"), QSettings::IniFormat);
    // A package's section is its file name with the dot turned into an underscore. Only installed
    // packages are recorded, so Account.zip can be offered again by a later check.
    EXPECT_FALSE(record.contains("Account_zip/Date"));
    EXPECT_EQ(record.value("InDate_zip/Date").toString(), "2024-06-02");
}

TEST_F(UpdateWindow, NothingNewIsSaidAndAServerThatStallsFailsTheCheck)
{
    // The recorded date equals the one the server lists, which is why the check finds nothing to
    // offer.
    write(path("update.ini"), "[Account_zip]\nDate=2024-06-01\n");
    server.describe(server.section("Account.zip", "2024-06-01"));
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->checkButton()->isEnabled(); }, 5000));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "没有升级文件列表，Orvalo不用升级！");
    EXPECT_EQ(ui.shown[0].caption, "信息");
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_EQ(window->packageList()->topLevelItemCount(), 0);

    server.http.misbehave("/qvx/update/update.html", test::LocalHttpServer::Behaviour::Stall);
    // The settings are handed over when the window is built, so a different value needs a new
    // window.
    window = std::make_unique<TfrmUpdate>(folder.folder(), server.settings(300));
    window->show();
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->checkButton()->isEnabled(); }, 5000));
    EXPECT_EQ(window->statusText(), "检测升级文件失败!");
    EXPECT_FALSE(window->updateButton()->isEnabled());
    // The harness still holds the one message from the first check; the failed check adds none and
    // is told in the status line alone.
    EXPECT_EQ(ui.shown.size(), 1);
}

TEST_F(UpdateWindow, ATricklingServerEndsTheCheckAsFailedWithTheButtonsBack)
{
    update::UpdaterSettings settings = server.settings();
    // One byte every 50 ms is 20 bytes a second, a tenth of the 200 demanded. The 30,000 filler
    // bytes alone would take 1,500 seconds, so ending within the 5-second wait depends on the rate
    // limit.
    settings.minimumBytesPerSecond = 200;
    settings.rateWindowMilliseconds = 300;
    window = std::make_unique<TfrmUpdate>(folder.folder(), settings);
    window->show();
    // A byte every 50 ms: never silent long enough for the stall time, never done.
    server.http.trickle("/qvx/update/update.html", server.section("Account.zip", "2024-06-01") + QByteArray(30'000, ';'), 50);
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    // Cancel is the one way out offered to the user while a check runs, and it is switched off
    // again once the check has ended.
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->checkButton()->isEnabled(); }, 5000));
    EXPECT_EQ(window->statusText(), "检测升级文件失败!");
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_TRUE(window->exitButton()->isEnabled());
}

TEST_F(UpdateWindow, CancelStopsACheckOrTheDownloadsAndGivesTheWindowBack)
{
    using B = test::LocalHttpServer::Behaviour;
    EXPECT_EQ(window->cancelButton()->text(), "取消");
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    server.http.misbehave("/qvx/update/update.html", B::Stall);
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    // Waits until the server has the request, so that Cancel interrupts a transfer under way and
    // not one still to be sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.http.requested.contains("/qvx/update/update.html"); }, 5000));
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    // No waiting here: the click on Cancel itself must give the buttons back before it returns.
    EXPECT_TRUE(window->checkButton()->isEnabled());
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_EQ(window->statusText(), "已取消");

    write(path("Account"), "old account", Executable);
    server.publish("Account.zip", "2024-06-01", test::makeZip({{"Account", "new account", update::UnixMode::File | 0755}}));
    server.http.misbehave("/files/Account.zip", B::Stall);
    // Describing the list again also replaces the stalled answer set for it above; now only the
    // package download hangs.
    server.describe(server.section("Account.zip", "2024-06-01"));
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->updateButton()->isEnabled(); }, 5000));
    QTest::mouseClick(window->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.http.requested.contains("/files/Account.zip"); }, 5000));
    EXPECT_FALSE(window->exitButton()->isEnabled());
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    // Update is enabled as well, since the list and its ticks survive the cancelled download and
    // the user can try again at once.
    for (QPushButton *button : {window->checkButton(), window->updateButton(), window->exitButton()})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_TRUE(window->packageList()->isEnabled());
    // The interrupted package goes back to its state before the download, and is not marked as an
    // error.
    EXPECT_EQ(column(window->packageList(), 4), QStringList({"No update"}));
    EXPECT_EQ(read(path("Account")), "old account");
    // The user asked for the stop, so no message reports it.
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close()); // no update is running any more
}

// Two packages fail in different ways. The window still closes at the end, but the last message
// says that not everything was installed.
TEST_F(UpdateWindow, FailedPackagesAreShownAndTheUpdateIsNotCalledComplete)
{
    write(path("Account"), "old account", Executable);
    // The trailing date, 2023-01-01, disagrees with the 2024-06-01 given for the package, and the
    // old program must stay in place.
    server.publish("Account.zip", "2024-06-01", test::makeZip({{"Account", "evil"}}), {}, "2023-01-01");
    // The entry's path climbs two levels out of the program folder, so the package must be
    // refused.
    server.publish("InDate.zip", "2024-06-01", test::makeZip({{"../../escape", "x"}}));
    server.describe(server.section("Account.zip", "2024-06-01") + server.section("InDate.zip", "2024-06-01"));
    QTest::mouseClick(window->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->updateButton()->isEnabled(); }, 5000));
    QTest::mouseClick(window->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(column(window->packageList(), 4), QStringList({"Error", "Error"}));
    EXPECT_EQ(read(path("Account")), "old account");
    QStringList texts = ui.texts();
    // One message names InDate.zip and one closes the update; the failure of Account.zip appears
    // only in the State column.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("升级包 InDate.zip ")) << texts[0].toStdString();
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Error);
    EXPECT_EQ(texts[1], "升级没有全部完成：状态为 Error 的升级包没有安装，下次检测时会再次列出。");
}

TEST(UpdateProgram, ASecondCopyWarnsAndEnds)
{
    test::UiHarness ui;
    test::TestFolder folder(false);
    // The test holds the lock itself and so plays the copy that is already open. A timeout of 0
    // makes tryLock answer at once.
    QLockFile first(UpdateApp::lockPath());
    ASSERT_TRUE(first.tryLock(0));
    UpdateApp second(folder.path());
    EXPECT_FALSE(second.start());
    // The lock is tested before the window is made, so a refused copy has none and window() must
    // be checked for null.
    EXPECT_EQ(second.window(), nullptr);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Warning);
    EXPECT_EQ(ui.shown[0].caption, "警告");
    EXPECT_EQ(ui.shown[0].text, "Orvalo升级程序 已经打开了！");
    // Once the lock is free the next copy starts normally, which shows that the refused one did
    // not keep it.
    first.unlock();
    UpdateApp third(folder.path());
    ASSERT_TRUE(third.start());
    EXPECT_EQ(third.window()->windowTitle(), "Orvalo升级程序");
}

TEST(UpdateProgram, AccountStartsTheUpdaterFromItsHelpMenu)
{
    test::UiHarness ui;
    test::TestFolder folder;
    // Stands in the program folder under the name of the updater, so the menu command starts this
    // script and the real updater never runs.
    write(folder.path("Update"), "#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-started\"\n", Executable);
    AccountApp account(folder.path());
    account.values().TodayText = "2024-02-10";
    ASSERT_TRUE(account.start());
    account.mainWindow()->command(MenuCommand::Update)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.path("updater-started")); }, 5000));
    // A message here would mean that the main program had something to report about the start.
    EXPECT_TRUE(ui.shown.isEmpty());
}
