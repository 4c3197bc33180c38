/*
 * Checks the reminder windows from end to end: the list window that adds, switches, edits and
 * deletes reminders, the boxes that open when a reminder fires, the dialog for the reminder sound,
 * and the menu commands that lead to them. The fixture prepares two books and two family members,
 * and the tests look at results both in the window and in the UWarn table. Message boxes and modal
 * dialogs run through the harness: answers and handlers have to be queued before the action that
 * opens the dialog, and the texts and titles it recorded are compared afterwards.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "plans/ReminderBoxes.h"
#include "plans/SoundPlayer.h"
#include "plans/TfrmSound.h"
#include "plans/TfrmTXMes.h"
#include "plans/TfrmUWarn.h"
#include "plans/TfrmUWarn_M.h"
#include "plans/logic/Reminders.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// The helpers act on the same folder that the windows get through ctx, so a row added here shows
// in a window opened afterwards.
class ReminderWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().CurrentBook = "家";
        // The members are inserted directly, in the order 小明, 小红, and just for 家. The member box
        // of the window offers these two.
        for (const char *member : {"小明", "小红"})
            db().run("INSERT INTO SFamily (FName, BName, thePY) VALUES (?, '家', '')", QString::fromUtf8(member));
    }

    Database &db() { return folder.db(); }
    QString scalar(const QString &sql) { return db().scalarText(sql); }
    // Saves through the reminder logic in the current book, without going through the window and
    // its checks. The returned id is what setEnabled needs later.
    qint64 add(const QString &kind, const QString &member, const QString &amount, const QString &hint = "提示")
    {
        return Reminders(folder.dm()).create({kind, member, amount, hint});
    }

    // Asks the window for its focus widget instead of asking the widget whether it has the focus.
    // That also works while the window is not the active one, as can happen in a test run.
    static bool focused(QWidget *widget) { return widget->window()->focusWidget() == widget; }

    // ASSERT_TRUE leaves just this helper when it fails, and it compiles only in a function that
    // returns void. The calling test goes on after a missing menu item.
    static void popup(ListFrame *frame, const QString &caption)
    {
        ASSERT_TRUE(test::triggerItem(frame->popup(), caption)) << caption.toStdString();
    }

    static QStringList column(ListFrame *frame, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < frame->model()->rowCount(); ++r)
            values << frame->model()->text(r, name);
        return values;
    }

    // The cast is unchecked, so the caller must pass a TfrmTXMes.
    static QStringList labels(QWidget *box)
    {
        QStringList texts;
        for (QLabel *label : static_cast<TfrmTXMes *>(box)->lines())
            texts << label->text();
        return texts;
    }

    // Declared ahead of ctx, which is initialised from it; members are built in the order of
    // declaration.
    test::TestFolder folder;
    test::UiHarness ui;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {},
                      [](bool) {}, [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(ReminderWindows, ListShowsTheBookSortedAndOpensInBrowseMode)
{
    add("收入", "小红", "10");
    add("支出", "小明", "20");
    add("收入", "小明", "30.5", "买书");
    // One reminder goes to the other book and must stay out of the list. The current book is set
    // back before the window opens.
    folder.values().CurrentBook = "别家";
    add("收入", "老王", "40");
    folder.values().CurrentBook = "家";

    TfrmUWarn w(ctx);
    ListFrame *f = w.frame();
    EXPECT_EQ(w.windowTitle(), "提醒设置");
    EXPECT_EQ(w.group()->title(), "提醒信息");
    EXPECT_FALSE(w.group()->isEnabled());
    // Only the first entry spells out std::pair; it fixes the type to which the other entries
    // convert.
    for (auto [button, enabled] : {std::pair{ListFrame::Add, true}, {ListFrame::Remove, true}, {ListFrame::Close, true},
                                   {ListFrame::SaveNew, false}, {ListFrame::Cancel, false}})
        EXPECT_EQ(f->button(button)->isEnabled(), enabled) << f->button(button)->text().toStdString();
    // Changing a row goes through 修改 in the popup menu, so the frame has no such button and gives
    // a null pointer for it.
    EXPECT_EQ(f->button(ListFrame::Modify), nullptr);

    QStringList kinds;
    for (QAbstractButton *radio : w.kinds()->buttons())
        kinds << radio->text();
    EXPECT_EQ(kinds, (QStringList{"收入", "支出", "债务", "债权", "投资"}));
    // This preselected kind matters to the test that saves a new reminder without touching the
    // radio buttons.
    EXPECT_EQ(w.kinds()->checkedButton()->text(), "支出");

    QStringList titles;
    // The model also holds columns that the view hides, so hidden ones are skipped to compare what
    // the user sees.
    for (int c = 0; c < f->model()->columnCount(); ++c)
        if (!f->view()->isColumnHidden(c))
            titles << f->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"提醒类别", "家庭成员", "提醒金额", "提醒提示", "状态"}));
    // 支出 comes first although 收入 is the first radio button, so the list does not follow the order
    // of the buttons.
    EXPECT_EQ(column(f, "theType"), (QStringList{"支出", "收入", "收入"}));
    EXPECT_EQ(column(f, "FName"), (QStringList{"小明", "小红", "小明"})); // members by pinyin: xiaohong, xiaoming
    EXPECT_EQ(f->view()->toolTip(), "亲，鼠标右键 有惊喜哟！");

    QStringList items;
    for (QAction *action : f->popup()->actions())
        items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"启用 &S", "停用 &E", "-", "修改 &M"}));

    // Row 2 is 收入 for 小明, the third in the sorted list. Making it current has to load the fields
    // even though the group is disabled, and 30.5 is shown with two decimals.
    f->view()->setCurrentIndex(f->model()->index(2, 0));
    EXPECT_EQ(w.amountEdit()->text(), "30.50");
    EXPECT_EQ(w.hintEdit()->text(), "买书");
    EXPECT_EQ(w.memberBox()->currentText(), "小明");
    EXPECT_EQ(w.memberBox()->count(), 2);
}

TEST_F(ReminderWindows, NewReminderIsValidatedInOrderRefusedTwiceAndSaved)
{
    TfrmUWarn w(ctx);
    w.show();
    ListFrame *f = w.frame();
    f->button(ListFrame::Add)->click();
    EXPECT_TRUE(w.group()->isEnabled());
    EXPECT_FALSE(f->view()->isEnabled());
    EXPECT_FALSE(f->button(ListFrame::Add)->isEnabled());
    EXPECT_FALSE(f->button(ListFrame::Remove)->isEnabled());
    EXPECT_TRUE(f->button(ListFrame::SaveNew)->isEnabled());
    EXPECT_TRUE(f->button(ListFrame::Cancel)->isEnabled());

    const struct
    {
        int member; // index in the family list, -1 none
        const char *amount, *hint, *message;
        // Each step passes the checks of the steps before it and fails at the next one, which pins
        // the order: member, empty amount, invalid amount, hint. The field is the one that must
        // get the focus after the message.
        QWidget *field;
    } steps[] = {
        {-1, "", "", "请选择 家庭成员！", w.memberBox()},
        {0, "", "", "提醒金额 不能为空！请重新录入！", w.amountEdit()},
        {0, "..", "提示", "提醒金额 只能是不小于0的数字！请重新录入！", w.amountEdit()},
        {0, "500", "  ", "提醒提示  不能为空！请重新录入！", w.hintEdit()},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.message);
        w.memberBox()->setCurrentIndex(s.member);
        w.amountEdit()->setText(s.amount);
        w.hintEdit()->setText(s.hint);
        f->button(ListFrame::SaveNew)->click();
        EXPECT_EQ(ui.lastText(), s.message);
        EXPECT_TRUE(focused(s.field));
        // A refused save keeps the window in New mode, so the input is not lost and can be
        // corrected.
        EXPECT_EQ(f->mode(), ListFrame::Mode::New);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM UWarn"), "0");

    // The member and the amount of 500 are still there from the last refused step, so the hint is
    // all that is missing. The spaces around it are trimmed before saving.
    w.hintEdit()->setText(" 少吃零食 ");
    f->button(ListFrame::SaveNew)->click();
    EXPECT_EQ(f->mode(), ListFrame::Mode::Browse);
    // Joining the columns checks the whole row in one comparison. 500 is stored as 5000000, since
    // amounts are kept in ten-thousandths.
    EXPECT_EQ(scalar("SELECT theType || FName || WMoney || Remark || theState || BName FROM UWarn"),
              "支出小明5000000少吃零食启用家");
    EXPECT_EQ(column(f, "Remark"), QStringList{"少吃零食"});

    // The amount and the hint differ from the saved reminder and yet it is refused: kind and
    // member alone make a duplicate. The count shows that the refusal gives exactly one message.
    const int shownBefore = ui.shown.size();
    f->button(ListFrame::Add)->click();
    w.memberBox()->setCurrentIndex(0);
    w.amountEdit()->setText("1");
    w.hintEdit()->setText("再来");
    f->button(ListFrame::SaveNew)->click();
    EXPECT_EQ(ui.shown.size(), shownBefore + 1);
    EXPECT_EQ(ui.lastText(), "提醒 添加重复！");
    EXPECT_EQ(f->mode(), ListFrame::Mode::New);

    // Switching the kind is enough to make the same input acceptable, and the save that follows
    // adds no message.
    w.kinds()->buttons()[0]->click(); // 收入
    f->button(ListFrame::SaveNew)->click();
    EXPECT_EQ(f->mode(), ListFrame::Mode::Browse);
    EXPECT_EQ(ui.shown.size(), shownBefore + 1);
    EXPECT_EQ(column(f, "theType"), (QStringList{"支出", "收入"}));

    // Cancel drops the new row and shows the current one again.
    f->button(ListFrame::Add)->click();
    w.hintEdit()->setText("不要了");
    f->button(ListFrame::Cancel)->click();
    EXPECT_EQ(f->mode(), ListFrame::Mode::Browse);
    EXPECT_NE(w.hintEdit()->text(), "不要了");
    // Both saved reminders are still there, and the cancelled one was not written.
    EXPECT_EQ(scalar("SELECT count(*) FROM UWarn"), "2");
}

TEST_F(ReminderWindows, PopupSwitchesStateModifiesAndTheRowCanBeDeleted)
{
    add("支出", "小明", "100", "旧提示");
    TfrmUWarn w(ctx);
    ListFrame *f = w.frame();
    // The test chooses no row, so the window has to open with its single row already current for
    // the popup to act on.
    popup(f, "停用 &E");
    EXPECT_EQ(column(f, "theState"), QStringList{"停用"});
    popup(f, "启用 &S");
    EXPECT_EQ(column(f, "theState"), QStringList{"启用"});

    // The handler runs while the dialog is open and has to be registered before the menu item is
    // triggered, because that call returns only after the dialog has closed.
    ui.onModal([&](QWidget *dialog) {
        auto *m = qobject_cast<TfrmUWarn_M *>(dialog);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->windowTitle(), "预警修改");
        EXPECT_EQ(m->kindEdit()->text(), "支出");
        EXPECT_EQ(m->memberEdit()->text(), "小明");
        EXPECT_TRUE(m->kindEdit()->isReadOnly() && m->memberEdit()->isReadOnly());
        EXPECT_EQ(m->amountEdit()->text(), "100.00");
        EXPECT_EQ(m->amountEdit()->maxLength(), 10);
        EXPECT_EQ(m->hintEdit()->maxLength(), 50);
        // The hint message has one space here, but two in the list window. The texts are compared
        // exactly, so the two messages cannot be merged without changing a test.
        const struct
        {
            const char *amount, *hint, *message;
            QLineEdit *field;
        } steps[] = {{"", "x", "提醒金额 不能为空！请重新录入！", m->amountEdit()},
                     {"88.8", " ", "提醒提示 不能为空！请重新录入！", m->hintEdit()}};
        for (const auto &s : steps) {
            m->amountEdit()->setText(s.amount);
            m->hintEdit()->setText(s.hint);
            m->saveButton()->click();
            EXPECT_EQ(ui.lastText(), s.message);
            EXPECT_TRUE(focused(s.field)) << s.message;
            // After a refusal the dialog stays open for another try.
            EXPECT_TRUE(m->isVisible());
        }
        // The amount 88.8 is left from the last step, so this save changes both fields: the list
        // then shows 88.80 and the trimmed hint.
        m->hintEdit()->setText(" 新提示 ");
        m->saveButton()->click();
        EXPECT_EQ(ui.lastText(), "提醒修改 保存成功！");
        EXPECT_FALSE(m->isVisible());
    });
    popup(f, "修改 &M");
    EXPECT_EQ(ui.modalTitles, QStringList{"预警修改"});
    EXPECT_EQ(column(f, "WMoney"), QStringList{"88.80"});
    EXPECT_EQ(w.hintEdit()->text(), "新提示");

    // The answers are used up in order: the first click on delete gets No and keeps the row, the
    // second gets Yes and removes it.
    ui.answer({false, true});
    f->button(ListFrame::Remove)->click();
    EXPECT_EQ(ui.shown.last().caption, "删除");
    EXPECT_EQ(ui.lastText(), "确认要删除吗？该删除将不可恢复！");
    EXPECT_EQ(scalar("SELECT count(*) FROM UWarn"), "1");
    f->button(ListFrame::Remove)->click();
    EXPECT_EQ(scalar("SELECT count(*) FROM UWarn"), "0");
    EXPECT_EQ(f->model()->rowCount(), 0);

    // On an empty list the popup items do nothing (no dialog opens).
    popup(f, "修改 &M");
    popup(f, "停用 &E");
    // The one title is that of the edit dialog opened earlier.
    EXPECT_EQ(ui.modalTitles.size(), 1);
}

TEST_F(ReminderWindows, APostingWindowShowsEveryFiredReminderInItsOwnBoxOneAfterTheOther)
{
    // This gives 小红 expenses of 1500.50 in February, exactly the limit set below. parse gives a
    // value that must be dereferenced, which is fine for this fixed text.
    db().run("INSERT INTO OutTable (BName, FName, ODate, OMoney) VALUES ('家', '小红', '2024-02-09', ?)",
             *Money::parse("1500.5"));
    // A limit of 0 is reached even with nothing booked, so this reminder fires at each opening:
    // 0.00 against 0.00. The next one fires because 1,500.50 equals its limit, so reaching the
    // limit is enough.
    add("支出", "小明", "0", "每次都提醒");
    add("支出", "小红", "1500.5", "超支了");
    const qint64 off = add("支出", "老王", "0", "停用的");
    Reminders(folder.dm()).setEnabled(off, false);
    // No income is booked, and 0.00 is below 0.01, so this one stays silent.
    add("收入", "小明", "0.01", "不会响");

    QWidget parent;
    QList<QStringList> seen;
    auto answerBox = [&](QWidget *box) {
        // Only one box is open at a time.
        int open = 0;
        // The cast gives null for other kinds of window, so just the visible reminder boxes are
        // added up.
        for (QWidget *top : QApplication::topLevelWidgets())
            open += qobject_cast<TfrmTXMes *>(top) && top->isVisible();
        EXPECT_EQ(open, 1);
        seen << labels(box);
        QPushButton *ok = static_cast<TfrmTXMes *>(box)->okButton();
        EXPECT_EQ(ok->text(), "知道了");
        // The box is modal, and the next one cannot open before this click closes it.
        ok->click();
    };
    // A handler serves one dialog, so it is registered once for each box expected.
    ui.onModal(answerBox);
    ui.onModal(answerBox);
    myTX(ctx, "支出", &parent);
    // myTX has returned by now, so both boxes were opened and answered within that one call.
    EXPECT_EQ(ui.modalTitles, (QStringList{"小明 2024-02 支出 提醒", "小红 2024-02 支出 提醒"}));
    EXPECT_EQ(seen, (QList<QStringList>{{"小明：", "每月提醒金额：0.00，本月记账金额：0.00。", "每次都提醒"},
                                         {"小红：", "每月提醒金额：1,500.50，本月记账金额：1,500.50。", "超支了"}}));

    // The income reminder has not reached its limit, so no box opens and no handler is queued.
    myTX(ctx, "收入", &parent);
    EXPECT_EQ(ui.modalTitles.size(), 2);

    // Enabled again, the reminder fires at the next opening.
    Reminders(folder.dm()).setEnabled(off, true);
    for (int i = 0; i < 3; ++i)
        ui.onModal(answerBox);
    myTX(ctx, "支出", &parent);
    // The first two titles belong to the first call and are skipped. 老王 has nothing booked, and
    // his limit of 0 is reached the same way as that of 小明.
    EXPECT_EQ(ui.modalTitles.mid(2), (QStringList{"小明 2024-02 支出 提醒", "小红 2024-02 支出 提醒",
                                                  "老王 2024-02 支出 提醒"}));
    // Reminder boxes are recorded as modal titles; this list holds plain messages, and there were
    // none.
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(ReminderWindows, SoundDialogPlaysTriesAndReplacesTheReminderSound)
{
    const QString sound = folder.folder().soundPath();
    // The macro has to expand to a string literal, as it is joined to the rest of the path at
    // compile time. The path therefore does not depend on the directory the test runs in.
    const QString chosen = QStringLiteral(ORVALO_SOURCE_DIR "/Music/1.mp3");
    TfrmSound w(ctx);
    w.show();
    EXPECT_EQ(w.windowTitle(), "计划提醒声音设置");
    EXPECT_EQ(w.currentPath()->text(), QDir::toNativeSeparators(sound));
    EXPECT_TRUE(w.currentPath()->isReadOnly());
    for (const char *caption : {"播放", "打开", "试听", "替换", "退出"})
        EXPECT_NE(w.button(QString::fromUtf8(caption)), nullptr) << caption;

    // No sound file yet, nothing chosen: nothing plays, nothing is copied, no error.
    w.button("播放")->click();
    w.button("试听")->click();
    EXPECT_TRUE(w.player()->lastPlayed().isEmpty());
    w.button("替换")->click();
    // The whole list of messages is compared, which also proves that the two play buttons said
    // nothing.
    EXPECT_EQ(ui.texts(), QStringList{"请打开声音文件！"});
    EXPECT_TRUE(focused(w.button("打开")));
    EXPECT_FALSE(QFile::exists(sound));

    // chooseFile takes the place of the file dialog. An empty result means that the user
    // cancelled, and the path entered before has to survive that.
    w.chooseFile = [] { return QString(); };
    w.newPath()->setText("留着");
    w.button("打开")->click();
    EXPECT_EQ(w.newPath()->text(), "留着");
    // The lambda keeps a reference to chosen, which is declared before the window and so outlives
    // it.
    w.chooseFile = [&] { return chosen; };
    w.button("打开")->click();
    EXPECT_EQ(w.newPath()->text(), chosen);
    w.button("试听")->click();
    EXPECT_EQ(w.player()->lastPlayed(), chosen);

    w.button("替换")->click();
    EXPECT_EQ(ui.lastText(), "替换成功！");
    EXPECT_TRUE(w.newPath()->text().isEmpty());
    // Comparing the bytes shows that the chosen file was really copied to the sound path and not
    // just remembered.
    QFile a(sound), b(chosen);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    w.button("播放")->click();
    // 播放 plays the copy at the sound path, while 试听 above played the chosen file from where it
    // lies.
    EXPECT_EQ(w.player()->lastPlayed(), sound);
    w.player()->close();
}

TEST_F(ReminderWindows, MenuCommandsOpenTheReminderWindowAndTheSoundDialog)
{
    // The application works on the same folder but has its own values, so the date and the current
    // book are set on it and not on the fixture. The date is set before start() and the book after
    // it.
    AccountApp app(folder.path());
    app.values().TodayText = "2024-02-10";
    ASSERT_TRUE(app.start());
    app.values().CurrentBook = "家";
    app.dm().myShow(true);
    TfrmMain *main = app.mainWindow();
    main->command(MenuCommand::Reminders)->trigger();
    // Without an open sub-window the next line would dereference a null pointer, so the test has
    // to stop here.
    ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_NE(qobject_cast<TfrmUWarn *>(main->mdiArea()->activeSubWindow()->widget()), nullptr);
    // Dialogs from the start would be in the list already, so only the titles added by the command
    // are compared. The sound dialog is modal, unlike the reminder window, which opens inside the
    // main window.
    const qsizetype before = ui.modalTitles.size();
    main->command(MenuCommand::ReminderSound)->trigger();
    EXPECT_EQ(ui.modalTitles.mid(before), QStringList{"计划提醒声音设置"});
}
