/*
 * Drives the windows for debts, credits and investments through their buttons, popup menus and
 * dialogs, and checks rows, messages and balances along the way. The fixture supplies a book with
 * two accounts and the context on which each window is built. A dialog runs modally inside the
 * popup call, so its handler and the answers to questions are given to the harness before that
 * call. Amounts are checked both in the grid and on the account, because a write-off changes only
 * the first.
 */
#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "debts/TfrmBList.h"
#include "debts/TfrmBorrow.h"
#include "debts/TfrmChangeAmount.h"
#include "debts/TfrmDebt.h"
#include "debts/TfrmRecordDialog.h"
#include "debts/TfrmRecords.h"
#include "debts/TfrmReturnDialog.h"
#include "debts/TfrmTZ.h"
#include "debts/logic/OpenAmountRecords.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class OpenAmountWindows : public ::testing::Test
{
protected:
    // Two accounts let a test tell the first movement from the repayment: new rows are booked on
    // the default 现金 unless a dialog picks 银行卡.
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().CurrentBook = "家";
        folder.values().TodayText = "2024-03-20";
        folder.dm().NewFamily("爸爸");
        folder.dm().NewAccount("现金", "爸爸");
        folder.dm().NewAccount("银行卡", "爸爸");
        folder.values().DefaultItems.AName = "现金";
        folder.values().DefaultItems.FName = "爸爸";
    }

    static void click(QPushButton *button)
    {
        // A disabled button swallows a click silently, so its state is asserted first. ASSERT
        // leaves only this helper; the test itself runs on with the failure recorded.
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void popup(TfrmOpenAmounts &w, const QString &caption)
    {
        ASSERT_TRUE(test::triggerItem(w.frame()->popup(), caption)) << caption.toStdString();
    }
    static QStringList items(QMenu *menu)
    {
        QStringList names;
        for (QAction *a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return names;
    }
    static QStringList column(ListFrame *f, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < f->model()->rowCount(); ++r)
            values << f->model()->text(r, name);
        return values;
    }
    // Saves a new row through the window's panel.
    static void addRow(TfrmOpenAmounts &w, const QString &name, const QString &amount)
    {
        click(w.frame()->button(ListFrame::Add));
        w.panel()->box("name")->setEditText(name);
        QLineEdit *edit = w.panel()->edit("amount");
        edit->clear();
        QTest::keyClicks(edit, amount);
        click(w.frame()->button(ListFrame::SaveNew));
    }
    QString balance(const QString &account) { return folder.dm().RetAMoney(account).toPlain(); }

    test::TestFolder folder;
    test::UiHarness ui;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
};

// One scenario seen from both sides with the signs reversed. A debt of 1000 brings 1000.00 into 现金
// and its repayment takes 1000.00 from 银行卡; a credit does the opposite. blocked is the refusal to
// delete a row that has records, over the refusal of a record larger than the open amount.
struct Mirror
{
    // Builds the window on the fixture's context, which does not exist yet when this table is
    // initialised; the caller owns the result.
    std::function<TfrmOpenAmounts *(WindowContext &)> make;
    QString caption, recordItem, recordsItem, openItem, settledItem, allItem, blocked, over, recordsCaption;
    QString afterLending, afterRecord; // balances of 现金 and 银行卡
};

const Mirror Mirrors[] = {
    {[](WindowContext &c) -> TfrmOpenAmounts * { return new TfrmBorrow(c); }, "债务", "还债 &R", "还债记录 &V",
     "未还债务 &D", "已还债务 &L", "全部债务 &A", "该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。",
     "还债金额 不能大于债务金额！", "还债记录", "1000.00", "-1000.00"},
    {[](WindowContext &c) -> TfrmOpenAmounts * { return new TfrmDebt(c); }, "债权", "收债 &R", "收债记录 &V",
     "未收债权 &D", "已收债权 &L", "全部债权 &A", "该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。",
     "收债金额 不能大于债权金额！", "收债记录", "-1000.00", "1000.00"},
};

} // namespace

// Both passes use the same book, and each undoes its own entries, ending with 0.00 on both
// accounts; otherwise the second pass would start from wrong balances.
TEST_F(OpenAmountWindows, RepayingTheWholeAmountSettlesTheRowAndDeleteWaitsForTheRecords)
{
    for (const Mirror &m : Mirrors) {
        SCOPED_TRACE(m.caption.toStdString());
        ui.shown.clear();
        std::unique_ptr<TfrmOpenAmounts> w(m.make(ctx));
        w->show();
        EXPECT_EQ(w->windowTitle(), m.caption);
        addRow(*w, "老王", "1000");
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
        EXPECT_EQ(balance("现金"), m.afterLending);

        // Too much is refused and the dialog stays; the whole amount, preset, goes through.
        ui.onModal([&](QWidget *d) {
            auto *dialog = static_cast<TfrmRecordDialog *>(d);
            QLineEdit *amount = dialog->fields().amounts.value("amount");
            EXPECT_EQ(amount->text(), "1000.00");
            // Another account than the one first used, so 现金 keeps its balance and the record
            // shows alone on 银行卡.
            dialog->fields().account->setEditText("银行卡");
            amount->setText("1000.01");
            dialog->save();
            EXPECT_EQ(ui.lastText(), m.over);
            EXPECT_TRUE(dialog->isVisible());
            amount->setText("1000");
            click(dialog->saveButton());
        });
        popup(*w, m.recordItem);
        EXPECT_EQ(balance("银行卡"), m.afterRecord);
        EXPECT_EQ(column(w->frame(), w->kind().kind.moneyColumn), QStringList{"0.00"});

        // An open amount of 0.00 takes the row out of the open list and into the settled one,
        // where RMoney holds the 1000.00 repaid.
        popup(*w, m.openItem);
        EXPECT_TRUE(column(w->frame(), "ID").isEmpty());
        popup(*w, m.settledItem);
        EXPECT_EQ(column(w->frame(), "RMoney"), QStringList{"1000.00"});
        const int modals = int(ui.modalTitles.size());
        popup(*w, m.recordItem); // settled: nothing opens
        // Gives a dialog opened through the event loop time to appear, so an unchanged count means
        // that none came.
        QTest::qWait(20);
        EXPECT_EQ(ui.modalTitles.size(), modals);

        ui.shown.clear();
        click(w->frame()->button(ListFrame::Remove));
        EXPECT_EQ(ui.texts(), QStringList{m.blocked});

        // This answer is for the question removeRecord() asks inside the dialog; the one set later
        // is for deleting the row.
        ui.answer({true});
        ui.onModal([&](QWidget *d) {
            auto *records = static_cast<TfrmRecords *>(d);
            EXPECT_EQ(records->windowTitle(), m.recordsCaption);
            EXPECT_EQ(column(records->frame(), "RMoney"), QStringList{"1000.00"});
            records->removeRecord();
            EXPECT_TRUE(column(records->frame(), "ID").isEmpty());
            records->accept();
        });
        popup(*w, m.recordsItem);
        EXPECT_EQ(balance("银行卡"), "0.00");
        // With its record gone the row is open again, so the settled filter still in force would
        // hide it.
        popup(*w, m.allItem);
        EXPECT_EQ(column(w->frame(), w->kind().kind.moneyColumn), QStringList{"1000.00"});
        ui.answer({true});
        click(w->frame()->button(ListFrame::Remove));
        EXPECT_TRUE(column(w->frame(), "ID").isEmpty());
        EXPECT_EQ(balance("现金"), "0.00");
    }
}

// The labels differ by side, but the first ten menu entries share one layout, separators included,
// so the increase is at index 3 and the change records at index 5 for each window. Only credits
// have a write-off entry at the end.
TEST_F(OpenAmountWindows, PopupsAndDialogsSpeakEachSidesWords)
{
    const struct
    {
        std::function<TfrmOpenAmounts *(WindowContext &)> make;
        QStringList items;
        QString group, changeCaption, changeGroup;
    } cases[] = {
        {[](WindowContext &c) -> TfrmOpenAmounts * { return new TfrmBorrow(c); },
         {"还债 &R", "还债记录 &V", "-", "增加债务金额 &Z", "减少债务金额 &J", "增减债务记录 &B", "-", "未还债务 &D",
          "已还债务 &L", "全部债务 &A"},
         "债务信息", "增加债务金额", "债务信息"},
        {[](WindowContext &c) -> TfrmOpenAmounts * { return new TfrmDebt(c); },
         {"收债 &R", "收债记录 &V", "-", "增加债权金额 &Z", "减少债权金额 &J", "增减债权记录 &B", "-", "未收债权 &D",
          "已收债权 &L", "全部债权 &A", "-", "坏账 &H"},
         "债权信息", "增加债权金额", "债权信息"},
        {[](WindowContext &c) -> TfrmOpenAmounts * { return new TfrmTZ(c); },
         {"收益 &R", "收益记录 &V", "-", "增加投资金额 &Z", "减少投资金额 &S", "增减投资记录 &B", "-", "未收投资 &D",
          "已收投资 &L", "全部投资 &A"},
         "投资", "增加投资金额", "基本信息"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TfrmOpenAmounts> w(c.make(ctx));
        w->show();
        EXPECT_EQ(items(w->frame()->popup()), c.items);
        EXPECT_EQ(w->panel()->title(), c.group);
        addRow(*w, w->kind().kind.id == OpenAmountKind::Investment ? "基金" : "老王", "100");
        ui.onModal([&](QWidget *d) {
            auto *dialog = static_cast<TfrmChangeAmount *>(d);
            EXPECT_EQ(dialog->windowTitle(), c.changeCaption);
            EXPECT_EQ(dialog->rowGroup()->title(), c.changeGroup);
            EXPECT_FALSE(dialog->rowGroup()->isEnabled());
            QTest::keyClicks(dialog->fields().amounts.value("amount"), "25");
            click(dialog->saveButton());
        });
        popup(*w, c.items[3]);
        // A single value also shows that rows saved by the earlier passes, still in the book, are
        // not listed under another kind. 100 + 25 gives the 125.00.
        EXPECT_EQ(column(w->frame(), w->kind().kind.moneyColumn), QStringList{"125.00"});
        ui.onModal([&](QWidget *d) {
            auto *viewer = static_cast<TfrmBList *>(d);
            EXPECT_EQ(column(viewer->frame(), "theMoney"), QStringList{"25.00"});
            viewer->accept();
        });
        popup(*w, c.items[5]);
        EXPECT_EQ(ui.modalTitles.last(), QStringLiteral("增减") + w->kind().kind.word + QStringLiteral("记录"));
    }
}

TEST_F(OpenAmountWindows, AWriteOffAsksAndSettlesTheCreditWithoutMovingMoney)
{
    TfrmDebt w(ctx);
    w.show();
    addRow(w, "老王", "500");
    // Answers are used in order: the first attempt is declined and leaves 500.00 open, the second
    // is confirmed.
    ui.answer({false, true});
    popup(w, "坏账 &H");
    EXPECT_EQ(column(w.frame(), "DMoney"), QStringList{"500.00"});
    popup(w, "坏账 &H");
    EXPECT_EQ(column(w.frame(), "DMoney"), QStringList{"0.00"});
    EXPECT_EQ(ui.shown.last().text, "确认该债权为坏账吗？该操作将不可恢复！");
    // The 500 lent out stays missing from the account: a write-off clears the claim only.
    EXPECT_EQ(balance("现金"), "-500.00");
}

// Of 1000 invested, 500 comes back with a loss of 50. The open amount falls by the principal alone
// to 500.00, while the account goes -1000 + 500 - 50 = -550.00.
TEST_F(OpenAmountWindows, AReturnWithALossLowersTheOpenAmountAndBooksAnExpense)
{
    TfrmTZ w(ctx);
    w.show();
    addRow(w, "基金", "1000");
    EXPECT_EQ(balance("现金"), "-1000.00");
    ui.onModal([&](QWidget *d) {
        auto *dialog = static_cast<TfrmReturnDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), "收益");
        QLineEdit *principal = dialog->fields().amounts.value("principal");
        QLineEdit *profit = dialog->fields().amounts.value("profit");
        EXPECT_EQ(principal->text(), "0");
        principal->selectAll();
        QTest::keyClicks(principal, "500");
        profit->selectAll();
        QTest::keyClicks(profit, "-50x"); // the box takes no letters
        EXPECT_EQ(profit->text(), "-50");
        click(dialog->saveButton());
    });
    popup(w, "收益 &R");
    EXPECT_EQ(column(w.frame(), "TMoney"), QStringList{"500.00"});
    EXPECT_EQ(column(w.frame(), "RMoney"), QStringList{"-50.00"});
    EXPECT_EQ(balance("现金"), "-550.00");
    // Amounts are stored in units of 1/10000 yuan, so a loss of 50 reads 500000. It is booked as a
    // positive expense under the investment's name.
    EXPECT_EQ(folder.db().scalarText("SELECT OName || ' ' || OMoney || ' ' || Remark FROM OutTable"), "基金 500000 投资亏损");
}
