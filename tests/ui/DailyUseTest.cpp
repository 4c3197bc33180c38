// The windows as a household meets them: a shown, maximised main window driven by real key and
// mouse events through the event loop.
#include "account/AccountApp.h"
#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "entries/logic/Postings.h"
#include "plans/TfrmTXMes.h"
#include "plans/TfrmUWarn_M.h"
#include "plans/logic/Reminders.h"
#include "reports/TfrmA_Q.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"
#include "tests/ui/DailyUseFixture.h"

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
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvalo;

using orvalo::test::DailyUse;

// LXSR and ZHXYK are the pinyin initials of 利息收入 and 招行信用卡. A code stays in the box as plain text
// while its name is offered, so each way of leaving the box has to swap it for the name before
// anything is stored.
TEST_F(DailyUse, QuickCodesTypedKeyByKeyKeepGrowingAndTheOfferIsTakenWithTabOrByLeavingTheBox)
{
    // The helper triggers the menu command, waits briefly and gives null unless exactly one
    // working window is open and it has the requested type, hence the check before the pointer is
    // used.
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    QComboBox *category = w->panel()->box("category");
    QComboBox *account = w->panel()->box("account");

    click(category->lineEdit());
    QTest::keyClicks(category->lineEdit(), "LXSR");
    EXPECT_EQ(category->currentText(), "LXSR"); // offered, not yet taken
    // A single offer is taken by Tab without moving to it first, and the same key press carries
    // the focus on to the amount.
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
    // Backspace and K bring the text back to ZHXYK, so an offer is pending again when the save
    // button is clicked. The save must therefore see the name, not the code.
    QTest::keyClick(account->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(account->lineEdit(), "K");
    click(w->frame()->button(ListFrame::SaveNew));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();

    // Nothing here chooses a member: 爸爸 comes from the default member the fixture sets.
    EXPECT_EQ(db().scalarText("SELECT IName || '|' || AName || '|' || FName FROM InTable"), "利息收入|招行信用卡|爸爸");
    EXPECT_EQ(app->dm().RetAMoney("招行信用卡").toPlain(), "12.50");
    // The fixture creates two income categories and two accounts. A higher count would mean that a
    // typed code, or the start of one, had been saved as a new name.
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM InD"), 2); // no category "SR" or "LXSR"
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM SAccount"), 2);

    // Enter takes the offer as well; a name typed whole is no offer.
    click(w->frame()->button(ListFrame::Add));
    click(category->lineEdit());
    // Lower case works like upper case: gz finds 工资 just as LXSR found 利息收入.
    QTest::keyClicks(category->lineEdit(), "gz");
    QTest::keyClick(category->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "工资");
    // The box is emptied first because committed text is inserted at the cursor and would
    // otherwise be added to the name already there.
    category->setEditText("");
    QInputMethodEvent chinese; // as an input method commits what was typed in pinyin
    chinese.setCommitString("工资");
    // Committed text arrives as one input method event rather than as key presses, so it is sent
    // straight to the line edit. Return must then leave the complete name as it is.
    QApplication::sendEvent(category->lineEdit(), &chinese);
    QTest::keyClick(category->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "工资");
}

// Each round starts from an empty work area, because the opening helper accepts exactly one
// window. A quit button that left its window behind would also fail the next round.
TEST_F(DailyUse, QuitButtonsCloseTheWholeWorkingWindowAndRestoreTheCaption)
{
    for (const char *command : {"家庭成员 &F", "账户管理 &A", "收入 &I", "账户转账 &A"}) {
        QWidget *w = open<QWidget>(command);
        ASSERT_NE(w, nullptr) << command;
        EXPECT_NE(main->windowTitle(), caption) << command; // the maximised child shows in it
        QPushButton *quit = nullptr;
        // The button is found by the start of its caption, so whatever follows 退出, such as a
        // mnemonic, does not matter.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text().startsWith("退出"))
                quit = b;
        ASSERT_NE(quit, nullptr) << command;
        click(quit);
        QTest::qWait(20);
        // The list of subwindows must be empty: closing just the inner widget would leave an empty
        // frame in the work area, and the caption might keep the child's title.
        EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << command;
        EXPECT_EQ(main->windowTitle(), caption) << command;
    }
}

// The reminder has to be stored before the window opens, since opening is what brings up the box.
// Comparing the whole list of titles checks both the wording and that there was one box; its
// month, 2024-02, comes from the fixture's today, 2024-02-10.
TEST_F(DailyUse, AReminderBoxAppearsOnceWhenThePostingWindowOpens)
{
    Reminders(app->dm()).create({"收入", "爸爸", "0", "注意"});
    ASSERT_NE(open<TfrmInTable>("收入 &I"), nullptr);
    // The wait leaves time for the box to appear, and for a second one to show itself if the
    // window asked twice.
    QTest::qWait(100);
    EXPECT_EQ(ui.modalTitles, QStringList{"爸爸 2024-02 收入 提醒"});
}

// Alt+S and Alt+D are sent as real keys while a menu claims the same letter, so the test covers
// how the shortcut is resolved and not just what the buttons do.
TEST_F(DailyUse, TheWindowsOwnMnemonicWinsOverTheMenuBarsAndSavesEndOn新增)
{
    // One posting of 10 is stored beforehand so that the window has a row to modify and later to
    // ask about deleting.
    Postings(app->dm(), PostingKind::income()).save({"2024-02-01", "工资", "10", "现金", "爸爸", ""});
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    // "导入【&D】" shares Alt+D with "删除（&D）"; enabled here as it is once imports exist.
    main->menu("导入【&D】")->menuAction()->setEnabled(true);
    // A disabled menu or entry would not compete for Alt+D, and the conflict under test would not
    // arise.
    for (QAction *a : main->menu("导入【&D】")->actions())
        a->setEnabled(true);

    click(w->frame()->button(ListFrame::Modify));
    QLineEdit *amount = w->panel()->edit("amount");
    click(amount);
    // Without the selection the digits would be inserted into the existing amount instead of
    // replacing it.
    amount->selectAll();
    QTest::keyClicks(amount, "20");
    QTest::keyClick(amount, Qt::Key_S, Qt::AltModifier);
    // The balance goes from 10 to 20, not to 30: a modified posting replaces its old effect on the
    // account instead of adding to it.
    EXPECT_EQ(app->dm().RetAMoney("现金").toPlain(), "20.00");
    EXPECT_EQ(QApplication::focusWidget(), w->frame()->button(ListFrame::Add));

    // The reply is set up before the key press because the question is modal and has to be
    // answered while that key press is still being handled.
    ui.answer({false});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QTest::qWait(20);
    EXPECT_EQ(ui.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    // No popup may be open: had the menu bar won Alt+D, its 导入 menu would be showing now.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Browsing shows each field in a display widget and entering shows it in an input widget. The
// widths are taken in the first state and compared in the second, so the order of the steps
// matters.
TEST_F(DailyUse, TransferFieldsKeepTheirWidthsAndTheTotalsStayReadable)
{
    auto *w = open<TfrmChangeT>("账户转账 &A");
    ASSERT_NE(w, nullptr);
    EntryPanel *p = w->panel();
    QMap<QString, int> browseWidths;
    for (const char *key : {"date", "source", "destination", "member"})
        browseWidths[key] = p->display(key)->width();
    // The picture is taken before 新增 is pressed, as the reference for the comparison at the end.
    const QImage totalsBrowsing = p->sumLabel()->grab().toImage();

    click(w->frame()->button(ListFrame::Add));
    // The event loop must run once the inputs appear, or the widths would be read before the
    // layout has settled.
    QTest::qWait(20);
    for (const char *key : {"date", "source", "destination", "member"}) {
        EXPECT_GE(p->input(key)->width(), 150) << key;
        // An input may be up to a tenth narrower than its display: for a display 200 pixels wide,
        // 180 is enough. The fixed floor of 150 applies even where the display is narrower.
        EXPECT_GE(p->input(key)->width(), browseWidths[key] * 9 / 10) << key;
    }
    // The panel is disabled while browsing, but the totals look the same as while entering.
    EXPECT_EQ(p->sumLabel()->grab().toImage(), totalsBrowsing);
}

TEST_F(DailyUse, SmallDialogsStartOnTheirFirstInputAndEnterPressesTheDefaultButton)
{
    Reminders(app->dm()).create({"支出", "爸爸", "100", "少花"});
    // The dialog is given the record's own ID, read back from the table, so that its save reaches
    // this row.
    const qint64 id = *db().scalarInt("SELECT ID FROM UWarn");
    TfrmUWarn_M dialog(app->dm(), {id, "支出", "爸爸", "100", "少花"}, main);
    // The steps are registered before exec(), which does not return until the dialog closes; they
    // run while it is open.
    ui.onModal([&](QWidget *) {
        EXPECT_EQ(QApplication::focusWidget(), dialog.amountEdit());
        dialog.amountEdit()->selectAll();
        QTest::keyClicks(dialog.amountEdit(), "300");
        QTest::keyClick(dialog.amountEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ui.texts(), QStringList{"提醒修改 保存成功！"});
    // Amounts are stored as whole numbers of ten-thousandths: 300 becomes 300 × 10000 = 3000000.
    EXPECT_EQ(db().scalarText("SELECT WMoney FROM UWarn"), "3000000");
}

TEST_F(DailyUse, TheReminderBoxKeepsTheAmountsOnOneLine)
{
    TfrmTXMes box({"爸爸 2024-02 支出 提醒",
                   {"爸爸：", "每月提醒金额：1,234,567,890.00，本月记账金额：1,234,567,890.00。", "少花"}},
                  main);
    // The box is shown without its own modal loop, so the test can go on and measure it.
    box.show();
    QTest::qWait(20);
    QLabel *amounts = box.lines()[1];
    // Wrapped text would need at least two line spacings of height. The width check below adds
    // that the single line is not cut off either.
    EXPECT_LT(amounts->height(), 2 * amounts->fontMetrics().lineSpacing());
    EXPECT_GE(amounts->width(), amounts->fontMetrics().horizontalAdvance(amounts->text()));
}

TEST_F(DailyUse, QtsOwnTextsAreChineseAndMenusWithCommandsAreEnabled)
{
    QMessageBox box(QMessageBox::Question, "删除", "确认？", QMessageBox::Yes | QMessageBox::No);
    // The captions are supplied by Qt, so they are Chinese when its translation is loaded. The
    // test looks for the character inside the caption because a mnemonic may stand beside it.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains("是")) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains("否"));

    EXPECT_TRUE(main->menu("收支报表 &F")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("计划【&P】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("导入【&D】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("基础设置【&B】")->menuAction()->isEnabled());
    EXPECT_TRUE(main->menu("记账【&W】")->menuAction()->isEnabled());
}

// The dashboard pictures act as links: a click opens a query window, and for the two card pictures
// the account query arrives with its kind already chosen and ticked.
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
    // With this one account made a credit card, the two kinds give different totals: 1 for 信用卡 and
    // 0 for 银行卡.
    app->dm().db().exec("UPDATE SAccount SET theType = '信用卡' WHERE AName = '招行信用卡'");
    for (const auto &c : cases) {
        QLabel *picture = main->dashboard()->picture(QString::fromUtf8(c.picture));
        ASSERT_NE(picture, nullptr) << c.picture;
        QTest::mouseClick(picture, Qt::LeftButton);
        QTest::qWait(20);
        const QList<QMdiSubWindow *> open = main->mdiArea()->subWindowList();
        ASSERT_EQ(open.size(), 1) << c.picture;
        EXPECT_EQ(open.first()->widget()->windowTitle(), QString::fromUtf8(c.title));
        // The debt and investment cases carry no kind, so the checks that need the account query
        // window are skipped for them.
        if (c.accountKind) {
            auto *w = qobject_cast<TfrmA_Q *>(open.first()->widget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->box("kind")->currentText(), QString::fromUtf8(c.accountKind));
            EXPECT_TRUE(w->tick("kind")->isChecked());
            EXPECT_FALSE(w->exportButton()->isEnabled()); // until 查询 is pressed
            // The total is filled in as soon as the window opens, although export still waits for
            // the query button.
            const QString count = QString::fromUtf8(c.accountKind) == "信用卡" ? "账户记录：1" : "账户记录：0";
            EXPECT_EQ(w->totalLabels()[0]->text(), count);
        }
        // The window is closed so that the next picture again finds an empty work area and the
        // count of one proves that its click opened something.
        open.first()->close();
        QTest::qWait(20);
    }
}

// While a list is open the key press goes to the popup, not to the window that owns the button.
// Alt+S must therefore take the offered name, close the list and still reach the save button.
TEST_F(DailyUse, AnAltKeyOverAnOfferTakesTheNameAndPressesTheWindowsButton)
{
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    click(w->panel()->box("account")->lineEdit());
    // The target is looked up anew for each character: the first goes to the line edit, and once
    // the list has opened the next goes to the popup.
    typeKeys("XJ");
    QTest::keyClick(keyboard(), Qt::Key_Return);
    click(w->panel()->edit("amount"));
    typeKeys("10");
    click(w->panel()->box("category")->lineEdit());
    typeKeys("GZ");
    ASSERT_EQ(offered(), QStringList{"工资"});
    // If the popup treated this as ordinary typing, the box would read GZs and be saved under that
    // name.
    QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
    QTest::qWait(20);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString() << " with "
                                    << w->panel()->box("category")->currentText().toStdString() << " "
                                    << w->panel()->edit("amount")->text().toStdString();
    EXPECT_EQ(db().scalarText("SELECT IName FROM InTable"), "工资");
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM InD"), 2); // no category "GZs"
    // Being back in browse mode shows that the save went through and did not stop at the entry
    // form.
    EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::Browse);
    EXPECT_EQ(offers(), nullptr);
}

// One window is used throughout, and each part clears the category box before typing a new code.
// The incomplete codes left behind on the way must not turn up among the saved categories at the
// end.
TEST_F(DailyUse, SeveralMatchesOfferAListInPinyinOrderThatTypingNarrowsAndKeysOrAClickChooseFrom)
{
    app->values().ListOrder = "2"; // by name
    // The names are stored out of order, so the expected order can come from sorting alone.
    for (const char *name : {"购买数码产品", "购买家具", "电费", "购买家电"})
        app->dm().mySaveNew("OutD", "OName", name);
    auto *w = open<TfrmOutTable>("支出 &O");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    QComboBox *category = w->panel()->box("category");
    // Clearing the text directly sends no key presses; the click then gives the box the focus, so
    // that typing starts in the right place.
    const auto retype = [&](const QString &text) {
        category->setEditText("");
        click(category->lineEdit());
        typeKeys(text);
    };

    retype("GM");
    EXPECT_EQ(offered(), (QStringList{"购买家电", "购买家具", "购买数码产品"})); // dian, ju, shu
    // GMJ keeps 家电 and 家具, which both start with jia, and drops 数码.
    typeKeys("J");
    EXPECT_EQ(offered(), (QStringList{"购买家电", "购买家具"}));
    // The first Down enters the list at 购买家电 and the second moves to 购买家具, the name Return takes
    // below.
    QTest::keyClick(keyboard(), Qt::Key_Down);
    QTest::keyClick(keyboard(), Qt::Key_Down);
    EXPECT_EQ(category->currentText(), "GMJ") << "moving in the list chooses nothing yet";
    QTest::keyClick(keyboard(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "购买家具");
    EXPECT_EQ(offers(), nullptr);
    EXPECT_TRUE(category->hasFocus());

    // Tab takes the name moved to and goes on; without one it leaves the text as typed.
    retype("GM");
    QTest::keyClick(keyboard(), Qt::Key_Down);
    QTest::keyClick(keyboard(), Qt::Key_Tab);
    EXPECT_EQ(category->currentText(), "购买家电");
    EXPECT_EQ(QApplication::focusWidget(), w->panel()->edit("amount"));
    retype("GM");
    // With several matches and none moved to, Tab has no name to take. This differs from a single
    // offer, which Tab takes directly.
    QTest::keyClick(keyboard(), Qt::Key_Tab);
    EXPECT_EQ(category->currentText(), "GM");
    EXPECT_EQ(QApplication::focusWidget(), w->panel()->edit("amount"));
    EXPECT_EQ(offers(), nullptr);

    // A click on a name takes it.
    retype("d");
    ASSERT_EQ(offered(), (QStringList{"电费", "购买家电"}));
    QAbstractItemView *list = offers();
    // Item positions are relative to the list's viewport, so the click is sent there. Row 1 is the
    // second name, 购买家电.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(category->currentText(), "购买家电");
    EXPECT_EQ(offers(), nullptr);

    // Many matches: the list stays within the screen; typing on narrows it.
    for (int i = 1; i <= 80; ++i)
        app->dm().mySaveNew("OutD", "OName", QStringLiteral("项目%1").arg(i));
    retype("XM");
    list = offers();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->model()->rowCount(), 5);
    // The list is cut short: it holds fewer rows than the 80 names that match XM.
    EXPECT_LT(list->model()->rowCount(), 80);
    EXPECT_LE(list->window()->height(), list->screen()->availableGeometry().height());
    typeKeys("7");
    const QStringList narrowed = offered();
    // The 7 must follow XM directly, so 项目17 (XM17) does not match: one name plus the ten from 70
    // to 79 makes 11.
    EXPECT_EQ(narrowed.size(), 11) << narrowed.join(' ').toStdString(); // 项目7, 项目70 to 项目79
    for (const QString &name : narrowed)
        EXPECT_TRUE(name.startsWith("项目7")) << name.toStdString();
    QTest::keyClick(keyboard(), Qt::Key_Escape);
    EXPECT_EQ(category->currentText(), "XM7");

    // Saved as typed, the typed text becomes a name only when the user kept it.
    category->setEditText("购买家具");
    w->panel()->box("account")->setEditText("现金");
    click(w->panel()->edit("amount"));
    typeKeys("5");
    QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    EXPECT_EQ(db().scalarText("SELECT OName FROM OutTable"), "购买家具");
    // The patterns cover the codes typed above: GM, GMJ, XM, XM7 and d.
    EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM OutD WHERE OName LIKE 'G%' OR OName LIKE 'X%' OR OName = 'd'"), 0);
}

// The windows are not closed between cases, yet the helper that finds the working window accepts
// exactly one, so each opening must also replace the window before it.
TEST_F(DailyUse, EveryWindowOpenedTakesTheFocusWhateverOpenedIt)
{
    Reminders(app->dm()).create({"收入", "爸爸", "0", "注意"}); // a box shows as the income window opens
    const auto toolButton = [this](const QString &text) {
        for (QAction *a : main->toolBar()->actions())
            if (a->iconText() == text)
                return main->toolBar()->widgetForAction(a);
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the QWidget pointer returned above.
        return static_cast<QWidget *>(nullptr);
    };
    const auto clickTool = [&](const QString &text) {
        QWidget *button = toolButton(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const struct
    {
        const char *how;
        std::function<void()> open;
        const char *title;
        bool entry;
    } cases[] = {
        {"Ctrl+I", [&] { QTest::keyClick(main, Qt::Key_I, Qt::ControlModifier); }, "收入", true},
        {"toolbar 支出", [&] { clickTool("支出"); }, "支出", true},
        {"Ctrl+A", [&] { QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier); }, "转账", true},
        {"toolbar 家庭成员", [&] { clickTool("家庭成员"); }, "家庭成员管理", false},
        {"menu 收入查询", [&] { main->command(MenuCommand::IncomeQuery)->trigger(); }, "收入查询", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Titles from the previous case are dropped so that the count below belongs to this
        // opening alone.
        ui.modalTitles.clear();
        c.open();
        QTest::qWait(50);
        QWidget *w = child(main);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "active: " << (QApplication::activeWindow() ? "main" : "none") << ", in main: "
                                  << (main->focusWidget() ? main->focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(w->isAncestorOf(focus)) << focus->metaObject()->className();
        // The focus must be on the table itself. Merely being somewhere inside the window would
        // satisfy the check before this one.
        EXPECT_NE(qobject_cast<QTableView *>(focus), nullptr) << focus->metaObject()->className();
        if (!c.entry)
            continue;
        if (QString::fromUtf8(c.title) == "收入") {
            EXPECT_EQ(ui.modalTitles.size(), 1) << "the reminder box came and gave the focus back";
        }
        auto *entry = qobject_cast<EntryWindow *>(w);
        ASSERT_NE(entry, nullptr);
        // The key is sent to whatever has the focus, so it also proves that the window's shortcuts
        // work straight after opening, without a click first.
        QTest::keyClick(keyboard(), Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(entry->frame()->mode(), ListFrame::Mode::New);
        EXPECT_TRUE(entry->panel()->input("date")->hasFocus());
    }
}

// A plain QDateEdit steps through year, month and day with Tab. Here one Tab leaves the whole
// field, and typed digits fill the complete date wherever the field was clicked.
TEST_F(DailyUse, TabLeavesADateFieldAtOnceAndADateTypedAnywhereInItSetsIt)
{
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    QDateEdit *date = w->panel()->picker();
    QComboBox *category = w->panel()->box("category");
    ASSERT_TRUE(date->hasFocus());
    const QDate today = date->date();

    QTest::keyClick(keyboard(), Qt::Key_Tab);
    EXPECT_TRUE(category->hasFocus());
    // These digits belong to the category box now; the date must not pick them up.
    typeKeys("320");
    EXPECT_EQ(date->date(), today);
    // Going backwards follows the same rule: one Backtab enters the date field and the next leaves
    // it.
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(date->hasFocus());
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(date->hasFocus());

    // The cases build on one another: the impossible 20261399 (month 13, day 99) must leave the
    // 2026-03-20 set by the case before it. The last is a leap day, valid in 2024 but not in the
    // year shown until then.
    const struct
    {
        int x; // where the field is clicked
        const char *typed;
        QDate expected;
    } cases[] = {
        {8, "20261001", {2026, 10, 1}},                // on the year
        {date->width() / 2, "2026-03-20", {2026, 3, 20}}, // past the day
        {8, "20261399", {2026, 3, 20}},                // no such date: unchanged
        {8, "20240229", {2024, 2, 29}},
    };
    // A click goes to the widget under the pointer: the field's own line edit.
    const auto clickAt = [date](int x) {
        const QPoint at(x, date->height() / 2);
        QWidget *under = date->childAt(at);
        QTest::mouseClick(under ? under : date, Qt::LeftButton, {}, under ? under->mapFrom(date, at) : at);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        clickAt(c.x);
        ASSERT_TRUE(date->hasFocus());
        typeKeys(c.typed);
        EXPECT_EQ(date->date(), c.expected) << date->date().toString(Qt::ISODate).toStdString() << " "
                                            << QApplication::focusWidget()->metaObject()->className();
    }
    // The arrow keys still step a part of the date.
    clickAt(8);
    QTest::keyClick(keyboard(), Qt::Key_Up);
    EXPECT_EQ(date->date().year(), 2025);
    EXPECT_EQ(date->date().month(), 2);
}
