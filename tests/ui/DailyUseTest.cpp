// The windows as a household meets them: a shown, maximised main window driven by real key and
// mouse events through the event loop.
#include "account/AccountApp.h"
#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmInTable.h"
#include "entries/logic/Postings.h"
#include "plans/TfrmTXMes.h"
#include "plans/TfrmUWarn_M.h"
#include "plans/logic/Reminders.h"
#include "reports/TfrmA_Q.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class DailyUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        app = std::make_unique<AccountApp>(folder.path());
        app->values().TodayText = "2024-02-10";
        ASSERT_TRUE(app->start()); // the open-book dialog is dismissed by the harness
        main = app->mainWindow();
        app->values().CurrentBook = "家";
        TfrmDM &dm = app->dm();
        dm.NewFamily("爸爸");
        dm.NewAccount("现金", "爸爸");
        dm.NewAccount("招行信用卡", "爸爸");
        dm.mySaveNew("InD", "IName", "工资");
        dm.mySaveNew("InD", "IName", "利息收入");
        app->values().DefaultItems.FName = "爸爸";
        dm.myShow(true);
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        QApplication::setActiveWindow(main);
        caption = main->windowTitle();
        ui.modalTitles.clear();
    }

    template <typename Window>
    Window *open(const char *command)
    {
        main->command(QString::fromUtf8(command))->trigger();
        QTest::qWait(20);
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        return open.size() == 1 ? qobject_cast<Window *>(open.first()->widget()) : nullptr;
    }

    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    Database &db() { return app->dm().db(); }

    test::TestFolder folder;
    test::UiHarness ui;
    std::unique_ptr<AccountApp> app;
    TfrmMain *main = nullptr;
    QString caption;
};

} // namespace

TEST_F(DailyUse, QuickCodesTypedKeyByKeyKeepGrowingAndTheOfferIsTakenWithTabOrByLeavingTheBox)
{
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    QComboBox *category = w->panel()->box("category");
    QComboBox *account = w->panel()->box("account");

    click(category->lineEdit());
    QTest::keyClicks(category->lineEdit(), "LXSR");
    EXPECT_EQ(category->currentText(), "LXSR"); // offered, not yet taken
    QTest::keyClick(category->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(category->currentText(), "利息收入");
    EXPECT_EQ(QApplication::focusWidget(), w->panel()->edit("amount"));
    QTest::keyClicks(QApplication::focusWidget(), "12.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    EXPECT_TRUE(account->hasFocus());
    QTest::keyClicks(account->lineEdit(), "ZHXYK");
    EXPECT_EQ(account->currentText(), "ZHXYK");
    // Escape withdraws the offer; typing on offers it again; the click on 保存 leaves the box.
    QTest::keyClick(account->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(account->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(account->lineEdit(), "K");
    click(w->frame()->button(ListFrame::SaveNew));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();

    EXPECT_EQ(db().scalarText("SELECT IName || '|' || AName || '|' || FName FROM InTable"), "利息收入|招行信用卡|爸爸");
    EXPECT_EQ(app->dm().RetAMoney("招行信用卡").toPlain(), "12.50");
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM InD"), 2); // no category "SR" or "LXSR"
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM SAccount"), 2);

    // Enter takes the offer as well; a name typed whole is no offer.
    click(w->frame()->button(ListFrame::Add));
    click(category->lineEdit());
    QTest::keyClicks(category->lineEdit(), "gz");
    QTest::keyClick(category->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "工资");
    category->setEditText("");
    QInputMethodEvent chinese; // as an input method commits what was typed in pinyin
    chinese.setCommitString("工资");
    QApplication::sendEvent(category->lineEdit(), &chinese);
    QTest::keyClick(category->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "工资");
}

TEST_F(DailyUse, QuitButtonsCloseTheWholeWorkingWindowAndRestoreTheCaption)
{
    for (const char *command : {"家庭成员 &F", "账户管理 &A", "收入 &I", "账户转账 &A"}) {
        QWidget *w = open<QWidget>(command);
        ASSERT_NE(w, nullptr) << command;
        EXPECT_NE(main->windowTitle(), caption) << command; // the maximised child shows in it
        QPushButton *quit = nullptr;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text().startsWith("退出"))
                quit = b;
        ASSERT_NE(quit, nullptr) << command;
        click(quit);
        QTest::qWait(20);
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << command;
        EXPECT_EQ(main->windowTitle(), caption) << command;
    }
}

TEST_F(DailyUse, AReminderBoxAppearsOnceWhenThePostingWindowOpens)
{
    Reminders(app->dm()).create({"收入", "爸爸", "0", "注意"});
    ASSERT_NE(open<TfrmInTable>("收入 &I"), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(ui.modalTitles, QStringList{"爸爸 2024-02 收入 提醒"});
}

TEST_F(DailyUse, TheWindowsOwnMnemonicWinsOverTheMenuBarsAndSavesEndOn新增)
{
    Postings(app->dm(), PostingKind::income()).save({"2024-02-01", "工资", "10", "现金", "爸爸", ""});
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    // "导入【&D】" shares Alt+D with "删除（&D）"; enabled here as it is once imports exist.
    main->menu("导入【&D】")->menuAction()->setEnabled(true);
    for (QAction *a : main->menu("导入【&D】")->actions())
        a->setEnabled(true);

    click(w->frame()->button(ListFrame::Modify));
    QLineEdit *amount = w->panel()->edit("amount");
    click(amount);
    amount->selectAll();
    QTest::keyClicks(amount, "20");
    QTest::keyClick(amount, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(app->dm().RetAMoney("现金").toPlain(), "20.00");
    EXPECT_EQ(QApplication::focusWidget(), w->frame()->button(ListFrame::Add));

    ui.answer({false});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QTest::qWait(20);
    EXPECT_EQ(ui.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DailyUse, TransferFieldsKeepTheirWidthsAndTheTotalsStayReadable)
{
    auto *w = open<TfrmChangeT>("账户转账 &A");
    ASSERT_NE(w, nullptr);
    EntryPanel *p = w->panel();
    QMap<QString, int> browseWidths;
    for (const char *key : {"date", "source", "destination", "member"})
        browseWidths[key] = p->display(key)->width();
    const QImage totalsBrowsing = p->sumLabel()->grab().toImage();

    click(w->frame()->button(ListFrame::Add));
    QTest::qWait(20);
    for (const char *key : {"date", "source", "destination", "member"}) {
        EXPECT_GE(p->input(key)->width(), 150) << key;
        EXPECT_GE(p->input(key)->width(), browseWidths[key] * 9 / 10) << key;
    }
    // The panel is disabled while browsing, but the totals look the same as while entering.
    EXPECT_EQ(p->sumLabel()->grab().toImage(), totalsBrowsing);
}

TEST_F(DailyUse, SmallDialogsStartOnTheirFirstInputAndEnterPressesTheDefaultButton)
{
    Reminders(app->dm()).create({"支出", "爸爸", "100", "少花"});
    const qint64 id = *db().scalarInt("SELECT ID FROM UWarn");
    TfrmUWarn_M dialog(app->dm(), {id, "支出", "爸爸", "100", "少花"}, main);
    ui.onModal([&](QWidget *) {
        EXPECT_EQ(QApplication::focusWidget(), dialog.amountEdit());
        dialog.amountEdit()->selectAll();
        QTest::keyClicks(dialog.amountEdit(), "300");
        QTest::keyClick(dialog.amountEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ui.texts(), QStringList{"提醒修改 保存成功！"});
    EXPECT_EQ(db().scalarText("SELECT WMoney FROM UWarn"), "3000000");
}

TEST_F(DailyUse, TheReminderBoxKeepsTheAmountsOnOneLine)
{
    TfrmTXMes box({"爸爸 2024-02 支出 提醒",
                   {"爸爸：", "每月提醒金额：1,234,567,890.00，本月记账金额：1,234,567,890.00。", "少花"}},
                  main);
    box.show();
    QTest::qWait(20);
    QLabel *amounts = box.lines()[1];
    EXPECT_LT(amounts->height(), 2 * amounts->fontMetrics().lineSpacing());
    EXPECT_GE(amounts->width(), amounts->fontMetrics().horizontalAdvance(amounts->text()));
}

TEST_F(DailyUse, QtsOwnTextsAreChineseAndMenusWithCommandsAreEnabled)
{
    QMessageBox box(QMessageBox::Question, "删除", "确认？", QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains("是")) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains("否"));

    EXPECT_TRUE(main->menu("收支报表 &F")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("计划【&P】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("导入【&D】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("基础设置【&B】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("记账【&W】")->menuAction()->isEnabled());
}

TEST_F(DailyUse, PicturesOpenTheQueriesBehindTheirFigures)
{
    const struct
    {
        const char *picture;
        const char *title;
        const char *accountKind; // the account query opens on it
    } cases[] = {
        {"债务________________________", "债务查询", nullptr},
        {"投资________________________", "投资查询", nullptr},
        {"银行卡______________________", "账户查询", "银行卡"},
        {"信用卡______________________", "账户查询", "信用卡"},
    };
    app->dm().db().exec("UPDATE SAccount SET theType = '信用卡' WHERE AName = '招行信用卡'");
    for (const auto &c : cases) {
        QLabel *picture = main->dashboard()->picture(QString::fromUtf8(c.picture));
        ASSERT_NE(picture, nullptr) << c.picture;
        QTest::mouseClick(picture, Qt::LeftButton);
        QTest::qWait(20);
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        ASSERT_EQ(open.size(), 1) << c.picture;
        EXPECT_EQ(open.first()->widget()->windowTitle(), QString::fromUtf8(c.title));
        if (c.accountKind) {
            auto *w = qobject_cast<TfrmA_Q *>(open.first()->widget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->box("kind")->currentText(), QString::fromUtf8(c.accountKind));
            EXPECT_TRUE(w->tick("kind")->isChecked());
            EXPECT_FALSE(w->exportButton()->isEnabled()); // until 查询 is pressed
            const QString count = QString::fromUtf8(c.accountKind) == "信用卡" ? "账户记录：1" : "账户记录：0";
            EXPECT_EQ(w->totalLabels()[0]->text(), count);
        }
        open.first()->close();
        QTest::qWait(20);
    }
}
