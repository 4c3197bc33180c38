/*
 * Drives the income, expense and transfer entry windows through their own buttons, menus and input
 * boxes, then checks the rows, the account balances, the UList log and the labels. Each test
 * starts from a fixture with one book, two members, two accounts and one category for each
 * direction. Rows come from a window or straight from Postings and Transfers, and helpers read the
 * results back as plain text. Messages and modal dialogs go to the UiHarness, so an answer or a
 * dialog handler has to be queued before the click that needs it.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmChangeT_Q.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmInTable_Q.h"
#include "entries/TfrmOutTable.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "plans/logic/Reminders.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;


namespace {

using Make = std::function<EntryWindow *(WindowContext &)>;

// Both accounts start at 0.00, so an expected balance is simply the sum of what the test itself
// posted.
class EntryWindows : public ::testing::Test
{
protected:
    // None of the calls below names a book, so the current book is set before members, accounts
    // and categories are added.
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().CurrentBook = "家";
        TfrmDM &dm = folder.dm();
        dm.NewFamily("爸爸");
        dm.NewFamily("妈妈");
        dm.NewAccount("现金", "爸爸");
        dm.NewAccount("银行卡", "妈妈");
        dm.mySaveNew("InD", "IName", "工资");
        dm.mySaveNew("OutD", "OName", "餐饮");
    }

    Database &db() { return folder.db(); }
    // Returns text with two decimals, such as "0.00" or "-5.00", so comparisons are exact and free
    // of rounding.
    QString balance(const QString &account) { return folder.dm().RetAMoney(account).toPlain(); }
    // A table name cannot be a bound parameter, so it is concatenated. count(*) yields a row even
    // for an empty table, which is why the result is dereferenced without a check.
    qint64 count(const QString &table) { return *db().scalarInt("SELECT count(*) FROM " + table); }

    // "event account in out balance" for each log row of a source table, in order.
    QStringList log(const QString &table)
    {
        // Ordering by ID keeps the order of writing, which lets tests skip earlier events with
        // mid(). The last column is the account's balance after the event: an income of 100 logs
        // 100.00, its reversal logs 0.00.
        Statement st = db().prepare("SELECT theE, AName, theIn, theOut, AMoney FROM UList WHERE theT = ? ORDER BY ID");
        st.bind(1, table);
        QStringList rows;
        while (st.next())
            rows << QStringList{st.text(0), st.text(1), st.money(2).toPlain(), st.money(3).toPlain(),
                                st.money(4).toPlain()}
                        .join(' ');
        return rows;
    }

    // Saves a row without a window. The category follows the kind, 工资 for income and 餐饮 for the
    // rest, and the member is fixed to 爸爸. The returned id lets a test find the same row again
    // later.
    qint64 post(const PostingKind &kind, const char *date, const char *amount, const char *account,
                const char *remark = "")
    {
        return Postings(folder.dm(), kind).save({date, kind.word == "收入" ? "工资" : "餐饮", amount, account, "爸爸", remark});
    }

    // The assertion matters because click() on a disabled button does nothing. A failed ASSERT
    // leaves only this helper, so the test records the failure and runs on.
    static void click(EntryWindow &w, ListFrame::Button b)
    {
        ASSERT_TRUE(w.frame()->button(b)->isEnabled()) << w.frame()->button(b)->text().toStdString();
        w.frame()->button(b)->click();
    }
    // The caption must match the whole menu text, including the mnemonic, as in "本月记账 &B".
    static void popup(EntryWindow &w, const QString &caption)
    {
        ASSERT_TRUE(test::triggerItem(w.frame()->popup(), caption)) << caption.toStdString();
    }
    // A key is looked up among the combo boxes first and taken as a plain edit only if there is
    // none. The text is set by code and not typed, so no name completion takes part; use type() to
    // test that.
    static void set(EntryWindow &w, const QString &key, const QString &text)
    {
        if (QComboBox *box = w.panel()->box(key))
            box->setEditText(text);
        else
            w.panel()->edit(key)->setText(text);
    }
    // Asks the window which child holds its focus instead of calling hasFocus(), which would also
    // need the window to be active.
    static bool focused(QWidget *widget) { return widget->window()->focusWidget() == widget; }
    static QStringList labels(const EntryPanel *panel)
    {
        return {panel->countLabel()->text(), panel->sumLabel()->text()};
    }
    static QStringList visibleTitles(ListFrame *f)
    {
        QStringList titles;
        for (int c = 0; c < f->model()->columnCount(); ++c)
            if (!f->view()->isColumnHidden(c))
                titles << f->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return titles;
    }
    // Reads by database column name, not by title or position, so hidden or moved columns do not
    // matter.
    static QStringList column(ListFrame *f, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < f->model()->rowCount(); ++r)
            values << f->model()->text(r, name);
        return values;
    }

    // Declared before ctx, because ctx takes the data module, the values and the folder from it
    // while the fixture is being built. Members are destroyed in reverse order, so folder also
    // outlives ctx.
    test::TestFolder folder;
    test::UiHarness ui;
    int sums = 0;
    // Only the first callback is observed: it counts in sums how often a window asks for it. The
    // others do nothing.
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [this] { ++sums; }, [](QWidget *) {},
                      [](bool) {}, [](const QString &) {}, [] {}};
};

// Types the text into a widget, a character at a time, as keyboard input.
void type(QWidget *widget, const QString &text)
{
    // Key events take the path of a user's typing, unlike setText(). The character travels in the
    // event's text, so the key code can stay unknown, which also works for Chinese characters.
    // sendEvent() returns after the widget has handled the key.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

// Takes the name a box offers for what was typed, as Tab does.
void takeOffer(QWidget *widget)
{
    // Sent straight to the widget, so the box can react to Tab before the text is compared.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(widget, &tab);
}

// These factories let one table of cases run over several windows. The caller owns the result and
// wraps it in a unique_ptr.
const Make Income = [](WindowContext &c) -> EntryWindow * { return new TfrmInTable(c); };
const Make Expense = [](WindowContext &c) -> EntryWindow * { return new TfrmOutTable(c); };
const Make Transfer = [](WindowContext &c) -> EntryWindow * { return new TfrmChangeT(c); };

} // namespace

TEST_F(EntryWindows, EachWindowOpensEmptyInBrowseModeWithItsTextsAndClosesIntoTheDashboard)
{
    // The labels are listed in the order in which the panel holds them, and the titles in column
    // order, so a reordered field fails here too.
    struct Case
    {
        Make make;
        QString caption, group;
        QStringList labels, titles;
    };
    const Case cases[] = {
        {Income, "收入", "收入",
         {"收入日期：", "收入类别：", "金        额：", "账户名称：", "家庭成员：", "备        注："},
         {"日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}},
        {Expense, "支出", "支出",
         {"支出日期：", "支出类别：", "金        额：", "账户名称：", "家庭成员：", "备        注："},
         {"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"}},
        {Transfer, "转账", "账户转帐",
         {"转账日期：", "原  账  户：", "到账账户：", "金        额：", "家庭成员：", "备        注："},
         {"转账日期", "原账户", "到账账户", "金额", "家庭成员", "备注"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        std::unique_ptr<EntryWindow> w(c.make(ctx));
        w->show();
        ListFrame *f = w->frame();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->panel()->title(), c.group);
        QStringList texts;
        // Collects every QLabel below the panel, the count and sum labels last. A further label on
        // the panel would break the comparison.
        for (QLabel *label : w->panel()->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_EQ(texts, c.labels + QStringList({"记账： 0", "合计： 0.00"}));
        EXPECT_EQ(visibleTitles(f), c.titles);
        QStringList buttons;
        // isHidden() is used because it reports a button hidden on purpose, whatever the state of
        // its parents. The bar may hold items without a widget; the cast then gives null and they
        // are skipped. Only one of the two save buttons shows, hence a single 保存.
        for (int i = 0; i < f->buttonBar()->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(f->buttonBar()->itemAt(i)->widget()); b && !b->isHidden())
                buttons << b->text();
        EXPECT_EQ(buttons, (QStringList{"新增（&N）", "修改（&E）", "保存（&S）", "取消（&C）", "删除（&D）",
                                        "查询（&Q）", "退出（&X）"}));
        QStringList items;
        for (QAction *a : f->popup()->actions())
            items << a->text();
        EXPECT_EQ(items, (QStringList{"本月记账 &B", "历史记账 &L", "全部记账 &A", "全部删除 &D"}));

        // Browse mode: displays shown, inputs hidden, panel and save disabled.
        EXPECT_FALSE(w->panel()->isEnabled());
        EXPECT_FALSE(w->panel()->picker()->isVisible());
        EXPECT_TRUE(w->panel()->display("date")->isVisible());
        EXPECT_FALSE(f->button(ListFrame::SaveNew)->isEnabled());
        EXPECT_FALSE(f->button(ListFrame::Cancel)->isEnabled());
        EXPECT_TRUE(f->button(ListFrame::Query)->isEnabled());

        // An empty list: 修改 and 删除 do nothing, 全部删除 asks nothing.
        click(*w, ListFrame::Modify);
        EXPECT_EQ(f->mode(), ListFrame::Mode::Browse);
        click(*w, ListFrame::Remove);
        popup(*w, "全部删除 &D");
        EXPECT_TRUE(ui.shown.isEmpty());

        // Earlier passes of the loop have already raised the counter, so closing is measured as a
        // difference of exactly one.
        const int before = sums;
        click(*w, ListFrame::Close);
        EXPECT_EQ(sums, before + 1);
    }
}

TEST_F(EntryWindows, NewPostingStartsFromTheDefaultsCreatesTypedNamesAndMovesTheBalance)
{
    // The names must exist in the book already and be set before Add is clicked, because the New
    // mode fills its boxes from them.
    DefaultItems &d = folder.values().DefaultItems;
    d.FName = "妈妈";
    d.AName = "银行卡";
    d.IName = "工资";
    d.OName = "餐饮";
    struct Case
    {
        Make make;
        QString table, defaultCategory, newCategory, categoryTable, balance, logRow;
    };
    const Case cases[] = {
        {Income, "InTable", "工资", "奖金", "InD", "1234.50", "新增 钱包 1234.50 0.00 1234.50"},
        {Expense, "OutTable", "餐饮", "旅游", "OutD", "-1234.50", "新增 钱包2 0.00 1234.50 -1234.50"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // Each pass gets its own new account. Sharing one would start the expense at 1234.50 and
        // end at 0.00 instead of -1234.50.
        const QString wallet = n++ ? "钱包2" : "钱包";
        std::unique_ptr<EntryWindow> w(c.make(ctx));
        w->show();
        EntryPanel *p = w->panel();
        click(*w, ListFrame::Add);
        EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::New);
        EXPECT_TRUE(p->isEnabled());
        EXPECT_TRUE(p->picker()->isVisible());
        EXPECT_FALSE(p->display("date")->isVisible());
        EXPECT_FALSE(w->frame()->view()->isEnabled());
        EXPECT_TRUE(focused(p->picker()));
        // No date has been picked yet, so the picker shows the current day of the test data,
        // 2024-02-10. The tests of this month's filter rely on the same day.
        EXPECT_EQ(p->picker()->date(), QDate(2024, 2, 10));
        EXPECT_EQ(p->box("category")->currentText(), c.defaultCategory);
        EXPECT_EQ(p->box("account")->currentText(), "银行卡");
        EXPECT_EQ(p->box("member")->currentText(), "妈妈");
        EXPECT_EQ(p->box("account")->lineEdit()->maxLength(), 20);

        // Differs from the starting date on purpose, so that the check after the next Add can tell
        // a kept date from a reset one.
        p->picker()->setDate(QDate(2024, 2, 3));
        set(*w, "category", c.newCategory);
        set(*w, "amount", "1234.5");
        set(*w, "account", wallet);
        set(*w, "member", "小弟");
        set(*w, "remark", "年终");
        // Account, category and member are all unknown names here; one save has to create them and
        // the posting without asking anything.
        click(*w, ListFrame::SaveNew);

        EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
        EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::Browse);
        EXPECT_TRUE(focused(w->frame()->button(ListFrame::Add)));
        EXPECT_EQ(balance(wallet), c.balance);
        // Three columns are joined into one text: the created account is of type 现金, belongs to
        // the member typed in the same posting, and is enabled.
        EXPECT_EQ(db().scalarText("SELECT theType || FName || theState FROM SAccount WHERE AName = ?", wallet),
                  "现金小弟启用");
        // The name column depends on the category table. Exactly 1 shows that the new category was
        // stored once.
        EXPECT_EQ(*db().scalarInt("SELECT count(*) FROM " + c.categoryTable + " WHERE " +
                                  (c.categoryTable == "InD" ? "IName" : "OName") + " = ?", c.newCategory), 1);
        EXPECT_EQ(log(c.table), QStringList{c.logRow});
        // The typed 1234.5 appears with a thousands separator in the sum label, but as 1234.50 in
        // the log and in the amount field.
        EXPECT_EQ(labels(p), (QStringList{"记账： 1", "合计： 1,234.50"}));
        EXPECT_EQ(p->display("category")->text(), c.newCategory);
        EXPECT_EQ(p->display("date")->text(), "2024-02-03");
        EXPECT_EQ(p->edit("remark")->text(), "年终");
        // The picker keeps the date last picked.
        click(*w, ListFrame::Add);
        EXPECT_EQ(p->picker()->date(), QDate(2024, 2, 3));
        EXPECT_TRUE(p->edit("amount")->text().isEmpty());
        click(*w, ListFrame::Cancel);
        // Add had emptied the amount; cancelling brings back the values of the current row and
        // stores nothing.
        EXPECT_EQ(p->edit("amount")->text(), "1234.50");
        EXPECT_EQ(count(c.table), 1);
    }
}

TEST_F(EntryWindows, SavesAreValidatedInOrderWithTheFocusOnTheField)
{
    // Steps build on each other: every step fills one more field, saves, and expects the message
    // for the next missing one. For new income, category 工资 moves the complaint to the amount,
    // "12元" is refused as no number, and 12 moves it on to the account.
    struct Step
    {
        QString key, value; // filled before the save
        QString message, focus;
    };
    struct Case
    {
        Make make;
        QString table;
        bool modify;
        QList<Step> steps;
    };
    // Message texts are compared exactly. The one for an empty amount has a space after 金额 when
    // modifying and in transfers, but none in a new posting.
    const QString number = "金额 必须是数字！请重新录入！";
    const Case cases[] = {
        {Income, "InTable", false,
         {{"remark", "", "请选择 收入类别！", "category"},
          {"category", "工资", "金额不能为空！请重新录入！", "amount"},
          {"amount", "12元", number, "amount"},
          {"amount", "12", "请选择 账户名称！", "account"},
          {"account", "现金", "请选择 家庭成员！", "member"}}},
        {Expense, "OutTable", false,
         {{"remark", "", "请选择 支出类别！", "category"}, {"category", "餐饮", "金额不能为空！请重新录入！", "amount"}}},
        {Expense, "OutTable", true,
         {{"category", "", "请选择 支出类别！", "category"},
          {"category", "餐饮", "金额 不能为空！请重新录入！", "amount"},
          {"member", "", "金额 不能为空！请重新录入！", "amount"},
          {"amount", "5", "请选择 家庭成员！", "member"}}},
        {Transfer, "ChangeT", false,
         {{"remark", "", "请选择 原账户！", "source"},
          {"source", "现金", "请选择 到账账户！", "destination"},
          {"destination", "现金", "到账账户 不能与 原账户 一样！请重新选择！", "destination"},
          {"destination", "银行卡", "金额 不能为空！请重新录入！", "amount"},
          {"amount", "1e3", number, "amount"},
          {"amount", "100", "请选择 家庭成员！", "member"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.table + (c.modify ? " modify" : " new")).toStdString());
        // Modify needs a row to work on, so one expense of 5 is posted before the window opens.
        if (c.modify)
            post(PostingKind::expense(), "2024-02-01", "5", "现金");
        // Taken after the posting above, so the comparison at the end covers only what the refused
        // saves might have written.
        const QStringList logBefore = log(c.table);
        std::unique_ptr<EntryWindow> w(c.make(ctx));
        w->show();
        click(*w, c.modify ? ListFrame::Modify : ListFrame::Add);
        // A modified row arrives with its boxes filled, so only the amount is emptied; the steps
        // then show that category is checked before amount and amount before member. Clearing the
        // member while the amount is still empty therefore leaves the amount message in place.
        if (c.modify)
            set(*w, "amount", "");
        else
            for (const QString key : {"category", "account", "member", "source", "destination"})
                if (w->panel()->box(key))
                    set(*w, key, "");
        for (const Step &s : c.steps) {
            set(*w, s.key, s.value);
            // Drops the previous step's message, so that exactly one is expected for each save.
            ui.shown.clear();
            w->frame()->button(c.modify ? ListFrame::SaveModify : ListFrame::SaveNew)->click();
            EXPECT_EQ(ui.texts(), QStringList{s.message});
            EXPECT_TRUE(focused(w->panel()->input(s.focus))) << s.focus.toStdString();
            EXPECT_EQ(w->frame()->mode(), c.modify ? ListFrame::Mode::Modify : ListFrame::Mode::New);
        }
        EXPECT_EQ(log(c.table), logBefore);
        // The -5.00 comes from the posting made beforehand; a refused save must move no balance.
        EXPECT_EQ(balance("现金"), c.modify ? "-5.00" : "0.00");
        // Resets the shared database for the next case. Deleting rows by SQL does not reverse
        // their effect on the accounts, so the balances are set back separately.
        db().run("DELETE FROM OutTable");
        db().run("DELETE FROM UList");
        db().run("UPDATE SAccount SET AMoney = 0");
        ui.shown.clear();
    }
}

TEST_F(EntryWindows, ModifyReversesTheOldPostingAndAppliesTheNewEvenWhenNothingChanged)
{
    // The id is kept to show at the end that both modifications updated this row and did not
    // replace it.
    const qint64 id = post(PostingKind::income(), "2024-02-05", "100", "现金", "旧");
    TfrmInTable w(ctx);
    w.show();
    EntryPanel *p = w.panel();
    click(w, ListFrame::Modify);
    EXPECT_EQ(w.frame()->mode(), ListFrame::Mode::Modify);
    EXPECT_TRUE(w.frame()->button(ListFrame::SaveModify)->isVisible());
    EXPECT_FALSE(w.frame()->button(ListFrame::SaveNew)->isVisible());
    EXPECT_EQ(p->picker()->date(), QDate(2024, 2, 5));
    EXPECT_EQ(p->box("account")->currentText(), "现金");
    EXPECT_EQ(p->box("category")->currentText(), "工资");
    EXPECT_EQ(p->box("member")->currentText(), "爸爸");
    EXPECT_EQ(p->edit("amount")->text(), "100.00");
    set(w, "account", "银行卡");
    set(w, "amount", "80");
    // Saving first takes the old 100 back from 现金, leaving 0.00, and then books 80 on 银行卡. The log
    // therefore gains two rows, 恢复 and 修改, after the original 新增.
    click(w, ListFrame::SaveModify);
    EXPECT_EQ(w.frame()->mode(), ListFrame::Mode::Browse);
    EXPECT_EQ(balance("现金"), "0.00");
    EXPECT_EQ(balance("银行卡"), "80.00");
    EXPECT_EQ(log("InTable"),
              (QStringList{"新增 现金 100.00 0.00 100.00", "恢复 现金 0.00 100.00 0.00", "修改 银行卡 80.00 0.00 80.00"}));
    EXPECT_EQ(p->display("account")->text(), "银行卡");
    EXPECT_EQ(labels(p), (QStringList{"记账： 1", "合计： 80.00"}));

    // Saving without a change still runs the reversal and the new booking: the balance goes from
    // 80.00 to 0.00 and back, and two more log rows follow the first three.
    click(w, ListFrame::Modify);
    click(w, ListFrame::SaveModify);
    EXPECT_EQ(balance("银行卡"), "80.00");
    EXPECT_EQ(log("InTable").mid(3), (QStringList{"恢复 银行卡 0.00 80.00 0.00", "修改 银行卡 80.00 0.00 80.00"}));
    EXPECT_EQ(count("InTable"), 1);
    EXPECT_EQ(Postings(folder.dm(), PostingKind::income()).row(id)->remark, "旧");
}

TEST_F(EntryWindows, DeleteRestoresTheBalanceAndDeleteAllKeepsWhatTheFilterDoesNotList)
{
    post(PostingKind::expense(), "2024-01-15", "50", "现金");
    post(PostingKind::expense(), "2024-02-03", "30", "现金");
    post(PostingKind::expense(), "2024-02-08", "20", "银行卡");
    TfrmOutTable w(ctx);
    w.show();
    // Leaves the January row out of the list: 30 and 20 make the sum of 50.00. That row is the one
    // delete-all must spare.
    popup(w, "本月记账 &B");
    EXPECT_EQ(labels(w.panel()), (QStringList{"记账： 2", "合计： 50.00"}));

    w.frame()->view()->setCurrentIndex(w.frame()->model()->index(0, 0)); // newest first: the 20 on 银行卡
    EXPECT_EQ(w.panel()->display("account")->text(), "银行卡");
    // Answers are queued before the click. With a no, the row must stay, so the count is still 3.
    ui.answer({false});
    click(w, ListFrame::Remove);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, Messages::Kind::Question);
    EXPECT_EQ(ui.shown[0].caption, "删除");
    EXPECT_EQ(ui.shown[0].text, "确认要删除吗？该删除将不可恢复！");
    EXPECT_EQ(count("OutTable"), 3);
    ui.answer({true});
    click(w, ListFrame::Remove);
    EXPECT_EQ(balance("银行卡"), "0.00");
    // Removing an expense is logged as money coming in: 20.00 lifts 银行卡 from -20.00 to 0.00.
    EXPECT_EQ(log("OutTable").last(), "删除 银行卡 20.00 0.00 0.00");
    EXPECT_EQ(labels(w.panel()), (QStringList{"记账： 1", "合计： 30.00"}));

    ui.answer({false});
    popup(w, "全部删除 &D");
    EXPECT_EQ(count("OutTable"), 2);
    ui.answer({true});
    popup(w, "全部删除 &D");
    // Four questions in total: two for the single delete and two for delete-all, each asked once
    // with a no and once with a yes.
    EXPECT_EQ(ui.shown.size(), 4);
    EXPECT_EQ(count("OutTable"), 1);
    // Only the listed 30 is given back, so 现金 rises from -80.00 to -50.00, the January expense
    // that the filter hid.
    EXPECT_EQ(balance("现金"), "-50.00");
    EXPECT_EQ(log("OutTable").last(), "删除 现金 30.00 0.00 -50.00");
    EXPECT_EQ(labels(w.panel()), (QStringList{"记账： 0", "合计： 0.00"}));
    // Widening the filter proves that the January row is still stored and was merely not listed.
    popup(w, "全部记账 &A");
    EXPECT_EQ(column(w.frame(), "ODate"), QStringList{"2024-01-15"});
}

TEST_F(EntryWindows, TheRowsOfAnInvestmentsReturnAreNeitherModifiedNorDeletedHere)
{
    // 现金 falls by 1000 for the investment, rises by 500 plus a gain of 80, then falls by a loss of
    // 30: -1000 + 580 - 30 = -450. The gain appears as an income row and the loss as an expense
    // row, which are the rows tested below.
    const qint64 fund = OpenAmounts(folder.dm(), OpenAmountKind::investment()).save({"2024-01-02", "基金", "1000", "现金", "爸爸", ""});
    OpenAmountRecords returns(folder.dm(), OpenAmountKind::investment());
    returns.giveReturn(fund, {"2024-01-05", "500", "80", "现金", "爸爸", ""});
    returns.giveReturn(fund, {"2024-01-06", "0", "-30", "现金", "爸爸", ""});
    ASSERT_EQ(balance("现金"), "-450.00");
    const struct
    {
        Make make;
        const char *table, *remark;
    } cases[] = {{Income, "InTable", "投资收益"}, {Expense, "OutTable", "投资亏损"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remark);
        std::unique_ptr<EntryWindow> w(c.make(ctx));
        w->show();
        popup(*w, "全部记账 &A");
        // The row is found by its remark. indexOf() gives -1 if it is absent, and the assertion
        // then stops the test before a wrong row is selected.
        const int row = int(column(w->frame(), "Remark").indexOf(QString::fromUtf8(c.remark)));
        ASSERT_GE(row, 0);
        w->frame()->view()->setCurrentIndex(w->frame()->model()->index(row, 0));
        ui.shown.clear();
        click(*w, ListFrame::Modify);
        EXPECT_EQ(ui.texts(), QStringList{"该记录属于 投资 收益记录，请在 投资 的 收益记录 中修改或删除！"});
        EXPECT_EQ(w->frame()->mode(), ListFrame::Mode::Browse);
        click(*w, ListFrame::Remove); // refused before the question
        EXPECT_EQ(ui.texts().size(), 2);
        EXPECT_EQ(ui.shown.last().text, "该记录属于 投资 收益记录，请在 投资 的 收益记录 中修改或删除！");
        // Even with a yes waiting, delete-all must end in the refusal and leave both the row and
        // the balance alone.
        ui.answer({true});
        popup(*w, "全部删除 &D");
        EXPECT_EQ(ui.shown.last().text, "该记录属于 投资 收益记录，请在 投资 的 收益记录 中修改或删除！");
        EXPECT_EQ(count(QString::fromUtf8(c.table)), 1);
        EXPECT_EQ(balance("现金"), "-450.00");
    }
}

TEST_F(EntryWindows, TheBooksSwitchesFilterToThisMonthAtOpeningAndThePopupChangesTheFilter)
{
    // The two dates lie on either side of the month's start, with amounts 1 and 2, so a sum of 1,
    // 2 or 3 tells which rows are listed.
    for (const PostingKind *kind : {&PostingKind::income(), &PostingKind::expense()}) {
        post(*kind, "2024-01-31", "1", "现金");
        post(*kind, "2024-02-01", "2", "现金");
    }
    // Each window follows its own switch, read while it is being opened, so the switches are set
    // before construction. On lists this month only; off lists all rows, newest first.
    folder.values().DefaultItems.D_O = true;
    folder.values().DefaultItems.D_I = false;
    TfrmOutTable expense(ctx);
    EXPECT_EQ(column(expense.frame(), "ODate"), QStringList{"2024-02-01"});
    EXPECT_EQ(labels(expense.panel()), (QStringList{"记账： 1", "合计： 2.00"}));
    TfrmInTable income(ctx);
    EXPECT_EQ(column(income.frame(), "IDate"), (QStringList{"2024-02-01", "2024-01-31"}));
    EXPECT_EQ(labels(income.panel()), (QStringList{"记账： 2", "合计： 3.00"}));
    // Lists only rows from before the current month. The panel moves with the list and shows the
    // first remaining row.
    popup(income, "历史记账 &L");
    EXPECT_EQ(column(income.frame(), "IDate"), QStringList{"2024-01-31"});
    EXPECT_EQ(labels(income.panel()), (QStringList{"记账： 1", "合计： 1.00"}));
    EXPECT_EQ(income.panel()->display("date")->text(), "2024-01-31");

    Transfers(folder.dm()).save({"2024-01-02", "现金", "银行卡", "7", "爸爸", ""});
    folder.values().DefaultItems.D_C = true;
    // Each expression opens a fresh temporary window, since the switch counts at opening. The
    // transfer is from January, so it is left out with the switch on and listed with it off.
    EXPECT_EQ(TfrmChangeT(ctx).frame()->model()->rowCount(), 0);
    folder.values().DefaultItems.D_C = false;
    EXPECT_EQ(TfrmChangeT(ctx).frame()->model()->rowCount(), 1);
}

TEST_F(EntryWindows, QueryDialogsBuildTheFilterFromTheConditionsTheUserTouched)
{
    // Only the row of 2024-01-05 meets all conditions set below; the others fail by date, by
    // account and by remark, in that order. The amounts 1, 2, 4 and 8 give every combination of
    // rows its own sum.
    post(PostingKind::income(), "2023-12-31", "1", "银行卡", "年终奖");
    post(PostingKind::income(), "2024-01-05", "2", "银行卡", "奖金");
    post(PostingKind::income(), "2024-01-06", "4", "现金", "奖金");
    post(PostingKind::income(), "2024-01-07", "8", "银行卡", "工钱");
    TfrmInTable w(ctx);
    w.show();
    // Registered before the click, because the query dialog is modal and the click does not return
    // until the dialog has closed.
    ui.onModal([](QWidget *widget) {
        auto *q = qobject_cast<TfrmInTable_Q *>(widget);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->windowTitle(), "收入查询");
        EXPECT_EQ(q->tick("date")->text(), "收入日期");
        EXPECT_EQ(q->tick("category")->text(), "收入类别");
        EXPECT_EQ(q->tick("remark")->text(), "备        注");
        EXPECT_TRUE(q->tick("date")->isChecked());
        // The range offered is the month up to the current day, and date is the only condition
        // ticked at first.
        EXPECT_EQ(q->fromDate()->date(), QDate(2024, 1, 10));
        EXPECT_EQ(q->toDate()->date(), QDate(2024, 2, 10));
        for (const char *key : {"category", "account", "member", "remark"})
            EXPECT_FALSE(q->tick(key)->isChecked()) << key;
        q->tick("date")->setChecked(false);
        q->fromDate()->setDate(QDate(2024, 1, 1)); // using a date ticks its box again
        EXPECT_TRUE(q->tick("date")->isChecked());
        // Typed as keys because a condition is ticked by use: the box for the account must tick
        // itself once the name is entered.
        type(q->box("account")->lineEdit(), "银");
        takeOffer(q->box("account")->lineEdit());
        EXPECT_EQ(q->box("account")->currentText(), "银行卡");
        EXPECT_TRUE(q->tick("account")->isChecked());
        type(q->remarkEdit(), "奖");
        EXPECT_TRUE(q->tick("remark")->isChecked());
        EXPECT_FALSE(q->tick("member")->isChecked());
        q->queryButton()->click();
    });
    click(w, ListFrame::Query);
    EXPECT_EQ(w.filter().period, EntryFilter::Period::Between);
    EXPECT_EQ(w.filter().from, "2024-01-01");
    EXPECT_EQ(w.filter().account, std::optional<QString>("银行卡"));
    EXPECT_EQ(w.filter().remark, std::optional<QString>("奖"));
    // A condition whose box stays unticked is left without a value and does not narrow the list.
    EXPECT_FALSE(w.filter().member);
    EXPECT_EQ(column(w.frame(), "IDate"), QStringList{"2024-01-05"});
    EXPECT_EQ(labels(w.panel()), (QStringList{"记账： 1", "合计： 2.00"}));

    // "退出" changes nothing.
    ui.onModal([](QWidget *widget) { static_cast<EntryQueryDialog *>(widget)->closeButton()->click(); });
    click(w, ListFrame::Query);
    EXPECT_EQ(w.filter().remark, std::optional<QString>("奖"));

    // Both transfers are older than the offered date range, so they can be found only after the
    // date is unticked. The member then separates 3.00 from 5.00.
    Transfers(folder.dm()).save({"2023-05-01", "现金", "银行卡", "3", "妈妈", ""});
    Transfers(folder.dm()).save({"2023-05-02", "现金", "银行卡", "5", "爸爸", ""});
    TfrmChangeT t(ctx);
    ui.onModal([](QWidget *widget) {
        auto *q = qobject_cast<TfrmChangeT_Q *>(widget);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->windowTitle(), "帐户转账查询");
        EXPECT_EQ(q->tick("date")->text(), "转账日期");
        EXPECT_EQ(q->box("category"), nullptr);
        EXPECT_FALSE(q->box("member")->isEditable());
        q->tick("date")->setChecked(false);
        q->box("member")->setCurrentIndex(q->box("member")->findText("妈妈"));
        // Changing the index in code does not emit activated(), which Qt sends for a choice by the
        // user, so it is emitted by hand to get the member ticked.
        Q_EMIT q->box("member")->activated(q->box("member")->currentIndex());
        EXPECT_TRUE(q->tick("member")->isChecked());
        q->queryButton()->click();
    });
    click(t, ListFrame::Query);
    EXPECT_EQ(t.filter().period, EntryFilter::Period::All);
    EXPECT_EQ(column(t.frame(), "CMoney"), QStringList{"3.00"});
    EXPECT_EQ(labels(t.panel()), (QStringList{"记账： 1", "合计： 3.00"}));
}

TEST_F(EntryWindows, TypingInANameListOffersTheOneMatchingNameByNameOrQuickCode)
{
    // A second account ending in 行卡 makes both the character 卡 and the quick code part "hk"
    // ambiguous, while "yhk" still fits one name.
    folder.dm().NewAccount("工行卡", "爸爸");
    TfrmInTable w(ctx);
    w.show();
    click(w, ListFrame::Add);
    struct Case
    {
        QString key, typed, expected;
    };
    const Case cases[] = {
        {"account", "银", "银行卡"},   // by name
        {"account", "yhk", "银行卡"},  // by quick code, typed on while the name is offered
        {"category", "gz", "工资"},
        {"member", "b", "爸爸"},
        {"account", "卡", "卡"},       // two names contain it: left as typed
        {"account", "z", "z"},         // no name or quick code contains it
        {"account", "hk", "hk"},       // 银行卡 and 工行卡 share the quick code part
    };
    for (const Case &c : cases) {
        QComboBox *box = w.panel()->box(c.key);
        // Emptied first, because the account box is used by several cases and would keep the
        // previous name.
        box->setEditText("");
        box->lineEdit()->setFocus();
        type(box->lineEdit(), c.typed);
        EXPECT_EQ(box->currentText(), c.typed) << "the typed text stays until the offer is taken";
        takeOffer(box->lineEdit());
        EXPECT_EQ(box->currentText(), c.expected) << c.typed.toStdString();
    }
    // A text set by the window is never completed.
    w.panel()->box("member")->setEditText("妈");
    EXPECT_EQ(w.panel()->box("member")->currentText(), "妈");
}

TEST_F(EntryWindows, IncomeAndExpenseWindowsShowTheirRemindersWhenShownAndTransfersNone)
{
    // The reminder is for 收入, so the expense window must stay silent just as the transfer window
    // does.
    Reminders(folder.dm()).create({"收入", "爸爸", "0", "注意"});
    {
        TfrmChangeT t(ctx);
        t.show();
        TfrmOutTable o(ctx);
        o.show();
        // The reminder dialog comes only when events are processed after show(). Without this wait
        // the check for no dialog would pass without proving anything.
        QTest::qWait(30);
    }
    EXPECT_TRUE(ui.modalTitles.isEmpty());
    TfrmInTable w(ctx);
    w.show();
    QTest::qWait(30);
    ASSERT_EQ(ui.modalTitles.size(), 1);
    EXPECT_TRUE(ui.modalTitles[0].endsWith(" 收入 提醒")) << ui.modalTitles[0].toStdString();
}

TEST_F(EntryWindows, TransfersMoveBothAccountsSuffixOnlyANewRemarkAndReverseOnModifyAndDelete)
{
    folder.values().DefaultItems.FName = "爸爸";
    TfrmChangeT w(ctx);
    w.show();
    EntryPanel *p = w.panel();
    click(w, ListFrame::Add);
    EXPECT_EQ(p->box("member")->currentText(), "爸爸");
    set(w, "source", "现金");
    set(w, "destination", "储蓄卡");
    set(w, "amount", "100");
    set(w, "remark", "存钱");
    click(w, ListFrame::SaveNew);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    // A new transfer appends a space and "source->destination" to the typed remark.
    EXPECT_EQ(p->edit("remark")->text(), "存钱 现金->储蓄卡");
    EXPECT_EQ(balance("现金"), "-100.00");
    EXPECT_EQ(balance("储蓄卡"), "100.00");
    // The unknown destination account is created by the save, with type 现金 and the transfer's
    // member as its owner.
    EXPECT_EQ(db().scalarText("SELECT theType || FName FROM SAccount WHERE AName = '储蓄卡'"), "现金爸爸");
    EXPECT_EQ(log("ChangeT"), (QStringList{"新增 现金 0.00 100.00 -100.00", "新增 储蓄卡 100.00 0.00 100.00"}));
    EXPECT_EQ(labels(p), (QStringList{"记账： 1", "合计： 100.00"}));

    // A second new transfer starts from the account texts last used; an empty remark gets the suffix too.
    click(w, ListFrame::Add);
    EXPECT_EQ(p->box("source")->currentText(), "现金");
    EXPECT_EQ(p->box("destination")->currentText(), "储蓄卡");
    set(w, "amount", "1");
    click(w, ListFrame::SaveNew);
    EXPECT_EQ(p->edit("remark")->text(), " 现金->储蓄卡");
    ui.answer({true});
    // Removes the second transfer of 1, so 储蓄卡 returns from 101.00 to 100.00 and the first
    // transfer becomes the current row.
    click(w, ListFrame::Remove);
    EXPECT_EQ(balance("储蓄卡"), "100.00");

    click(w, ListFrame::Modify);
    EXPECT_EQ(p->box("destination")->currentText(), "储蓄卡");
    set(w, "destination", "银行卡");
    click(w, ListFrame::SaveModify);
    // Modifying leaves the remark as it stands: it still names 储蓄卡 although the money now goes to
    // 银行卡.
    EXPECT_EQ(p->edit("remark")->text(), "存钱 现金->储蓄卡");
    EXPECT_EQ(p->display("destination")->text(), "银行卡");
    EXPECT_EQ(balance("现金"), "-100.00");
    EXPECT_EQ(balance("储蓄卡"), "0.00");
    EXPECT_EQ(balance("银行卡"), "100.00");
    // Two new transfers and one deletion have logged two rows each, so the modification starts at
    // index 6. It undoes both old sides first, then books both new ones, the source before the
    // destination each time.
    EXPECT_EQ(log("ChangeT").mid(6), (QStringList{"恢复 现金 100.00 0.00 0.00", "恢复 储蓄卡 0.00 100.00 0.00", "修改 现金 0.00 100.00 -100.00",
                                                  "修改 银行卡 100.00 0.00 100.00"}));

    ui.answer({true});
    click(w, ListFrame::Remove);
    EXPECT_EQ(balance("现金"), "0.00");
    EXPECT_EQ(balance("银行卡"), "0.00");
    // The modification added four rows, so the deletion's two start at index 10.
    EXPECT_EQ(log("ChangeT").mid(10), (QStringList{"删除 现金 100.00 0.00 0.00", "删除 银行卡 0.00 100.00 0.00"}));
    EXPECT_EQ(count("ChangeT"), 0);
}
