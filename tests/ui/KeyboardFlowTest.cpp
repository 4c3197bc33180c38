// A month of daily use by keyboard: names typed by quick code, the grids' current row, the keys
// of dialogs and entry panels.
#include "core/ui/ListFrame.h"
#include "core/ui/Navigator.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "masterdata/AccountPanel.h"
#include "masterdata/FamilyPanel.h"
#include "masterdata/TfrmNewA.h"
#include "masterdata/TfrmMRX.h"
#include "masterdata/TfrmNewF.h"
#include "plans/TfrmPlan_New.h"
#include "plans/TfrmUWarn.h"
#include "plans/logic/PlanKind.h"
#include "tests/ui/DailyUseFixture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using namespace orvalo;
using orvalo::test::DailyUse;

namespace {

// Expense rows straight into the table: the grid reads them, no balance or log is needed.
void fillExpenses(Database &db, int rows)
{
    // One transaction around the fill, committed once all rows are in.
    Transaction tx(db);
    // The recursive part counts i from 1 to rows, so rows must be at least 1: the first row is
    // produced even for 0. Days stay within 1 to 28 and are valid in any month. For i = 5 the row
    // is dated 2023-06-06, with 50000 stored for 5.00 and the remark 第5条.
    db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
           "INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName, Remark) "
           "SELECT '家', printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 28), '饮食', i * 10000, '现金', '爸爸', "
           "'第' || i || '条' FROM n",
           rows);
    tx.commit();
}

// The grid shows the current row whole and marks it.
void expectShownAndMarked(QTableView *view)
{
    // The fatal check below returns from this helper only; the calling test goes on.
    const QModelIndex current = view->currentIndex();
    ASSERT_TRUE(current.isValid());
    // Relative to the viewport: negative when the row starts above the visible part. Both edges
    // are tested, so a row cut off at the bottom fails too.
    const int top = view->rowViewportPosition(current.row());
    EXPECT_TRUE(top >= 0 && top + view->rowHeight(current.row()) <= view->viewport()->height())
        << "row " << current.row() << " at y " << top;
    EXPECT_TRUE(view->selectionModel()->isRowSelected(current.row(), {})) << "row " << current.row();
}

} // namespace

TEST_F(DailyUse, TheGridFollowsTheNavigatorToTheLastRowOfABigBook)
{
    // A handful of rows and a book far larger than a screen: the second needs real scrolling to
    // reach the last row.
    for (const int rows : {5, 30046}) {
        db().run("DELETE FROM OutTable");
        fillExpenses(db(), rows);
        auto *w = open<TfrmOutTable>("支出 &O");
        ASSERT_NE(w, nullptr);
        w->setFilter({}); // every posting, not this month's only
        QTableView *view = w->frame()->view();
        // Lets the event loop settle the new list before the click; the wait after the click does
        // the same for the scrolling.
        QTest::qWait(20);
        QTest::mouseClick(w->frame()->navigator()->button(Navigator::Last), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(view->currentIndex().row(), rows - 1) << rows;
        expectShownAndMarked(view);
        // The entry panel has to follow the navigator as well, not only the grid. The remarks are
        // numbered, so a panel left on another row would differ.
        EXPECT_EQ(w->panel()->edit("remark")->text(), w->frame()->text("Remark"));
        w->close();
        QTest::qWait(20);
    }
}

TEST_F(DailyUse, AQuickCodeAboutToBeSavedAsANewNameAsksWhichNameWasMeant)
{
    // Quick codes are the pinyin initials: 奖金 is jj, and 中奖奖金 is zjjj, which contains it. Typing
    // jj therefore fits two names and needs a question.
    for (const char *name : {"奖金", "中奖奖金"})
        app->dm().mySaveNew("InD", "IName", name);
    const struct
    {
        int answer;           // the choice taken; -1 withdraws
        const char *saved;    // the category of the posting, empty when nothing is saved
    } cases[] = {{0, "奖金"}, {1, "中奖奖金"}, {2, "jj"}, {-1, ""}}; // withdrawn last
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    for (const auto &c : cases) {
        db().run("DELETE FROM InTable");
        // The round that answers 2 saves jj as a category. Left in place it would be a known name,
        // and the next round would not ask.
        db().run("DELETE FROM InD WHERE IName = 'jj'");
        QTest::keyClick(keyboard(), Qt::Key_N, Qt::AltModifier);
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->panel()->box("category"));
        typeKeys("jj");
        EXPECT_EQ(offered(), (QStringList{"奖金", "中奖奖金"}));
        // With two names on offer, Tab takes neither and leaves jj as typed, which is what makes
        // the save ask.
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        typeKeys("100");
        w->panel()->box("account")->setEditText("现金");
        ui.shown.clear();
        ui.choicesOffered.clear();
        // Choices are numbered from 0: the two fitting names, then the new name at 2. The answer
        // must be queued before Alt+S opens the question.
        ui.choose({c.answer});
        QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
        ASSERT_EQ(ui.choicesOffered, (QList<QStringList>{{"奖金", "中奖奖金", "新增“jj”"}})) << c.answer;
        EXPECT_TRUE(ui.lastText().contains("“jj”")) << ui.lastText().toStdString();
        // After a withdrawal the table is empty, and the missing row reads as an empty text.
        EXPECT_EQ(db().scalarText("SELECT IName FROM InTable"), QString::fromUtf8(c.saved)) << c.answer;
        // Only answer 2 may add jj to the categories; picking an existing name must not leave the
        // code behind as one.
        EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM InD WHERE IName = 'jj'"), c.answer == 2 ? 1 : 0);
    }
    // Withdrawn: still entering, on the box, the text ready to be typed over.
    EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::New);
    EXPECT_EQ(QApplication::focusWidget(), w->panel()->box("category"));
    EXPECT_EQ(w->panel()->box("category")->lineEdit()->selectedText(), "jj");
    click(w->frame()->button(ListFrame::Cancel));

    // A name the list has, or a text that is no quick code, is saved without a question.
    app->dm().mySaveNew("InD", "IName", "jj");
    for (const char *category : {"jj", "年终奖"}) {
        click(w->frame()->button(ListFrame::Add));
        w->panel()->box("category")->setEditText(QString::fromUtf8(category));
        w->panel()->edit("amount")->setText("5");
        w->panel()->box("account")->setEditText("现金");
        ui.choicesOffered.clear();
        click(w->frame()->button(ListFrame::SaveNew));
        EXPECT_TRUE(ui.choicesOffered.isEmpty()) << category;
        EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::Browse) << category;
    }
}

TEST_F(DailyUse, TheExactQuickCodeIsOfferedFirstSoDownAndEnterTakeIt)
{
    // The initials are fyf, qyf, syf and yf. The code yf is contained in all four but equals only
    // that of 衣服, which is added last, so its place at the top cannot come from the order of
    // entry.
    for (const char *name : {"抚养费", "汽油费", "赡养费", "衣服"})
        app->dm().mySaveNew("OutD", "OName", name);
    auto *w = open<TfrmOutTable>("支出 &O");
    ASSERT_NE(w, nullptr);
    click(w->frame()->button(ListFrame::Add));
    QComboBox *category = w->panel()->box("category");
    click(category->lineEdit());
    typeKeys("yf");
    EXPECT_EQ(offered(), (QStringList{"衣服", "抚养费", "汽油费", "赡养费"}));
    // Down moves from the text to the first offer and Enter takes it.
    QTest::keyClick(keyboard(), Qt::Key_Down);
    QTest::keyClick(keyboard(), Qt::Key_Return);
    EXPECT_EQ(category->currentText(), "衣服");
}

TEST_F(DailyUse, TheWizardsPagesSaveWithEnterOrAltSAndTypeNoLetterForIt)
{
    TfrmNewF members(main->context(), {}, main);
    members.show();
    // The key presses go to the widget with the focus, so the window has to be active before the
    // first one.
    QApplication::setActiveWindow(&members);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&members));
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"妈妈", Qt::Key_Return, Qt::NoModifier}, {"奶奶", Qt::Key_S, Qt::AltModifier}};
    // The same step with two ways to save: Enter without a modifier, then Alt+S.
    for (const auto &c : cases) {
        click(members.frame()->button(ListFrame::Add));
        ASSERT_EQ(QApplication::focusWidget(), members.panel()->nameEdit());
        members.panel()->nameEdit()->setText(QString::fromUtf8(c.name));
        QTest::keyClick(keyboard(), c.key, c.modifiers);
        // The newest row by ID is the one just saved. An exact match also shows that the s of
        // Alt+S was not typed into the name.
        EXPECT_EQ(db().scalarText("SELECT FName FROM SFamily ORDER BY ID DESC LIMIT 1"), QString::fromUtf8(c.name));
        EXPECT_EQ(members.frame()->mode(), ListFrame::Mode::Browse) << c.name;
    }
    // Closed before the next window opens, so the two do not compete for the focus.
    members.close();

    TfrmNewA accounts(main->context(), {}, main);
    accounts.show();
    QApplication::setActiveWindow(&accounts);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&accounts));
    click(accounts.frame()->button(ListFrame::Add));
    accounts.panel()->typeBox()->setCurrentText("银行卡");
    accounts.panel()->ownerBox()->setCurrentText("爸爸");
    accounts.panel()->nameEdit()->setText("工资卡");
    // The focus is put into the name field on purpose, as this is where a letter typed by Alt+S
    // would end up.
    accounts.panel()->nameEdit()->setFocus();
    QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(db().scalarText("SELECT AName FROM SAccount WHERE theType = '银行卡'"), "工资卡");
}

TEST_F(DailyUse, TheChoiceBoxesOfTheWizardRemindersAndDefaultItemsTakeQuickCodes)
{
    // Types a code that fits exactly one name and leaves the box with Tab, which then takes that
    // name. This differs from a code with several fits, which Tab leaves as typed. A fatal check
    // ends only this helper, not the test.
    const auto pick = [&](QComboBox *box, const char *typed, const char *name) {
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box) << typed;
        typeKeys(typed);
        EXPECT_EQ(offered(), QStringList{QString::fromUtf8(name)}) << typed;
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(name)) << typed;
    };
    auto *reminders = open<TfrmUWarn>("提醒设置 &W");
    ASSERT_NE(reminders, nullptr);
    click(reminders->frame()->button(ListFrame::Add));
    // Amount and hint are filled so that the save depends on the member alone.
    reminders->amountEdit()->setText("100");
    reminders->hintEdit()->setText("少花");
    pick(reminders->memberBox(), "bb", "爸爸");
    click(reminders->frame()->button(ListFrame::SaveNew));
    EXPECT_EQ(db().scalarText("SELECT FName FROM UWarn"), "爸爸");

    TfrmMRX defaults(main->context(), main);
    defaults.show();
    QApplication::setActiveWindow(&defaults);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&defaults));
    pick(defaults.nameBox(TfrmMRX::Income), "lxsr", "利息收入");
    defaults.nameBox(TfrmMRX::Account)->setEditText("xj"); // typed, not taken: no name
    defaults.save();
    defaults.close();
    // The income was taken by its code; the account xj was only set as text and is stored as
    // empty. In SQL a null would make the whole joined text null, so the trailing slash shows an
    // empty string.
    EXPECT_EQ(db().scalarText("SELECT IName || '/' || AName FROM SMRX"), "利息收入/");

    TfrmNewA accounts(main->context(), {}, main);
    accounts.show();
    QApplication::setActiveWindow(&accounts);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&accounts));
    click(accounts.frame()->button(ListFrame::Add));
    pick(accounts.panel()->typeBox(), "xj", "现金");
    pick(accounts.panel()->ownerBox(), "bb", "爸爸");
    accounts.panel()->nameEdit()->setText("零钱");
    QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(db().scalarText("SELECT theType || FName FROM SAccount WHERE AName = '零钱'"), "现金爸爸");
    // A text that is none of the names is no choice.
    click(accounts.frame()->button(ListFrame::Add));
    // The type is a valid name here, so the message can only be about the owner. The text bbx fits
    // no name and must not be saved as one.
    accounts.panel()->typeBox()->setEditText("现金");
    accounts.panel()->ownerBox()->setEditText("bbx");
    accounts.panel()->nameEdit()->setText("钱包");
    click(accounts.frame()->button(ListFrame::SaveNew));
    EXPECT_EQ(ui.lastText(), "请选择 家庭成员！");
}

TEST_F(DailyUse, ArrowKeysChooseAmongThePlansRadioButtons)
{
    TfrmPlan_New plan(main->context(), main);
    plan.show();
    QApplication::setActiveWindow(&plan);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plan));
    // Both groups number their buttons from 0. From button 0, Right goes to 1, Down to 2 and Up
    // back to 1, checking each button on the way.
    for (QButtonGroup *group : {plan.kinds(), plan.rules()}) {
        group->button(0)->setFocus();
        QTest::keyClick(keyboard(), Qt::Key_Right);
        QTest::keyClick(keyboard(), Qt::Key_Down);
        EXPECT_EQ(group->checkedId(), 2);
        EXPECT_EQ(QApplication::focusWidget(), group->button(2));
        QTest::keyClick(keyboard(), Qt::Key_Up);
        EXPECT_EQ(group->checkedId(), 1);
    }
    // The walk ended on kind 1, so the name label has to show that kind's caption.
    EXPECT_EQ(plan.nameLabel()->text(), PlanKind::all()[1].nameLabel) << "the kind chosen by key shows its names";
}

TEST_F(DailyUse, ShiftF10OpensTheGridsPopupAndEnterWalksThePanelToSave)
{
    auto *w = open<TfrmInTable>("收入 &I");
    ASSERT_NE(w, nullptr);
    w->frame()->view()->setFocus();
    // Shift+F10 is the keyboard's way to the context menu. Escape has to close it again, or the
    // open popup would swallow the keys that follow.
    QTest::keyClick(keyboard(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), w->frame()->popup());
    QTest::keyClick(keyboard(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(keyboard(), Qt::Key_N, Qt::AltModifier);
    EntryPanel *p = w->panel();
    // The fields in the order Enter visits them after the first one of the panel. The save button
    // is last, so the final Enter presses it.
    const QList<QWidget *> order{p->box("category"), p->edit("amount"), p->box("account"), p->box("member"),
                                 p->edit("remark"), w->frame()->button(ListFrame::SaveNew)};
    for (QWidget *next : order) {
        // The category needs two presses of Enter: the first reaches the box, the second takes the
        // offered name and keeps the focus there. The continue skips the common step; the next
        // round's Enter then moves on to the amount.
        if (next == p->box("category")) {
            QTest::keyClick(keyboard(), Qt::Key_Return);
            typeKeys("gz");
            ASSERT_NE(offers(), nullptr);
            QTest::keyClick(keyboard(), Qt::Key_Return); // takes the name, stays
            EXPECT_EQ(QApplication::focusWidget(), next);
            EXPECT_EQ(p->box("category")->currentText(), "工资");
            continue;
        }
        QTest::keyClick(keyboard(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
        // Amount and account are filled as they are reached; member and remark are passed over as
        // they are.
        if (next == p->edit("amount"))
            typeKeys("8");
        if (next == p->box("account"))
            p->box("account")->setEditText("现金");
    }
    QTest::keyClick(keyboard(), Qt::Key_Return);
    EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::Browse) << ui.lastText().toStdString();
    // 8 is stored as 8 × 10000 = 80000, and gz was taken as 工资.
    EXPECT_EQ(db().scalarText("SELECT IName || '/' || IMoney FROM InTable"), "工资/80000");
}
