/*
 * Tests the windows that open, create, manage, back up and restore books, each built directly on a
 * WindowContext and without a main window. The fixture's context turns the calls that would reach
 * the main window into counters and flags, so a test can see that a window asked for new sums,
 * showed the menus, set the caption or ended the program. Books are created through Books, the
 * widgets are driven by clicks and keys, and the outcome is read from the message boxes, the
 * run-time values and the database. Answers to questions are queued before the click that asks
 * them.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/TfrmDM.h"
#include "core/UserSecretBox.h"
#include "core/ui/Navigator.h"
#include "core/ui/NewBookFields.h"
#include "core/ui/PathPicker.h"
#include "core/ui/TfrmB_M.h"
#include "core/ui/TfrmB_Manage.h"
#include "core/ui/TfrmBackup.h"
#include "core/ui/TfrmChangePass.h"
#include "core/ui/TfrmNewBook1.h"
#include "core/ui/TfrmOpenBook.h"
#include "tests/support/ProgressCancel.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// The data services and a window context of a program folder, without a main window.
class BookWindows : public ::testing::Test
{
protected:
    // The callbacks write to this fixture's fields. ctx is the last member, so the folder it is
    // built from and the fields the callbacks touch are initialised before it; moving it up would
    // hand it services that do not exist yet.
    BookWindows()
        : ctx{folder.dm(), folder.values(), folder.folder(),
              [this] { ++sums; }, [](QWidget *) {}, [this](bool visible) { menusShown = visible; },
              [this](const QString &caption) { this->caption = caption; }, [this] { ++quits; }}
    {
    }

    // Adds a book with its starting entries, also when others exist already; the password is
    // passed twice, as itself and as its confirmation. CurrentBook is cleared afterwards, so a
    // test starts with no book open and an opened one can be told from a created one.
    void book(const QString &name, const QString &password)
    {
        Books(folder.dm()).createFirstBook({name, password, password, QString()}, true, true, true);
        folder.values().CurrentBook.clear();
    }

    // A query without a result gives -1, which cannot be mistaken for a count of 0.
    qint64 scalar(const QString &sql) { return folder.db().scalarInt(sql).value_or(-1); }

    test::TestFolder folder;
    test::UiHarness ui;
    int sums = 0;
    int quits = 0;
    bool menusShown = false;
    QString caption;
    WindowContext ctx;
};

// The widget that has the focus within its window (the offscreen window itself is never active).
bool focused(QWidget *widget)
{
    return widget->window()->focusWidget() == widget;
}

// Setting the index from code does not emit activated, which Qt keeps for choices by the user, so
// it is emitted by hand. It goes out even when the index stays the same, as when a book is chosen
// a second time. A text that is not in the box gives index -1 and clears the choice.
void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
    Q_EMIT box->activated(box->currentIndex());
}

} // namespace

TEST_F(BookWindows, OpenBookChecksInOrderAndOpensWithTheRightPassword)
{
    book("家", "pw");
    book("别家", "");
    TfrmOpenBook dialog(ctx);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打开账簿"));
    EXPECT_EQ(dialog.bookBox->count(), 2);

    // Nothing is chosen yet, so the missing book is reported before any password is looked at, and
    // the focus goes to the field to fill in.
    dialog.openButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("请选择 账簿！如果没有账簿，请退出后新建账簿。"));
    EXPECT_TRUE(focused(dialog.bookBox));

    choose(dialog.bookBox, "家");
    dialog.password->setText("wrong");
    dialog.openButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("密码错误，请重新录入！"));
    EXPECT_TRUE(focused(dialog.password));
    // A refused password must leave no trace: no current book, menus still hidden, and the dialog
    // open for another try.
    EXPECT_TRUE(folder.values().CurrentBook.isEmpty());
    EXPECT_FALSE(menusShown);
    EXPECT_TRUE(dialog.isVisible());

    dialog.password->setText("pw");
    dialog.openButton->click();
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("家"));
    EXPECT_EQ(caption, QStringLiteral("家"));
    EXPECT_TRUE(menusShown);
    // At least one sum is asked for; the exact number of refreshes is left open.
    EXPECT_GE(sums, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.password->maxLength(), 20);
    EXPECT_EQ(dialog.password->echoMode(), QLineEdit::Password);
}

TEST_F(BookWindows, RememberedBookAndPasswordAreFilledInNextTime)
{
    book("家", "pw");
    {
        // The block destroys the first dialog before the next is built, so what the second one
        // shows has come from storage.
        TfrmOpenBook first(ctx);
        first.show();
        choose(first.bookBox, "家");
        first.password->setText("pw");
        first.rememberPassword->setChecked(true);
        EXPECT_TRUE(first.rememberBook->isChecked()); // ticking the password ticks the book
        first.openButton->click();
        ASSERT_EQ(folder.values().CurrentBook, QStringLiteral("家"));
    }
    // The remembered password is kept sealed and not as plain text, yet the next dialog can still
    // fill in "pw" from it.
    EXPECT_TRUE(UserSecretBox::isSealed(folder.db().scalarText("SELECT BPass FROM SMRX")));
    TfrmOpenBook next(ctx);
    next.show();
    QApplication::processEvents();
    EXPECT_EQ(next.bookBox->currentText(), QStringLiteral("家"));
    EXPECT_EQ(next.password->text(), QStringLiteral("pw"));
    EXPECT_TRUE(next.rememberBook->isChecked());
    EXPECT_TRUE(next.rememberPassword->isChecked());
    // Book and password are both filled in, so the focus is on the button and Enter is enough.
    // With the book alone remembered, the password field has it.
    EXPECT_TRUE(focused(next.openButton));
    // The same book again: the index does not change, and the password is cleared because of the
    // choice itself.
    choose(next.bookBox, "家");
    EXPECT_TRUE(next.password->text().isEmpty()); // choosing a book clears the password
}

TEST_F(BookWindows, OpenBookKeysGoFromTheBookToThePasswordToOpenAndEnterOpens)
{
    book("家", "pw");
    book("别家", "");
    TfrmOpenBook dialog(ctx);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(focused(dialog.bookBox)) << "no book is chosen yet";

    // The book is chosen with the keyboard; the focus goes on to its password.
    QTest::keyClick(dialog.bookBox, Qt::Key_Down);
    EXPECT_EQ(dialog.bookBox->currentText(), QStringLiteral("家"));
    EXPECT_TRUE(focused(dialog.password));
    QTest::keyClicks(dialog.password, "pw");

    // Tab goes book, password, the two boxes, open, and never reaches the intro or its link.
    QWidget *at = dialog.focusWidget();
    QList<QWidget *> chain;
    // Tabs until the focus is back at the password, ten steps at the most so that a broken chain
    // cannot loop for ever. The walk starts at the password, where the first condition is already
    // false; chain.isEmpty() is what lets the first step happen.
    for (int i = 0; (i < 10 && at != dialog.password) || chain.isEmpty(); ++i) {
        QTest::keyClick(at, Qt::Key_Tab);
        at = dialog.focusWidget();
        chain << at;
    }
    EXPECT_FALSE(chain.contains(static_cast<QWidget *>(dialog.startPage)));
    ASSERT_TRUE(focused(dialog.password)) << "the chain comes round";
    EXPECT_EQ(chain.first(), dialog.rememberBook);
    // The round ends with the book box and then the password, so the book comes just before its
    // password.
    EXPECT_EQ(chain.mid(chain.size() - 2), (QList<QWidget *>{dialog.bookBox, dialog.password}));
    QTest::keyClick(dialog.password, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focused(dialog.bookBox));

    // Enter on the book box opens the book with the "pw" typed earlier, and must not follow the
    // link on the page.
    QTest::keyClick(dialog.bookBox, Qt::Key_Return);
    EXPECT_TRUE(ui.openedUrls.isEmpty());
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("家"));
    EXPECT_FALSE(dialog.isVisible());

    // Next time the remembered book is chosen and the password has the focus.
    Books(folder.dm()).open(QStringLiteral("别家"), QString(), true, false);
    TfrmOpenBook next(ctx);
    next.show();
    QApplication::processEvents();
    EXPECT_EQ(next.bookBox->currentText(), QStringLiteral("别家"));
    EXPECT_TRUE(focused(next.password));
    // 别家 has an empty password, so Enter on the empty field opens it.
    QTest::keyClick(next.password, Qt::Key_Return);
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("别家"));
}

TEST_F(BookWindows, LaterBookRefusesInOrderThenCopiesWhatEachGroupSays)
{
    book("家", "");
    // One member and one account with a balance, so that copying them can be told from starting
    // empty.
    folder.db().run("INSERT INTO SFamily (FName, BName, thePY) VALUES ('爸爸', '家', 'BB')");
    folder.db().run("INSERT INTO SAccount (AName, BName, AMoney, theType, theState) VALUES ('卡', '家', ?, '银行卡', '启用')",
                    Money::fromYuan(88));
    TfrmNewBook1 form(ctx);
    form.show();
    EXPECT_EQ(form.fields->name->text(), QStringLiteral("我家账簿1"));
    EXPECT_TRUE(form.fields->bookCount->text().endsWith(QStringLiteral("1")));
    EXPECT_TRUE(form.group("收入类别信息").defaults->isChecked());
    EXPECT_TRUE(form.group("家庭成员信息").empty->isChecked());

    // Each step below puts one fault in, sees it refused and mends it before the next: unequal
    // passwords, an empty name, a name in use, and a group to copy without a source book.
    form.fields->password->setText("a");
    form.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("新密码与确认密码不一致！"));
    EXPECT_TRUE(focused(form.fields->password));
    form.fields->password->clear();
    form.fields->name->clear();
    form.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("账簿名称 不能为空！"));
    form.fields->name->setText("家");
    form.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("账簿名称 重复，请重新录入！"));
    form.fields->name->setText("新家");
    form.group("家庭成员信息").copy->setChecked(true);
    form.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("请选择 账簿名称！"));
    EXPECT_TRUE(focused(form.group("家庭成员信息").book));
    // Still the one book: none of the refused attempts has created anything.
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 1);

    choose(form.group("家庭成员信息").book, "家");
    // For the accounts just the source book is chosen and no button is ticked, yet the account is
    // expected in the new book.
    choose(form.group("账户信息").book, "家");
    form.group("投资类别信息").empty->setChecked(true);
    QString chosen;
    bool passwordFocused = false;
    // Saving goes on to the open-book window, which is modal. What it shows is copied into locals,
    // because the dialog must not be touched once the click has returned.
    ui.onModal([&](QWidget *open) {
        auto *dialog = qobject_cast<TfrmOpenBook *>(open);
        ASSERT_NE(dialog, nullptr);
        chosen = dialog->bookBox->currentText();
        passwordFocused = focused(dialog->password);
        dialog->reject();
    });
    form.saveButton->click();
    EXPECT_EQ(ui.modalTitles, QStringList{QStringLiteral("打开账簿")});
    EXPECT_EQ(chosen, QStringLiteral("新家")) << "the new book is the one chosen";
    EXPECT_TRUE(passwordFocused);
    // 14 income and 50 expense categories are the default lists, since those groups were left as
    // they stood.
    EXPECT_EQ(scalar("SELECT count(*) FROM InD WHERE BName = '新家'"), 14);
    EXPECT_EQ(scalar("SELECT count(*) FROM OutD WHERE BName = '新家'"), 50);
    EXPECT_EQ(scalar("SELECT count(*) FROM TD WHERE BName = '新家'"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM SFamily WHERE BName = '新家'"), 1);
    // The balance is copied with the account: units() is the stored form of the 88 yuan entered
    // above.
    EXPECT_EQ(scalar("SELECT AMoney FROM SAccount WHERE BName = '新家'"), Money::fromYuan(88).units());
    EXPECT_EQ(scalar("SELECT count(*) FROM PD WHERE BName = '新家'"), 0);
}

TEST_F(BookWindows, BookManagementDeletesOtherBooksAndRenamesThenEnds)
{
    book("甲", "");
    book("乙", "");
    book("丙", "");
    // Makes 甲 the open book, the one that deletion has to refuse.
    folder.values().CurrentBook = QStringLiteral("甲");
    TfrmB_Manage window(ctx);
    window.show();
    EXPECT_EQ(window.model->item(0, 0)->text(), QStringLiteral("丙")); // newest first
    EXPECT_EQ(window.nameField->text(), QStringLiteral("丙"));
    EXPECT_EQ(window.navigator->button(Navigator::Prior)->toolTip(), QStringLiteral("上一条"));
    // Moving with the navigator also moves the name field; the list runs from newest to oldest, so
    // the last entry is the first book made.
    window.navigator->go(Navigator::Last);
    EXPECT_EQ(window.nameField->text(), QStringLiteral("甲"));
    window.navigator->go(Navigator::First);

    window.selectBook("甲");
    window.deleteButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("不能删除当前打开账簿！"));

    window.selectBook("乙");
    ui.answer({false});
    window.deleteButton->click();
    EXPECT_EQ(ui.shown.last().caption, QStringLiteral("删除"));
    EXPECT_EQ(ui.lastText(), QStringLiteral("确认要删除吗？该删除将将删除该账簿所有记账数据！"));
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 3);
    ui.answer({true});
    window.deleteButton->click();
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 2);
    // Deleting a book takes its categories with it and leaves the 14 of 甲 alone.
    EXPECT_EQ(scalar("SELECT count(*) FROM InD WHERE BName = '乙'"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM InD WHERE BName = '甲'"), 14);
    EXPECT_EQ(window.model->rowCount(), 2);

    // Opened on 丙, which is not the current book. 乙 is gone by now, so 甲 is the one name left to
    // collide with.
    TfrmB_M rename(ctx, "丙");
    EXPECT_EQ(rename.windowTitle(), QStringLiteral("丙 修改"));
    const struct
    {
        const char *name;
        const char *message;
    } refusals[] = {{"", "账簿名称 不能为空！"}, {"丙", "账簿名称 不能和以前一样！"}, {"甲", "账簿名称 已经存在！"}};
    // The cases run on one dialog, so a refusal must leave it usable, and none of them may end the
    // program.
    for (const auto &r : refusals) {
        rename.name->setText(QString::fromUtf8(r.name));
        rename.modifyButton->click();
        EXPECT_EQ(ui.lastText(), QString::fromUtf8(r.message));
        EXPECT_EQ(quits, 0);
    }
    rename.name->setText("丁");
    rename.modifyButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("账簿名称 修改成功，请重新打开 Orvalo ！"));
    // The program ends after a rename, because the user has to open the book again under its new
    // name.
    EXPECT_EQ(quits, 1);
    // The book's entries are tied to it by name, so its 14 income categories must have moved to 丁
    // with it.
    EXPECT_EQ(scalar("SELECT count(*) FROM InD WHERE BName = '丁'"), 14);
}

TEST_F(BookWindows, ChangePasswordChecksThenStoresAndEnds)
{
    book("家", "old");
    // The password changed is that of the open book, so one has to be open first; the two flags
    // keep it from being remembered.
    Books(folder.dm()).open("家", "old", false, false);
    TfrmChangePass dialog(ctx);
    dialog.oldPassword->setText("bad");
    dialog.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("原密码错误！"));
    dialog.oldPassword->setText("old");
    dialog.newPassword->setText("new");
    // One letter off, so the old password passes and the confirmation is what stops the change.
    dialog.confirm->setText("neu");
    dialog.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("新密码与确认密码不一致！"));
    EXPECT_EQ(quits, 0);
    dialog.confirm->setText("new");
    dialog.saveButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("密码修改成功！请重新登录！"));
    EXPECT_EQ(quits, 1);
    // Opening with the new password shows that it was stored and not just announced.
    EXPECT_NO_THROW(Books(folder.dm()).open("家", "new", false, false));
}

TEST_F(BookWindows, BackupNeedsAPathAndWritesTheDatedCopy)
{
    book("家", "");
    TfrmBackup backup(ctx);
    EXPECT_EQ(backup.windowTitle(), QStringLiteral("数据备份"));
    backup.picker->choose = [] { return QString(); }; // the folder browser cancelled
    backup.picker->path->setText("something");
    // Cancelling the browser returns an empty path, and that replaces what was typed, which leads
    // straight to the empty-path refusal.
    backup.picker->chooseButton->click();
    EXPECT_TRUE(backup.picker->path->text().isEmpty());
    backup.backupButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("路径不能为空！"));

    QTemporaryDir target;
    // The name is built from the folder and the program's day, 2024-02-10, and not from the
    // computer's clock.
    const QString file = BackupRestore::backupFileName(target.path(), folder.values().TodayText);
    backup.picker->path->setText(file);
    // Shown first, so that being invisible afterwards means it closed itself after the backup.
    backup.show();
    backup.backupButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据备份成功！"));
    EXPECT_FALSE(backup.isVisible());
    EXPECT_TRUE(file.endsWith("/2024-02-10.hbq"));
    EXPECT_TRUE(BackupRestore::isUsableBackup(file));

    // A folder typed into the field gets the day's file inside it; nothing is left beside the folder.
    QTemporaryDir typed;
    QFile::remove(file);
    TfrmBackup intoFolder(ctx);
    intoFolder.picker->path->setText(typed.path());
    intoFolder.backupButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据备份成功！"));
    EXPECT_TRUE(BackupRestore::isUsableBackup(typed.filePath("2024-02-10.hbq")));
    // Had the folder's path been taken for the file itself, a partial file named after it would
    // lie next to it.
    EXPECT_FALSE(QFile::exists(typed.path() + ".part"));

    // A failure says why under the message.
    TfrmBackup failing(ctx);
    failing.picker->path->setText("/nonexistent-orvalo/2024-02-10.hbq");
    failing.backupButton->click();
    // The reason follows the fixed message on a line of its own and names the folder, not the
    // file.
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据备份失败！\nthe folder does not exist: /nonexistent-orvalo"));
}

TEST_F(BookWindows, RestoreRefusesABadFileAndRestoresAGoodOne)
{
    book("家", "");
    QTemporaryDir target;
    const QString good = target.filePath("2024-02-10.hbq");
    // Taken while there is one book. The second is added afterwards, so a restore shows as the
    // count going from 2 back to 1.
    BackupRestore::backup(folder.db(), good);
    book("后来", "");
    const QString bad = target.filePath("bad.hbq");
    {
        // The block closes the file, which writes its content out before the restore reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    }

    TfrmRecover dialog(ctx);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据恢复"));
    dialog.restoreButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("请选择备份文件"));

    dialog.picker->path->setText(bad);
    ui.answer({true});
    dialog.restoreButton->click();
    // The confirmation comes just before the failure message, so it is the last but one of the
    // boxes shown.
    EXPECT_EQ(ui.shown[ui.shown.size() - 2].caption, QStringLiteral("恢复数据"));
    EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("数据恢复失败！\n"))) << ui.lastText().toStdString();
    EXPECT_GT(ui.lastText().size(), QStringLiteral("数据恢复失败！\n").size()); // with its reason
    // Both books are still there: a file that cannot be used must not touch the data.
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 2);

    dialog.picker->path->setText(good);
    ui.answer({false});
    dialog.restoreButton->click();
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 2);
    folder.values().CurrentBook = QStringLiteral("家");
    ui.answer({true});
    // It shows how far it has come, and runs to its end: there is no button to stop it.
    const auto seen = test::cancelNextProgress(ui);
    dialog.restoreButton->click();
    EXPECT_TRUE(seen->visible);
    EXPECT_FALSE(seen->cancellable);
    EXPECT_EQ(seen->label, QStringLiteral("正在恢复数据……"));
    EXPECT_GT(seen->maximum, 0);
    // The progress dialog must be gone when the restore is done, or it would go on blocking the
    // program's windows.
    EXPECT_EQ(qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()), nullptr);
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据恢复成功！"));
    EXPECT_EQ(scalar("SELECT count(*) FROM SBook"), 1);
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("家")); // run-time values kept
    // One file in the backup folder after a failed, a declined and a completed restore.
    EXPECT_EQ(QDir(folder.folder().backupFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(BookWindows, OpenBookTabsThroughTheBoxesBeforeTheButtonsAndARefusedPasswordIsTypedOver)
{
    book("家", "pw");
    TfrmOpenBook dialog(ctx);
    dialog.show();
    // Tab moves the focus in an active window, so the test waits for activation before it sends
    // keys.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.bookBox->setFocus();
    // The whole round from the book box and back to it; the check boxes come before the buttons,
    // so ticking them needs no detour.
    const QList<QWidget *> order{dialog.password, dialog.rememberBook, dialog.rememberPassword, dialog.openButton,
                                 dialog.quitButton, dialog.joinButton, dialog.bookBox};
    for (QWidget *next : order) {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), next) << next->metaObject()->className();
    }
    // Tab, Tab, Space from the password ticks 记住密码 and leaves the dialog open.
    dialog.password->setFocus();
    // Two steps, past the book's check box to the password's. If a button came in between, the
    // Space below would press it.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(dialog.rememberPassword->isChecked());
    EXPECT_TRUE(dialog.isVisible());

    // Choosing a book empties the password field, so the wrong password is typed into a clean one.
    choose(dialog.bookBox, "家");
    QTest::keyClicks(dialog.password, "wrong");
    QTest::keyClick(dialog.password, Qt::Key_Return);
    EXPECT_EQ(ui.lastText(), QStringLiteral("密码错误，请重新录入！"));
    EXPECT_TRUE(focused(dialog.password));
    QTest::keyClicks(dialog.password, "pw");
    // The refused text gives way to the new typing; had it stayed, the field would now read
    // "wrongpw".
    EXPECT_EQ(dialog.password->text(), "pw");
    QTest::keyClick(dialog.password, Qt::Key_Return);
    EXPECT_EQ(folder.values().CurrentBook, QStringLiteral("家"));
}
