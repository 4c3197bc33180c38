/*
 * Drives the bill import window from its menu command to the rows it leaves in the database. The
 * fixture starts the application on a test folder with one book and two family members; open()
 * triggers the command and runs a test's steps while the modal window is up. Inside, a test
 * replaces chooseFile to hand over a workbook it wrote itself, works on the grid and checks
 * BillModel; afterwards it queries the application's database. Dialogs raised along the way go
 * through the UiHarness, whose handlers must be set before the click that raises them. The
 * settings window is tested on its own, without an import.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "import/BillModel.h"
#include "import/TfrmBillImport.h"
#include "import/logic/WorkbookReader.h"
#include "import/TfrmBillSettings.h"
#include "import/logic/BillSettings.h"
#include "tests/support/BillFiles.h"
#include "tests/support/ProgressCancel.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// The tests address these rows by position, so their order matters: 0 and 3 are expenses at the
// same shop with different payment methods, 1 is income, and 2 is a withdrawal with "/" as its
// direction. A row added here changes the counts expected in the window titles; a test that needs
// more rows copies the list and appends to the copy.
const QList<QStringList> Trades = {
    {"2024-02-01 09:00:00", "商户消费", "星巴克", "拿铁", "支出", "¥32.00", "零钱", "支付成功", "4200001\t", "/", "/"},
    {"2024-02-02 09:00:00", "微信红包", "妈妈", "/", "收入", "¥200.00", "/", "已存入零钱", "4200002\t", "/", "/"},
    {"2024-02-03 09:00:00", "零钱提现", "招商银行(1234)", "/", "/", "¥50.00", "零钱", "提现已到账", "4200003", "/", "/"},
    {"2024-02-05 09:00:00", "商户消费", "星巴克", "美式", "支出", "¥28.00", "招商银行(1234)", "支付成功", "4200005", "/", "/"},
};

class BillImportWindow : public ::testing::Test
{
protected:
    // The book goes into the folder before the application starts on it, and it is made current
    // before the main window sums. ASSERT_TRUE leaves SetUp when the start fails, so no main
    // window is fetched from an application that did not start.
    void SetUp() override
    {
        folder.addBook(QStringLiteral("家"));
        app = std::make_unique<AccountApp>(folder.path());
        // A fixed day keeps the tests independent of the clock; it lies after the last of Trades,
        // 2024-02-05.
        app->values().TodayText = QStringLiteral("2024-02-10");
        ASSERT_TRUE(app->start());
        main = app->mainWindow();
        app->values().CurrentBook = QStringLiteral("家");
        // Both members belong to the current book; the tests move trades from one to the other
        // through the member box.
        app->dm().db().run("INSERT INTO SFamily (FName, BName) VALUES ('爸爸', '家'), ('妈妈', '家')");
        app->dm().myShow(true);
        main->mySum();
    }

    // Runs the handler inside the import window. The handler is registered first because trigger()
    // returns only once the modal window has closed. An ASSERT that fails in the handler leaves
    // just the handler, so control still comes back here and reject() closes the window.
    void open(std::function<void(TfrmBillImport *)> handler)
    {
        bool ran = false;
        ui.onModal([&](QWidget *w) {
            auto *window = qobject_cast<TfrmBillImport *>(w);
            ASSERT_NE(window, nullptr);
            // Set after the cast has succeeded, so the check at the end catches both a window that
            // never opened and one of another type.
            ran = true;
            handler(window);
            if (window->isVisible())
                window->reject();
        });
        main->command(MenuCommand::ImportBill)->trigger();
        EXPECT_TRUE(ran);
    }

    // The display text, as the grid shows it; column is one of BillModel's column values.
    QString cell(TfrmBillImport *w, int row, int column)
    {
        return w->model()->index(row, column).data().toString();
    }

    // Members are destroyed in reverse order, so the application goes before the harness and the
    // folder it works in. main is a plain pointer fetched from app and must not be used after it.
    test::TestFolder folder{true};
    test::UiHarness ui;
    std::unique_ptr<AccountApp> app;
    TfrmMain *main = nullptr;
};

TEST_F(BillImportWindow, FollowsTheInvestmentImportInTheImportMenu)
{
    QStringList items;
    for (QAction *a : main->menu(QStringLiteral("导入【&D】"))->actions())
        items << a->text();
    ASSERT_GE(items.size(), 7);
    // A slice of two compares neighbours, so the check fails when another entry stands between
    // them or the order is swapped.
    EXPECT_EQ(items.mid(items.indexOf("投资导入 &T"), 2), (QStringList{"投资导入 &T", "账单导入 &Z"}));
    EXPECT_TRUE(main->command(MenuCommand::ImportBill)->isEnabled());
}

TEST_F(BillImportWindow, PreviewsChangesTeachesAndBooksTheChosenTrades)
{
    const QString file = folder.path(QStringLiteral("wechat.xlsx"));
    test::writeBill(file, test::BillFile::WeChatXlsx, Trades);
    // Capturing by reference is sound because open() returns only after the handler has run, while
    // file and the fixture are still alive.
    open([&](TfrmBillImport *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("账单导入"));
        EXPECT_TRUE(w->isModal());
        EXPECT_FALSE(w->importButton()->isEnabled());
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("账单数据"));
        // An unreadable file leaves the window as it was.
        w->chooseFile = [&] { return folder.folder().databasePath(); };
        // The database file exists but is no bill, so this reaches the reader's refusal and not a
        // missing-file case.
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("所选文件不是支付宝或微信支付的账单！"));
        EXPECT_EQ(w->model()->rowCount(), 0);

        // A reader running out of memory is the import's error box, never the end of the program.
        w->readFile = [](const QString &) -> Bill { throw std::bad_alloc(); };
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), WorkbookReader::outOfMemoryMessage());
        EXPECT_EQ(w->model()->rowCount(), 0);
        // Puts the real reader back; the clicks below would otherwise go on throwing.
        w->readFile = BillReader::read;

        // Trades are booked for a member: without one the bill is not read.
        w->chooseFile = [&] { return file; };
        // With no item of that text, the box is left without a member. The same file is opened
        // again further down once a member is set, which shows that the missing member alone held
        // it back.
        w->memberBox()->setCurrentText(QString());
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("请选择 家庭成员！"));
        EXPECT_EQ(w->model()->rowCount(), 0);
        w->memberBox()->setCurrentText(QStringLiteral("妈妈"));
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        ASSERT_EQ(w->model()->rowCount(), 4);
        // 4 trades = 3 to import (rows 0, 1 and 3) + 1 skipped (the withdrawal, row 2) + 0 known
        // from an earlier import.
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("账单数据  共 4 条交易：导入 3 条，跳过 1 条，已导入过 0 条"));
        EXPECT_EQ(cell(w, 0, BillModel::Status), QStringLiteral("导入"));
        // The sheet holds "¥32.00"; the model shows the amount without the currency sign.
        EXPECT_EQ(cell(w, 0, BillModel::Amount), QStringLiteral("32.00"));
        EXPECT_EQ(cell(w, 0, BillModel::Account), QStringLiteral("微信钱包"));
        EXPECT_EQ(cell(w, 0, BillModel::Member), QStringLiteral("妈妈"));
        EXPECT_EQ(cell(w, 2, BillModel::Status), QStringLiteral("跳过"));
        // 零钱 to a card no mapping names: both sides would be the wallet, so it waits for a mapping.
        EXPECT_EQ(cell(w, 2, BillModel::Reason), QStringLiteral("转出和转入是同一账户，请设置付款方式对应的账户"));
        // A trade that waits for a mapping cannot be given a category by hand.
        EXPECT_FALSE(w->model()->flags(w->model()->index(2, BillModel::Category)) & Qt::ItemIsEditable);
        EXPECT_TRUE(w->importButton()->isEnabled());

        // The user names the first trade's category and teaches it: the other 星巴克 trade follows.
        QTableView *grid = w->grid();
        // edit() works on the current cell, and the editor it opens is a child of the grid, which
        // is why findChild can reach it. No other combo box has been opened in the grid before
        // this.
        grid->setCurrentIndex(w->model()->index(0, BillModel::Category));
        grid->edit(grid->currentIndex());
        auto *editor = grid->findChild<QComboBox *>();
        ASSERT_NE(editor, nullptr);
        editor->lineEdit()->clear();
        editor->lineEdit()->insert(QStringLiteral("咖啡")); // as an input method types it
        grid->setCurrentIndex(w->model()->index(0, BillModel::Remark)); // leaving the cell keeps what was typed
        EXPECT_EQ(cell(w, 0, BillModel::Category), QStringLiteral("咖啡"));
        // Typing a category changes its own row alone; row 3 keeps the fallback until the rule is
        // taught.
        EXPECT_EQ(cell(w, 3, BillModel::Category), QStringLiteral("其他支出"));
        ASSERT_TRUE(w->ruleButton()->isEnabled());
        // Teaching uses the current row, still row 0 after the move to its remark. The rule pairs
        // the shop's name with the category, so row 3, from the same shop, is recategorised at
        // once.
        QTest::mouseClick(w->ruleButton(), Qt::LeftButton);
        EXPECT_EQ(cell(w, 3, BillModel::Category), QStringLiteral("咖啡"));
        // The second trade is left out; changing the member moves the trades not changed by hand.
        w->model()->setData(w->model()->index(1, BillModel::Chosen), Qt::Unchecked, Qt::CheckStateRole);
        // 不导入 is the user's own choice, distinct from the 跳过 of row 2, although the title counts
        // both as skipped.
        EXPECT_EQ(cell(w, 1, BillModel::Status), QStringLiteral("不导入"));
        // Row 3 was read while the box stood at 妈妈, so this writes the value it already has. The
        // write still counts as a change by hand, and the row stays with 妈妈 when the box moves to
        // 爸爸.
        w->model()->setData(w->model()->index(3, BillModel::Member), QStringLiteral("妈妈"), Qt::EditRole);
        w->memberBox()->setCurrentText(QStringLiteral("爸爸"));
        EXPECT_EQ(cell(w, 0, BillModel::Member), QStringLiteral("爸爸"));
        EXPECT_EQ(cell(w, 3, BillModel::Member), QStringLiteral("妈妈"));
        // 2 to import (rows 0 and 3) + 2 skipped (row 1 unticked, row 2 waiting for a mapping) =
        // 4.
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("账单数据  共 4 条交易：导入 2 条，跳过 2 条，已导入过 0 条"));
        // Nothing is written before 导入.
        EXPECT_EQ(app->dm().db().scalarInt("SELECT count(*) FROM OutTable"), 0);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        // A successful import closes the window itself, so open() has nothing left to reject.
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ui.lastText(), QStringLiteral("账单导入 保存成功！\n共导入 2 条交易。"));
    Database &db = app->dm().db();
    // Amounts are stored in ten-thousandths of a yuan: ¥32.00 becomes 320000 and ¥28.00 becomes
    // 280000. The members differ because row 3 was set by hand.
    EXPECT_EQ(db.scalarText("SELECT group_concat(OName || ' ' || OMoney || ' ' || AName || ' ' || FName, '|') FROM OutTable").toStdString(),
              "咖啡 320000 微信钱包 爸爸|咖啡 280000 微信钱包 妈妈"); // no mapping, no default account: the wallet
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM InTable"), 0);
    EXPECT_EQ(db.scalarText("SELECT theWord || theType || theName FROM SBillRule"), QStringLiteral("星巴克支出咖啡"));

    // Opened again, the bill shows what is there already; the left-out trade is offered again.
    open([&](TfrmBillImport *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        // 1 to import is the red packet left out before, 1 skipped is the withdrawal, and 2 are
        // the coffees booked by the first import: 4 again.
        EXPECT_EQ(w->dataGroup()->title(), QStringLiteral("账单数据  共 4 条交易：导入 1 条，跳过 1 条，已导入过 2 条"));
        // Teaching an account from a row remembers its method.
        w->model()->setData(w->model()->index(1, BillModel::Account), QStringLiteral("微信"), Qt::EditRole);
        w->grid()->setCurrentIndex(w->model()->index(1, BillModel::Account));
        QTest::mouseClick(w->accountButton(), Qt::LeftButton);
    });
    // The row shows "/" in its payment column, yet the mapping is kept under 零钱. FName is empty,
    // hence the space at the end.
    EXPECT_EQ(db.scalarText("SELECT theMethod || ' ' || AName || ' ' || FName FROM SBillAccount"), QStringLiteral("零钱 微信 "));
}

// The category editor is the book's name box, wide enough to show its names whole; a quick code
// typed there stores the name it offers, taken with Enter or by leaving the cell.
TEST_F(BillImportWindow, CategoriesAreEditedInTheNameBoxByQuickCode)
{
    const QString longName = QStringLiteral("电脑手机配件维修费用");
    // Income and expense categories live in separate tables. Row 1 is income and row 0 an expense,
    // so each case below has to find its name in the list for its own direction.
    app->dm().mySaveNew("InD", "IName", "工资");
    app->dm().mySaveNew("OutD", "OName", longName);
    const QString file = folder.path(QStringLiteral("wechat.xlsx"));
    test::writeBill(file, test::BillFile::WeChatXlsx, Trades);
    open([&](TfrmBillImport *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        ASSERT_EQ(w->model()->rowCount(), 4);
        QTableView *grid = w->grid();
        // A closed editor is deleted later; the one open is shown.
        const auto openEditor = [&]() -> QComboBox * {
            for (QComboBox *box : grid->findChildren<QComboBox *>())
                if (box->isVisible())
                    return box;
            // Null doubles as the sign that no editor is open, which the end of each case checks.
            return nullptr;
        };
        struct Case { int row; const char *typed; bool byEnter; QString name; };
        // The codes are the first letters of the names' pinyin: GZ spells 工资 whole, while dnsj
        // covers just 电脑手机, the start of the long name. One is in capitals and one in small
        // letters, so case must not matter.
        for (const Case &c : {Case{1, "GZ", true, QStringLiteral("工资")}, Case{0, "dnsj", false, longName}}) {
            const QModelIndex index = w->model()->index(c.row, BillModel::Category);
            grid->setCurrentIndex(index);
            grid->edit(index);
            QComboBox *editor = openEditor();
            ASSERT_NE(editor, nullptr) << c.typed;
            QLineEdit *edit = editor->lineEdit();
            EXPECT_NE(editor->findText(c.name), -1) << c.typed;
            // The width is measured on the line edit, not on the box, because the arrow takes part
            // of the box. The ten-character name is the one that would be cut off in an editor as
            // narrow as its column.
            for (int i = 0; i < editor->count(); ++i)
                EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(editor->itemText(i))) << c.typed;
            // Both rectangles are in viewport coordinates. An editor may be wider than its cell,
            // so it needs to overlap the cell and not to match it.
            EXPECT_TRUE(editor->geometry().intersects(grid->visualRect(index))) << c.typed;
            QTest::mouseClick(edit, Qt::LeftButton);
            // Selecting all makes the typed code replace the category already in the cell;
            // otherwise it would be added to that text and match nothing.
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            EXPECT_EQ(editor->currentText(), c.typed); // offered, not yet taken
            EXPECT_TRUE(QApplication::activePopupWidget()) << c.typed;
            if (c.byEnter) {
                QTest::keyClick(edit, Qt::Key_Return); // takes the name
                EXPECT_EQ(editor->currentText(), c.name);
                QTest::keyClick(edit, Qt::Key_Return); // stores it
                QApplication::processEvents(); // the view closes its editor once the key is done
            } else {
                // Clicking a cell of another row takes the focus from the editor, which is the
                // second way to accept the offered name. visualRect gives viewport coordinates, so
                // the viewport receives the click.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(w->model()->index(3, BillModel::Date)).center());
            }
            EXPECT_EQ(cell(w, c.row, BillModel::Category).toStdString(), c.name.toStdString()) << c.typed;
            EXPECT_EQ(openEditor(), nullptr) << c.typed;
        }
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
    });
    Database &db = app->dm().db();
    // The subquery fixes the order before the names are joined: 320000 (row 0, the long name)
    // comes before 280000 (row 3, which kept the fallback).
    EXPECT_EQ(db.scalarText("SELECT group_concat(OName, '|') FROM (SELECT OName FROM OutTable ORDER BY OMoney DESC)"), longName + QStringLiteral("|其他支出"));
    EXPECT_EQ(db.scalarText("SELECT group_concat(IName, '|') FROM InTable"), QStringLiteral("工资"));
}

// A payment method no mapping names is mapped from a row of it: every trade paid with it follows,
// and is booked to that account.
TEST_F(BillImportWindow, APaymentMethodIsMappedFromItsRow)
{
    // The fifth trade is paid with the same card as row 3, so a mapping made from row 3 has
    // another row to carry over to.
    QList<QStringList> trades = Trades;
    trades << QStringList{"2024-02-06 09:00:00", "商户消费", "超市", "牛奶", "支出", "¥15.00", "招商银行(1234)", "支付成功", "4200006", "/", "/"};
    const QString file = folder.path(QStringLiteral("wechat.xlsx"));
    test::writeBill(file, test::BillFile::WeChatXlsx, trades);
    const QString card = QStringLiteral("交通银行信用卡");
    open([&](TfrmBillImport *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        ASSERT_EQ(w->model()->rowCount(), 5);
        QTableView *grid = w->grid();
        EXPECT_EQ(cell(w, 3, BillModel::Account), QStringLiteral("微信钱包"));
        QAction *map = nullptr;
        for (QAction *a : grid->actions())
            if (a->text() == QStringLiteral("设为账户…"))
                map = a;
        ASSERT_NE(map, nullptr);
        // With this policy the grid's right-click menu is made of its own actions, so triggering
        // the action is the same as choosing it there.
        EXPECT_EQ(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
        // No row has been picked yet, so there is no payment method to map; the click below
        // supplies one.
        EXPECT_FALSE(map->isEnabled());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(w->model()->index(3, BillModel::Date)).center());
        ASSERT_TRUE(map->isEnabled());

        // Cancelled, nothing is mapped.
        map->trigger();
        EXPECT_EQ(cell(w, 3, BillModel::Account), QStringLiteral("微信钱包"));
        QString method;
        // Registered for the second trigger. method stays empty when no label names the card, so
        // the check after the trigger fails if the dialog does not say what is being mapped.
        ui.onModal([&](QWidget *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->text() == QStringLiteral("招商银行(1234)"))
                    method = l->text();
            auto *box = d->findChild<QComboBox *>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            box->lineEdit()->insert(card); // as an input method types it
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("确定"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        map->trigger();
        EXPECT_EQ(method, QStringLiteral("招商银行(1234)"));
        // Rows 3 and 4 share the card and both follow; row 0 was paid with 零钱 and keeps the
        // wallet.
        EXPECT_EQ(cell(w, 3, BillModel::Account), card);
        EXPECT_EQ(cell(w, 4, BillModel::Account), card);
        EXPECT_EQ(cell(w, 0, BillModel::Account), QStringLiteral("微信钱包"));
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
    });
    Database &db = app->dm().db();
    EXPECT_EQ(db.scalarText("SELECT theMethod || ' ' || AName || ' ' || FName FROM SBillAccount"), QStringLiteral("招商银行(1234) 交通银行信用卡 "));
    // Sorting by ID gives the order of booking: 32.00 from the wallet, then 28.00 and 15.00 from
    // the mapped account. Income is in InTable and so does not appear here.
    EXPECT_EQ(db.scalarText("SELECT group_concat(OMoney || ' ' || AName, '|') FROM (SELECT OMoney, AName FROM OutTable ORDER BY ID)"),
              QStringLiteral("320000 微信钱包|280000 交通银行信用卡|150000 交通银行信用卡"));
}

// A long bill shows how far its booking has come, and its 取消 button stops it with nothing booked.
TEST_F(BillImportWindow, CancellingALongBookingBooksNothing)
{
    QList<QStringList> trades;
    // 300 distinct trades: the day runs 01 to 28 and starts again (i = 28 gives 01), the amounts
    // run from ¥10.00 to ¥309.00, and the number is 43 plus five digits, so i = 7 gives 4300007.
    for (int i = 0; i < 300; ++i)
        trades << QStringList{QStringLiteral("2024-02-%1 09:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), "商户消费", "星巴克",
                              "拿铁", "支出", QStringLiteral("¥%1.00").arg(10 + i), "零钱", "支付成功",
                              QStringLiteral("43%1").arg(i, 5, 10, QLatin1Char('0')), "/", "/"};
    const QString file = folder.path(QStringLiteral("long.xlsx"));
    test::writeBill(file, test::BillFile::WeChatXlsx, trades);
    // Declared outside the handler so that what the progress dialog showed can still be checked
    // after the window has closed.
    std::shared_ptr<test::ProgressSeen> seen;
    open([&](TfrmBillImport *w) {
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        ASSERT_TRUE(w->importButton()->isEnabled());
        // Has to be armed before the click, since the booking and its progress dialog run inside
        // that click.
        seen = test::cancelNextProgress(ui);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), QStringLiteral("导入已取消。"));
        // A cancelled booking leaves the window open, unlike a finished one, so the user can try
        // again.
        EXPECT_TRUE(w->isVisible());
    });
    EXPECT_TRUE(seen->visible);
    // The maximum is the number of trades, and a value below it shows that the booking stopped on
    // the way and not after its last step.
    EXPECT_EQ(seen->maximum, 300);
    EXPECT_LT(seen->value, 300);
    // Trades booked before the stop must be gone as well, so each table has to be empty.
    // value_or(-1) keeps a query without a result from passing as zero.
    for (const char *sql : {"SELECT count(*) FROM OutTable", "SELECT count(*) FROM UBill", "SELECT count(*) FROM UList"})
        EXPECT_EQ(app->dm().db().scalarInt(QString::fromUtf8(sql)).value_or(-1), 0) << sql;
}

} // namespace

TEST_F(BillImportWindow, TheSettingsListWhatWasTaughtAndRemoveItOnlyWhenConfirmed)
{
    // Writes through the same data module the window uses, and before the window is built, so its
    // tables have something to list.
    BillSettings settings(app->dm());
    settings.setAccount({QStringLiteral("零钱"), QStringLiteral("微信钱包"), QString()});
    // The flag is the direction: false shows as 支出 in the table, true stands for income.
    settings.setRule({QStringLiteral("星巴克"), false, QStringLiteral("咖啡")});
    settings.setRule({QStringLiteral("红包"), true, QStringLiteral("礼金")});

    TfrmBillSettings w(main->context(), main);
    w.show();
    ASSERT_EQ(w.accountTable()->rowCount(), 1);
    EXPECT_EQ(w.accountTable()->item(0, 0)->text(), QStringLiteral("零钱"));
    EXPECT_EQ(w.accountTable()->item(0, 1)->text(), QStringLiteral("微信钱包"));
    ASSERT_EQ(w.ruleTable()->rowCount(), 2);
    // The row is looked up by its word, so the test does not depend on how the table is sorted.
    // first() needs a match, and a missing word would break the test here.
    const int starbucks = w.ruleTable()->findItems(QStringLiteral("星巴克"), Qt::MatchExactly).first()->row();
    EXPECT_EQ(w.ruleTable()->item(starbucks, 1)->text(), QStringLiteral("支出"));
    EXPECT_EQ(w.ruleTable()->item(starbucks, 2)->text(), QStringLiteral("咖啡"));

    // Declined: nothing goes.
    w.ruleTable()->selectRow(starbucks);
    // The answer is queued before the click because the question is asked, and answered, while the
    // click is being handled.
    ui.answer({false});
    QTest::mouseClick(w.removeRuleButton(), Qt::LeftButton);
    EXPECT_EQ(settings.rules().size(), 2);

    // The row is still selected after the refusal, so the same click with a yes removes it.
    ui.answer({true});
    QTest::mouseClick(w.removeRuleButton(), Qt::LeftButton);
    ASSERT_EQ(settings.rules().size(), 1);
    EXPECT_EQ(settings.rules().first().word, QStringLiteral("红包"));
    EXPECT_EQ(w.ruleTable()->rowCount(), 1);

    w.accountTable()->selectRow(0);
    ui.answer({true});
    QTest::mouseClick(w.removeAccountButton(), Qt::LeftButton);
    EXPECT_TRUE(settings.accounts().isEmpty());
    EXPECT_EQ(w.accountTable()->rowCount(), 0);
    // With the last row gone nothing is selected, and the button must not offer to remove it.
    EXPECT_FALSE(w.removeAccountButton()->isEnabled());
}
