/*
 * Opens the windows and dialogs for members, accounts, categories, contacts and settings directly,
 * without the main window, and works them through their buttons, popup items and input fields.
 * Results are checked twice: in what the list shows and, through scalar(), in what the database
 * holds. Two books exist and one is current, so a change that leaks into the other book becomes
 * visible. The windows reach the database, the session values and the callbacks through a shared
 * context, which the fixture fills with its own small replacements.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Navigator.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "masterdata/AccountPanel.h"
#include "masterdata/FamilyPanel.h"
#include "masterdata/TfrmA_M.h"
#include "masterdata/TfrmA_Manage.h"
#include "masterdata/TfrmA_TZ.h"
#include "masterdata/TfrmFamily.h"
#include "masterdata/TfrmIn_Manage.h"
#include "masterdata/TfrmJZCS.h"
#include "masterdata/TfrmNewA.h"
#include "masterdata/TfrmNewF.h"
#include "masterdata/TfrmOut_Manage.h"
#include "masterdata/TfrmP_Manage.h"
#include "masterdata/TfrmPY.h"
#include "masterdata/TfrmMRX.h"
#include "masterdata/TfrmSZ_PX.h"
#include "masterdata/TfrmT_Manage.h"
#include "reports/TfrmPage3.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// The context comes last because it is built from the folder and its callbacks use the members
// above it. Destruction runs the other way, so a window kept in opened goes before the harness and
// the database it uses.
class MasterDataWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second book gets rows with the same names in several cases; a statement that forgot
        // its book condition would change those too.
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().CurrentBook = "家";
    }

    Database &db() { return folder.db(); }
    QString scalar(const QString &sql) { return db().scalarText(sql); }

    // Clicking a disabled button does nothing in Qt, so without this check a case would carry on
    // and fail later for no clear reason. The frame must have the button: button() returns null
    // for one it lacks. A failed ASSERT ends only this helper.
    static void click(ListFrame *frame, ListFrame::Button b)
    {
        ASSERT_TRUE(frame->button(b)->isEnabled());
        frame->button(b)->click();
    }

    // The caption is given with its mnemonic, and a caption that is not found fails here by name.
    static void popup(ListFrame *frame, const QString &caption)
    {
        ASSERT_TRUE(test::triggerItem(frame->popup(), caption)) << caption.toStdString();
    }

    // Writes just the name and the current book straight into the table, so the quick code and the
    // other columns keep their defaults.
    void addMember(const QString &name)
    {
        db().run("INSERT INTO SFamily (FName, BName) VALUES (?, ?)", name, folder.values().CurrentBook);
    }

    test::TestFolder folder;
    test::UiHarness ui;
    int sums = 0;
    std::unique_ptr<QWidget> opened; // the last working window a command opened
    // The second callback takes ownership of the window it is handed and so destroys the one kept
    // before. The last four do nothing, apart from the case that replaces quit.
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [this] { ++sums; },
                      [this](QWidget *w) { opened.reset(w); },
                      [](bool) {}, [](const QString &) {}, [] {}};
};

} // namespace

TEST_F(MasterDataWindows, FamilyWindowCreatesModifiesRenamesAndDeletes)
{
    // Income rows in both books name the same member, so the rename further down can be seen to
    // follow in one book and stay out of the other.
    db().run("INSERT INTO InTable (BName, FName) VALUES ('家', '小明'), ('别家', '小明')");
    TfrmFamily w(ctx);
    ListFrame *f = w.frame();
    FamilyPanel *p = w.panel();
    EXPECT_EQ(w.windowTitle(), "家庭成员管理");
    EXPECT_FALSE(p->isEnabled());
    EXPECT_FALSE(f->button(ListFrame::SaveNew)->isEnabled());

    click(f, ListFrame::Add);
    EXPECT_TRUE(p->isEnabled());
    // While a new record is being entered, the list, the navigator and the Add button are locked,
    // so the current row cannot change under the input.
    EXPECT_FALSE(f->view()->isEnabled());
    EXPECT_FALSE(f->navigator()->isEnabled());
    EXPECT_FALSE(f->button(ListFrame::Add)->isEnabled());
    // The window is never shown, so isVisible() would be false for all its children. isVisibleTo()
    // asks whether the widget would show if its parent did.
    EXPECT_TRUE(p->picker()->isVisibleTo(p));
    EXPECT_EQ(p->picker()->date(), QDate(1980, 1, 1));
    click(f, ListFrame::SaveNew);
    EXPECT_EQ(ui.lastText(), "姓名不能为空！请重新录入！");
    p->nameEdit()->setText("小明");
    p->relationEdit()->setText("儿子");
    click(f, ListFrame::SaveNew);
    EXPECT_EQ(f->mode(), ListFrame::Mode::Browse);
    // Joins the columns into one text: name, quick code XM from the pinyin initials, relation and
    // date. A NULL in any of them would make the whole result NULL, so this also shows that all
    // four were filled.
    EXPECT_EQ(scalar("SELECT FName || thePY || theGX || BirDate FROM SFamily"), "小明XM儿子1980-01-01");
    EXPECT_EQ(p->birthdayText()->text(), "1980-01-01");

    click(f, ListFrame::Add);
    p->nameEdit()->setText("小明");
    click(f, ListFrame::SaveNew);
    EXPECT_EQ(ui.lastText(), "姓名添加重复！");
    // A refused save stays in entry mode with the input kept, so it has to be ended by Cancel,
    // which brings back the values of the current row.
    EXPECT_EQ(f->mode(), ListFrame::Mode::New);
    click(f, ListFrame::Cancel);
    EXPECT_EQ(p->nameEdit()->text(), "小明");

    // Modify swaps the save button: SaveModify takes the place of SaveNew, so the two kinds of
    // save cannot be confused.
    click(f, ListFrame::Modify);
    EXPECT_TRUE(f->button(ListFrame::SaveModify)->isVisibleTo(f));
    EXPECT_FALSE(f->button(ListFrame::SaveNew)->isVisibleTo(f));
    p->nameEdit()->setText("大明");
    click(f, ListFrame::SaveModify);
    // The inner query sorts the rows first, because group_concat promises no order of its own. The
    // posting of the current book follows the rename and the other book's does not.
    EXPECT_EQ(scalar("SELECT group_concat(x) FROM (SELECT BName || FName AS x FROM InTable ORDER BY ID)"), "家大明,别家小明");
    // The quick code is worked out again from the new name, XM becoming DM, while the birth date
    // is kept.
    EXPECT_EQ(scalar("SELECT FName || thePY || BirDate FROM SFamily"), "大明DM1980-01-01");

    // The deletion is answered with No first and then with Yes, so the row count shows that the
    // question really decides.
    ui.answer({false});
    click(f, ListFrame::Remove);
    EXPECT_EQ(ui.shown.last().caption, "删除");
    EXPECT_EQ(ui.lastText(), "确认要删除吗？该删除将不可恢复！");
    EXPECT_EQ(scalar("SELECT count(*) FROM SFamily"), "1");
    ui.answer({true});
    click(f, ListFrame::Remove);
    EXPECT_EQ(scalar("SELECT count(*) FROM SFamily"), "0");
}

TEST_F(MasterDataWindows, ColumnTitlesSortRedAscendingThenBlueDescending)
{
    for (const char *name : {"乙", "甲", "丙"})
        addMember(name);
    TfrmFamily w(ctx);
    PagedTableModel *m = w.frame()->model();
    auto names = [&] { return QStringList{m->text(0, "FName"), m->text(1, "FName"), m->text(2, "FName")}; };
    EXPECT_EQ(names(), (QStringList{"乙", "甲", "丙"}));
    // Emits the header's signal directly, which reaches the same handlers as a mouse click on the
    // title.
    w.frame()->view()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(names(), (QStringList{"丙", "甲", "乙"})); // by pinyin: bing, jia, yi
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    w.frame()->view()->horizontalHeader()->sectionClicked(0);
    // Descending order happens to equal the order of insertion here, so the blue title on the next
    // line is what tells a reversed sort from no sort at all.
    EXPECT_EQ(names(), (QStringList{"乙", "甲", "丙"}));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    // Sorting by another column starts again in ascending red and takes the mark off the first
    // title, so one title at most is coloured.
    w.frame()->view()->horizontalHeader()->sectionClicked(2);
    EXPECT_FALSE(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    Navigator *nav = w.frame()->navigator();
    EXPECT_EQ(nav->button(Navigator::Last)->toolTip(), "最后一条");
    nav->button(Navigator::Last)->click();
    EXPECT_EQ(w.frame()->currentRow(), 2);
    nav->button(Navigator::Prior)->click();
    EXPECT_EQ(w.frame()->currentRow(), 1);
    // The panel has to follow the navigator: its field shows the name of the row now current.
    EXPECT_EQ(w.panel()->nameEdit()->text(), w.frame()->text("FName"));
}

TEST_F(MasterDataWindows, AccountWindowValidatesInOrderCreatesAndGuardsDeletion)
{
    addMember("爸爸");
    TfrmA_Manage w(ctx);
    ListFrame *f = w.frame();
    AccountPanel *p = w.panel();
    EXPECT_EQ(w.windowTitle(), "账户管理");
    click(f, ListFrame::Add);
    // This window has no Modify button, so the lookup gives null.
    EXPECT_EQ(f->button(ListFrame::Modify), nullptr);
    // The inputs build up from step to step: each one cures the previous complaint, so the next
    // message proves which field is examined next. A blank amount and one that is not a number are
    // told apart by the last two steps.
    const struct
    {
        std::function<void()> fill;
        const char *message;
        QWidget *focus;
    } steps[] = {
        {[] {}, "请选择 账户分类！", p->typeBox()},
        {[&] { p->typeBox()->setCurrentText("信用卡"); }, "请选择 家庭成员！", p->ownerBox()},
        {[&] { p->ownerBox()->setCurrentText("爸爸"); }, "账户名称不能为空！请重新录入！", p->nameEdit()},
        {[&] { p->nameEdit()->setText("招行卡"); }, "账户余额不能为空！请重新录入！", p->amountEdit()},
        {[&] { p->amountEdit()->setText("五百"); }, "账户余额必须是数字！请重新录入！", p->amountEdit()},
    };
    for (const auto &s : steps) {
        s.fill();
        click(f, ListFrame::SaveNew);
        EXPECT_EQ(ui.lastText(), QString::fromUtf8(s.message));
    }
    // None of the five refused saves may have left a row behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM SAccount"), "0");
    p->amountEdit()->setText("-500");
    click(f, ListFrame::SaveNew);
    // Amounts are stored times 10,000, so -500 becomes -5000000. Creating the account also writes
    // an opening entry to the log, with the same signed amount as theIn and 0 as theOut.
    EXPECT_EQ(scalar("SELECT theType || FName || AName || AMoney FROM SAccount"), "信用卡爸爸招行卡-5000000");
    EXPECT_EQ(scalar("SELECT theType || theIn || '/' || theOut FROM UList"), "开户-5000000/0");

    // The name alone counts as the duplicate: a different account type does not make it
    // acceptable.
    click(f, ListFrame::Add);
    p->typeBox()->setCurrentText("现金");
    p->ownerBox()->setCurrentText("爸爸");
    p->nameEdit()->setText("招行卡");
    p->amountEdit()->setText("0");
    click(f, ListFrame::SaveNew);
    EXPECT_EQ(ui.lastText(), "账户名称添加重复！");
    click(f, ListFrame::Cancel);

    // With a balance of -500 the deletion is refused by a message, and the account is still there
    // afterwards.
    click(f, ListFrame::Remove);
    EXPECT_EQ(ui.lastText(), "账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！");
    EXPECT_EQ(scalar("SELECT count(*) FROM SAccount"), "1");

    popup(f, "停用 &E");
    EXPECT_EQ(f->text("theState"), "停用");
    // A disabled account stays in the list but is no longer offered by ComAccount(), which is
    // empty here because it was the only one.
    EXPECT_TRUE(folder.dm().ComAccount().isEmpty());
    popup(f, "启用 &S");
    EXPECT_EQ(f->text("theState"), "启用");
    // The fund-flow log opens for this account alone.
    popup(f, "查看流动日志 &V");
    // The popup hands the log window to the context's callback, which keeps it in opened; the cast
    // checks that it is the right kind of window.
    auto *log = qobject_cast<TfrmPage3 *>(opened.get());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->filter().account, std::optional<QString>(f->text("AName")));
    EXPECT_TRUE(log->tick("account")->isChecked());
    EXPECT_EQ(log->frame()->model()->rowCount(), 1); // the opening balance
}

TEST_F(MasterDataWindows, AccountDialogsAdjustRenameAndThenTheZeroBalanceDeletes)
{
    addMember("爸爸");
    addMember("妈妈");
    TfrmA_Manage w(ctx);
    ListFrame *f = w.frame();
    click(f, ListFrame::Add);
    w.panel()->typeBox()->setCurrentText("现金");
    w.panel()->ownerBox()->setCurrentText("爸爸");
    w.panel()->nameEdit()->setText("钱包");
    w.panel()->amountEdit()->setText("100");
    click(f, ListFrame::SaveNew);
    // Both sides of the transfer name this account, so a rename has to change two columns of one
    // row, and again leave the other book alone.
    db().run("INSERT INTO ChangeT (BName, OldN, NewN) VALUES ('家', '钱包', '钱包'), ('别家', '钱包', '钱包')");

    // The dialogs get the account's values as text, taken once at this point, and the record's id
    // beside them. The copy is not refreshed by the changes below.
    const AccountInput shown{"现金", "爸爸", "钱包", "", f->text("AMoney")};
    EXPECT_EQ(shown.amountText, "100.00");
    {
        TfrmA_TZ tz(folder.dm(), f->currentId(), shown, [&] { w.Ref(); });
        EXPECT_EQ(tz.windowTitle(), "调整账户余额");
        // Both inputs are refused: an empty balance, and one equal to the 100.00 handed in, which
        // would leave nothing to adjust.
        for (const auto &[text, message] : {std::pair{"", "实际余额 不能为空！请重新录入！"},
                                            {"100.00", "实际余额 不能等于 账户余额！请重新录入！"}}) {
            tz.realEdit()->setText(text);
            tz.save();
            EXPECT_EQ(ui.lastText(), QString::fromUtf8(message));
        }
        tz.realEdit()->setText("80");
        tz.save();
        EXPECT_EQ(ui.lastText(), "恭喜！恭喜！ 调整账户余额 保存成功！");
    }
    EXPECT_EQ(f->text("AMoney"), "80.00");
    // Going from 100 to 80 is logged as money out: a difference of 20 times 10,000 gives theOut
    // 200000 with theIn 0. Sorting by ID in descending order picks the newest entry.
    EXPECT_EQ(scalar("SELECT theType || theIn || '/' || theOut FROM UList ORDER BY ID DESC LIMIT 1"), "调账0/200000");
    {
        TfrmA_M m(folder.dm(), f->currentId(), shown, [&] { w.Ref(); });
        m.nameEdit()->clear();
        m.save();
        EXPECT_EQ(ui.lastText(), "账户名称不能为空！请重新录入！");
        m.nameEdit()->setText("零钱");
        m.ownerBox()->setCurrentText("妈妈");
        m.save();
        EXPECT_EQ(ui.lastText(), "账户修改 保存成功！");
    }
    EXPECT_EQ(f->text("AName"), "零钱");
    EXPECT_EQ(f->text("FName"), "妈妈");
    EXPECT_EQ(scalar("SELECT group_concat(x) FROM (SELECT BName || OldN || NewN AS x FROM ChangeT ORDER BY ID)"), "家零钱零钱,别家钱包钱包");
    // The opening entry and the adjustment were both logged under the old name, and both have to
    // be found under the new one.
    EXPECT_EQ(scalar("SELECT count(*) FROM UList WHERE AName = '零钱'"), "2");

    // The text copy still holds the old name and 100.00, but the id points to the renamed account.
    // Once its balance is zero, the deletion is no longer refused and goes ahead after the
    // question.
    TfrmA_TZ zero(folder.dm(), f->currentId(), shown, [&] { w.Ref(); });
    zero.realEdit()->setText("0");
    zero.save();
    ui.answer({true});
    click(f, ListFrame::Remove);
    EXPECT_EQ(scalar("SELECT count(*) FROM SAccount"), "0");
}

// The four windows share one behaviour and differ in captions, tables and columns, so one script
// runs over a table of them. For contacts the posting column has another name than the list's own:
// DPro in Debt against PName in PD.
TEST_F(MasterDataWindows, EachCategoryAndContactWindowCreatesRenamesSwitchesAndDeletes)
{
    const struct
    {
        std::function<TfrmNameList *()> make;
        const char *caption, *group, *table, *column, *empty, *duplicate;
        const char *posting, *postingColumn;
    } windows[] = {
        {[&] { return new TfrmIn_Manage(ctx); }, "收入类别", "收入类别信息", "InD", "IName", "收入类别不能为空！请重新录入！",
         "收入类别添加重复！", "InTable", "IName"},
        {[&] { return new TfrmOut_Manage(ctx); }, "支出类别", "支出类别信息", "OutD", "OName",
         "支出类别不能为空！请重新录入！", "支出类别添加重复！", "OutTable", "OName"},
        {[&] { return new TfrmT_Manage(ctx); }, "投资类别", "投资类别信息", "TD", "TName", "投资类别不能为空！请重新录入！",
         "投资类别添加重复！", "TTable", "TName"},
        {[&] { return new TfrmP_Manage(ctx); }, "往来人员", "往来人员信息", "PD", "PName", "往来人员不能为空！请重新录入！",
         "往来人员添加重复！", "Debt", "DPro"},
    };
    for (const auto &c : windows) {
        SCOPED_TRACE(c.caption);
        // Table and column names cannot be bound as parameters, so they are put into the text;
        // they come from the fixed list above.
        db().run(QStringLiteral("INSERT INTO %1 (BName, %2) VALUES ('家', '甲'), ('别家', '甲')").arg(c.posting, c.postingColumn));
        // The factory returns a bare new object, which the pointer takes over at once, so each
        // window is gone before the next round.
        std::unique_ptr<TfrmNameList> w(c.make());
        ListFrame *f = w->frame();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->panel()->title(), c.group);
        EXPECT_EQ(f->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), c.caption);
        click(f, ListFrame::Add);
        click(f, ListFrame::SaveNew);
        EXPECT_EQ(ui.lastText(), c.empty);
        w->nameEdit()->setText("甲");
        click(f, ListFrame::SaveNew);
        click(f, ListFrame::Add);
        w->nameEdit()->setText("甲");
        click(f, ListFrame::SaveNew);
        EXPECT_EQ(ui.lastText(), c.duplicate);
        click(f, ListFrame::Cancel);

        click(f, ListFrame::Modify);
        w->nameEdit()->setText("乙");
        click(f, ListFrame::SaveModify);
        EXPECT_EQ(f->text(c.column), "乙");
        // The renamed entry has to carry its postings along in the current book, while the same
        // name in the other book stays as it was.
        EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(x) FROM (SELECT BName || %1 AS x FROM %2 ORDER BY ID)").arg(c.postingColumn, c.posting)),
                  "家乙,别家甲");

        popup(f, "停用 &E");
        EXPECT_EQ(f->text("theState"), "停用");
        popup(f, "启用 &S");
        EXPECT_EQ(f->text("theState"), "启用");
        ui.answer({true});
        click(f, ListFrame::Remove);
        // Counts without a book condition, so it holds only as long as neither book starts out
        // with rows in these tables.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(c.table)), "0");
        EXPECT_FALSE(f->hasRow());
    }
}

TEST_F(MasterDataWindows, QuickCodeAndUseCountDialogsCorrectARow)
{
    db().run("INSERT INTO InD (BName, IName, thePY, theState) VALUES ('家', '工资', 'GZ', '启用')");
    TfrmIn_Manage w(ctx);
    // Counts the callbacks of both dialogs. A refused save must not call it, so two refused and
    // two accepted saves leave it at 2.
    int refreshed = 0;
    // The dialog is told the table and the record id, so it can correct a row without knowing
    // which window it came from.
    TfrmPY py(folder.dm(), "InD", w.frame()->currentId(), "GZ", "工资 拼音码 修改", [&] { ++refreshed; });
    EXPECT_EQ(py.windowTitle(), "工资 拼音码 修改");
    py.codeEdit()->clear();
    py.save();
    EXPECT_EQ(ui.lastText(), "拼音码 不能为空！");
    py.codeEdit()->setText("XZ");
    py.save();
    TfrmJZCS count(folder.dm(), "InD", w.frame()->currentId(), 0, "工资 的记账次数", [&] { ++refreshed; });
    EXPECT_EQ(count.windowTitle(), "修改记账次数");
    count.countEdit()->clear();
    count.save();
    EXPECT_EQ(ui.lastText(), "记账次数 不能为空！");
    count.countEdit()->setText("12");
    count.save();
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(scalar("SELECT thePY || theCount FROM InD"), "XZ12");
}

// Each step has two guards: a disabled button, and a check inside next() or finish(). The methods
// are called directly here to reach the inner check while the button is still disabled.
TEST_F(MasterDataWindows, WizardStepsNeedAMemberAndAnAccountThenFinish)
{
    int finished = 0;
    TfrmNewF family(ctx, [&] { ++finished; });
    EXPECT_FALSE(family.nextButton()->isEnabled());
    family.next();
    EXPECT_EQ(ui.lastText(), "至少新增一个家庭成员！");
    click(family.frame(), ListFrame::Add);
    family.panel()->nameEdit()->setText("爸爸");
    click(family.frame(), ListFrame::SaveNew);
    EXPECT_TRUE(family.nextButton()->isEnabled());

    TfrmNewA accounts(ctx, [&] { ++finished; });
    EXPECT_EQ(accounts.windowTitle(), "账户初始金额");
    accounts.finish();
    EXPECT_EQ(ui.lastText(), "至少新增一个账户！");
    // Both refused steps must leave the counter alone, since the callback is what moves the wizard
    // on.
    EXPECT_EQ(finished, 0);
    click(accounts.frame(), ListFrame::Add);
    // Finishing is also blocked while an account is being entered, so half-typed input cannot be
    // left behind.
    EXPECT_FALSE(accounts.finishButton()->isEnabled());
    EXPECT_EQ(accounts.panel()->amountEdit()->text(), "0");
    accounts.panel()->typeBox()->setCurrentText("银行卡");
    accounts.panel()->ownerBox()->setCurrentText("爸爸");
    accounts.panel()->nameEdit()->setText("工资卡");
    // The amount starts at 0 in the wizard, so it has to be cleared to reach the message, which
    // speaks of an initial amount and not of a balance.
    accounts.panel()->amountEdit()->clear();
    click(accounts.frame(), ListFrame::SaveNew);
    EXPECT_EQ(ui.lastText(), "初始金额不能为空！请重新录入！");
    accounts.panel()->amountEdit()->setText("300");
    click(accounts.frame(), ListFrame::SaveNew);
    EXPECT_TRUE(accounts.finishButton()->isEnabled());
    EXPECT_EQ(accounts.frame()->model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "初始金额");
    EXPECT_EQ(scalar("SELECT theType || theIn FROM UList"), "开户3000000");
    accounts.finish();
    EXPECT_EQ(finished, 1);
}

TEST_F(MasterDataWindows, SortSettingsAreStoredAndEndTheProgram)
{
    int quits = 0;
    // The program's end is replaced by a counter, set before the window is built from the context.
    ctx.quit = [&] { ++quits; };
    TfrmSZ_PX w(ctx);
    EXPECT_EQ(w.windowTitle(), "家 排序设置");
    EXPECT_EQ(w.listGroup()->checkedId(), 5);
    EXPECT_EQ(w.entryGroup()->checkedId(), 3);
    w.listGroup()->button(2)->setChecked(true);
    w.entryGroup()->button(4)->setChecked(true);
    w.save();
    EXPECT_EQ(ui.lastText(), "家 排序设置 保存成功，请重新打开Orvalo！");
    EXPECT_EQ(quits, 1);
    // The two digits are the list order and the entry order, 2 and 4 as chosen. The other book
    // keeps 5 and 3, the values this window showed at first.
    EXPECT_EQ(scalar("SELECT thePX || theJZPX FROM SBook WHERE BName = '家'"), "24");
    EXPECT_EQ(scalar("SELECT thePX || theJZPX FROM SBook WHERE BName = '别家'"), "53");
    // The running session keeps its old order even after the save; the message asks for the
    // program to be opened again.
    EXPECT_EQ(folder.values().ListOrder, "5");
}

TEST_F(MasterDataWindows, DefaultItemsTakeEffectAtOnceAndEmptyClearsOne)
{
    addMember("爸爸");
    db().run("INSERT INTO SAccount (BName, AName, theState) VALUES ('家', '钱包', '启用')");
    // Only the TX_M switch is set in the stored row, and it shows up as flag 6.
    db().run("INSERT INTO SMRX (BName, FName, AName, TX_M) VALUES ('家', '爸爸', '钱包', 1)");
    TfrmMRX w(ctx);
    EXPECT_EQ(w.windowTitle(), "家 默认项设置");
    EXPECT_EQ(w.nameBox(TfrmMRX::Account)->currentText(), "钱包");
    EXPECT_TRUE(w.flag(6)->isChecked());
    EXPECT_FALSE(w.emptyBox(TfrmMRX::Account)->isChecked());
    // Ticking the empty box clears the account although its name is still stored, while the member
    // next to it is kept.
    w.emptyBox(TfrmMRX::Account)->setChecked(true);
    w.flag(1)->setChecked(true);
    w.save();
    EXPECT_EQ(ui.lastText(), "家 默认项设置 保存成功！");
    // The session values change with the save itself, without reopening the book: flag 1 arrives
    // as D_O, and D_I stays off.
    EXPECT_EQ(folder.values().DefaultItems.AName, "");
    EXPECT_EQ(folder.values().DefaultItems.FName, "爸爸");
    EXPECT_TRUE(folder.values().DefaultItems.D_O);
    EXPECT_FALSE(folder.values().DefaultItems.D_I);
    // The brackets make an empty account name visible in the joined text, and the digits 101 stand
    // for D_O on, D_I off and TX_M on.
    EXPECT_EQ(scalar("SELECT '[' || AName || ']' || FName || D_O || D_I || TX_M FROM SMRX"), "[]爸爸101");
}
