/*
 * Starts the whole application on a temporary folder, once without a book and once with one.
 * Without a book, start() leads through four modal dialogs, which queued handlers fill in and
 * close, and the results are then read from the main window and the database. With a book, only
 * the dialog for opening it appears.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/Books.h"
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/NewBookFields.h"
#include "core/ui/TfrmNewBook.h"
#include "core/ui/TfrmOpenBook.h"
#include "masterdata/AccountPanel.h"
#include "masterdata/FamilyPanel.h"
#include "masterdata/TfrmNewA.h"
#include "masterdata/TfrmNewF.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Does not check that the button is enabled; a click on a disabled one does nothing and shows up
// only in later checks.
void press(ListFrame *frame, ListFrame::Button which)
{
    frame->button(which)->click();
}

} // namespace

TEST(FirstStart, TheWizardCreatesTheBookItsMemberAndAccountAndOpensIt)
{
    test::TestFolder folder;
    test::UiHarness ui;
    // The four handlers are queued in the order of the dialogs and before start(), which runs them
    // modally and returns only after the last.
    ui.onModal([](QWidget *w) {
        auto *book = qobject_cast<TfrmNewBook *>(w);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->fields->name->text(), QStringLiteral("我家账簿"));
        EXPECT_EQ(book->fields->bookCount->text(), QStringLiteral("目前账簿数：0"));
        book->fields->password->setText("pw");
        book->fields->confirm->setText("px");
        book->nextButton->click(); // refused: the confirmation differs
        book->fields->confirm->setText("pw");
        book->nextButton->click();
    });
    ui.onModal([](QWidget *w) {
        auto *members = qobject_cast<TfrmNewF *>(w);
        ASSERT_NE(members, nullptr);
        press(members->frame(), ListFrame::Add);
        members->panel()->nameEdit()->setText("爸爸");
        press(members->frame(), ListFrame::SaveNew);
        members->nextButton()->click();
    });
    ui.onModal([](QWidget *w) {
        auto *accounts = qobject_cast<TfrmNewA *>(w);
        ASSERT_NE(accounts, nullptr);
        press(accounts->frame(), ListFrame::Add);
        accounts->panel()->typeBox()->setCurrentText("现金");
        // The owner can be chosen only because the previous dialog saved this member.
        accounts->panel()->ownerBox()->setCurrentText("爸爸");
        accounts->panel()->nameEdit()->setText("钱包");
        accounts->panel()->amountEdit()->setText("1234.5");
        press(accounts->frame(), ListFrame::SaveNew);
        accounts->finishButton()->click();
    });
    ui.onModal([](QWidget *w) {
        auto *open = qobject_cast<TfrmOpenBook *>(w);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->bookBox->currentText(), QStringLiteral("我家账簿")) << "the new book is chosen";
        EXPECT_EQ(open->focusWidget(), open->password);
        open->password->setText("pw");
        open->openButton->click();
    });

    AccountApp app(folder.path());
    // Set before start(), so the month's figures do not depend on the real date.
    app.values().TodayText = QStringLiteral("2024-02-10");
    ASSERT_TRUE(app.start());
    EXPECT_EQ(ui.modalTitles, (QStringList{"新建账簿", "家庭成员管理", "账户初始金额", "打开账簿"}));
    // The single message comes from the first, differing confirmation; all later steps must pass
    // silently.
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("新密码与确认密码不一致！")});
    EXPECT_EQ(app.values().CurrentBook, QStringLiteral("我家账簿"));
    EXPECT_EQ(app.mainWindow()->windowTitle(), QStringLiteral("我家账簿"));
    EXPECT_TRUE(app.mainWindow()->toolBar()->isEnabled());
    Database &db = app.dm().db();
    // No dialog asked for categories: the new book brings its 14 income categories along.
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM InD WHERE BName = '我家账簿'"), 14);
    EXPECT_EQ(db.scalarText("SELECT FName FROM SFamily WHERE BName = '我家账簿'"), QStringLiteral("爸爸"));
    EXPECT_EQ(db.scalarText("SELECT AName || FName FROM SAccount WHERE BName = '我家账簿'"), QStringLiteral("钱包爸爸"));
    // The opening amount is logged as 开户, not as an income.
    EXPECT_EQ(db.scalarText("SELECT theType FROM UList WHERE BName = '我家账簿'"), QStringLiteral("开户"));
    // The stored value must be an Argon2id hash, not the typed password.
    EXPECT_TRUE(db.scalarText("SELECT BPass FROM SBook").startsWith(QStringLiteral("$argon2id$")));
    // Without any income there is nothing to divide by, so a dash replaces the percentage.
    EXPECT_TRUE(app.mainWindow()->statusPanel(2)->text().endsWith(QStringLiteral("支出占收入：—")));
}

TEST(FirstStart, WithBooksTheOpenBookDialogComesInstead)
{
    test::TestFolder folder;
    // Created through the folder's own data module before the application opens the same folder.
    Books(folder.dm()).createFirstBook({"家", "", "", ""}, false, false, false);
    test::UiHarness ui;
    AccountApp app(folder.path());
    // Cancelling the dialog still counts as a successful start, but without a current book the
    // toolbar stays disabled.
    ASSERT_TRUE(app.start());
    EXPECT_EQ(ui.modalTitles, QStringList{QStringLiteral("打开账簿")});
    EXPECT_TRUE(app.values().CurrentBook.isEmpty()); // cancelled
    EXPECT_FALSE(app.mainWindow()->toolBar()->isEnabled());
}
