/*
 * Drives the bill and statement import windows through the main window's menu, with files and a
 * book in a test folder. Apart from the menu check, a test writes its input file, calls open() to
 * trigger the command, and works the window's buttons in a handler that runs while the window is
 * modal. The handler checks the preview; once the window has closed, the test queries the book's
 * tables and, for statements imported, the closing message. What is previewed and what is booked
 * are thus checked separately.
 */
#include "account/AccountApp.h"
#include "account/TfrmMain.h"
#include "core/Gb18030.h"
#include "core/TfrmDM.h"
#include "import/BillModel.h"
#include "import/StatementModel.h"
#include "import/TfrmBillImport.h"
#include "import/TfrmLinkChoice.h"
#include "import/TfrmStatementImport.h"
#include "import/TfrmStatementMap.h"
#include "import/logic/BillSettings.h"
#include "import/logic/StatementReader.h"
#include "tests/support/BillFiles.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Opening with WriteOnly empties a file already at the path. The bytes are flushed when out leaves
// scope, so the file is complete before a window is asked to read it.
void writeGbk(const QString &path, const QString &text)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(gb18030::encode(text).value());
}

// One expense and one income. The income is quoted because its thousands separator is also the
// field separator. The bank's balances run 974.50, then 974.50 + 8,000.00 = 8974.50, while the
// book's account starts at 100.00, so the two balance columns of the preview cannot be mistaken
// for each other.
const QString Cmb = QStringLiteral("# 招商银行交易记录\r\n交易日期,交易时间,收入,支出,余额,交易类型,交易备注\r\n"
                                   "20240105,12:30:00,,25.50,974.50,银联快捷支付,支付宝-美团\r\n"
                                   "20240110,09:00:00,\"8,000.00\",,8974.50,代发工资,某公司\r\n");

// Two expenses of the same amount from the same card, one day apart. The statement has a single
// line of 25.50, dated 2024-01-05, so both are candidates for it.
const QList<QStringList> Trades = {
    {"2024-01-05 12:30:00", "餐饮美食", "美团", "", "午餐", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功", "T1", "M1", ""},
    {"2024-01-06 09:00:00", "餐饮美食", "美团", "", "早餐", "支出", "25.50", "招商银行储蓄卡(1234)", "交易成功", "T2", "M2", ""},
};

// Starts a whole application on one book with one bank account. gtest builds a new fixture for
// each test, so nothing booked by one test reaches another.
class StatementImportWindow : public ::testing::Test
{
protected:
    // The book is created before the application starts, and the current book is chosen after it.
    // Money columns count ten-thousandths, so 1000000 is 100.00. The account needs its opening row
    // in UList as well as its balance in SAccount.
    void SetUp() override
    {
        folder.addBook(QStringLiteral("家"));
        app = std::make_unique<AccountApp>(folder.path());
        app->values().TodayText = QStringLiteral("2024-02-10");
        ASSERT_TRUE(app->start());
        main = app->mainWindow();
        app->values().CurrentBook = QStringLiteral("家");
        app->dm().db().run("INSERT INTO SFamily (FName, BName) VALUES ('爸爸', '家')");
        app->dm().db().run("INSERT INTO SAccount (AName, AMoney, theType, BName, FName) VALUES ('招行卡', 1000000, '银行卡', '家', '爸爸')");
        app->dm().db().run("INSERT INTO UList (theDate, theType, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE) "
                           "VALUES ('2024-01-01', '账户', 1000000, 0, '招行卡', 1000000, '爸爸', '家', 'SAccount', 1, '新增')");
        // The rows above went in by plain SQL, past the running windows, so the refresh has to
        // follow them.
        app->dm().myShow(true);
        main->mySum();
    }

    // Runs handler inside the modal window that the command opens. It must be registered before
    // trigger(), which does not return until the window closes. A window of another type ends the
    // lambda at the assertion with ran still false, so the test fails here too. A window the
    // handler left open is rejected, as otherwise trigger() would go on waiting.
    template <typename Window>
    void open(MenuCommand command, std::function<void(Window *)> handler)
    {
        bool ran = false;
        ui.onModal([&](QWidget *w) {
            auto *window = qobject_cast<Window *>(w);
            ASSERT_NE(window, nullptr);
            ran = true;
            handler(window);
            if (window->isVisible())
                window->reject();
        });
        main->command(command)->trigger();
        EXPECT_TRUE(ran);
    }

    QString cell(QAbstractItemModel *m, int row, int column) { return m->index(row, column).data().toString(); }

    // Members are destroyed in reverse order, so the application goes before the harness and the
    // folder holding its book. main is a plain pointer obtained from app and is of no use after
    // it.
    test::TestFolder folder{true};
    test::UiHarness ui;
    std::unique_ptr<AccountApp> app;
    TfrmMain *main = nullptr;
};

} // namespace

TEST_F(StatementImportWindow, FollowsTheBillImportInTheImportMenu)
{
    QStringList items;
    for (QAction *a : main->menu(QStringLiteral("导入【&D】"))->actions())
        items << a->text();
    // Takes the bill import and the one entry right after it, so an item placed between the two
    // fails the test.
    EXPECT_EQ(items.mid(items.indexOf("账单导入 &Z"), 2), (QStringList{"账单导入 &Z", "银行流水导入 &Y"}));
}

// A recognised statement shows its layout, each line's running balance beside the book's, and books
// the chosen lines on the chosen account.
TEST_F(StatementImportWindow, ARecognisedStatementIsPreviewedAndBooked)
{
    // This income goes to 现金, so it leaves the balance of 招行卡 alone. Its remark starts with 某公司,
    // the remark of the statement's second line, and that is what ties the two together.
    app->dm().db().run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName, Remark) "
                       "VALUES ('家', '2023-12-10', '奖金', 10000, '现金', '爸爸', '某公司 年终')");
    const QString file = folder.path("cmb.csv");
    writeGbk(file, Cmb);
    open<TfrmStatementImport>(MenuCommand::ImportStatement, [&](TfrmStatementImport *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("银行流水导入"));
        EXPECT_FALSE(w->importButton()->isEnabled());
        w->accountBox()->setCurrentText(QStringLiteral("招行卡"));
        // Takes the place of the file dialog and must be set before the click that asks for a
        // file.
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        StatementModel *m = w->model();
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(w->dataGroup()->title().toStdString(),
                  "流水数据  招商银行储蓄卡 共 2 条流水：导入 2 条，与账单对应 0 条，待选择 0 条，已导入过 0 条");
        // The statement's expense column holds 25.50 without a sign; the preview shows money going
        // out as negative.
        EXPECT_EQ(cell(m, 0, StatementModel::Amount), QStringLiteral("-25.50"));
        EXPECT_EQ(cell(m, 0, StatementModel::Balance), QStringLiteral("974.50"));
        // Still the opening 100.00, not 74.50: the line itself is not booked yet.
        EXPECT_EQ(cell(m, 0, StatementModel::BookBalance), QStringLiteral("100.00"));
        // What the household booked before for 某公司 is proposed, shown as a proposal until accepted.
        EXPECT_EQ(cell(m, 1, StatementModel::Category), QStringLiteral("奖金"));
        EXPECT_TRUE(m->index(1, StatementModel::Category).data(Qt::FontRole).value<QFont>().italic());
        ASSERT_TRUE(w->acceptButton()->isEnabled());
        QTest::mouseClick(w->acceptButton(), Qt::LeftButton);
        EXPECT_FALSE(m->index(1, StatementModel::Category).data(Qt::FontRole).isValid());
        EXPECT_FALSE(w->acceptButton()->isEnabled());
        EXPECT_EQ(cell(m, 0, StatementModel::Category), QStringLiteral("其他支出"));
        // An accepted category can still be changed, and the booked row below carries this one,
        // not the 奖金 proposed.
        m->setData(m->index(1, StatementModel::Category), QStringLiteral("工资"), Qt::EditRole);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ui.lastText(), QStringLiteral("银行流水导入 保存成功！\n共导入 2 条流水。"));
    Database &db = app->dm().db();
    // 8,000.00 is stored as 80000000. The expense line went elsewhere and the seeded income is on
    // 现金, so a single row matches.
    EXPECT_EQ(db.scalarText("SELECT IName || ' ' || IMoney || ' ' || AName FROM InTable WHERE AName = '招行卡'"),
              QStringLiteral("工资 80000000 招行卡"));
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM UStatement"), 2);
}

// A bank without a layout is mapped once in the column-map editor; the map is saved in the book and
// reads the statement at once.
TEST_F(StatementImportWindow, TheColumnMapEditorSavesAMapThatReadsTheStatement)
{
    // The title line stands above the headings, so the headings are row 1 of the sample, counted
    // from 0. The date is written with dots and needs its own format.
    const QString file = folder.path("other.csv");
    writeGbk(file, QStringLiteral("某某农商银行 账户明细\r\n日子,进账,出账,结余,对方,用途\r\n2024.02.01,100.00,,1100.00,张三,还钱\r\n"));
    open<TfrmStatementImport>(MenuCommand::ImportStatement, [&](TfrmStatementImport *w) {
        w->accountBox()->setCurrentText(QStringLiteral("招行卡"));
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        EXPECT_EQ(ui.lastText(), StatementReader::unknownLayoutMessage());
        EXPECT_EQ(w->model()->rowCount(), 0);
        // Registered before the click on the map button, because that click returns only once the
        // editor has closed.
        ui.onModal([&](QWidget *dialog) {
            auto *map = qobject_cast<TfrmStatementMap *>(dialog);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->sample()->item(1, 0)->text(), QStringLiteral("日子"));
            // Saved without the date column: refused, the editor stays.
            map->nameEdit()->setText(QStringLiteral("农商行"));
            QTest::mouseClick(map->saveButton(), Qt::LeftButton);
            EXPECT_EQ(ui.lastText(), QStringLiteral("请选择 日期 所在的列！"));
            EXPECT_TRUE(map->isVisible());
            // The heading row is the one clicked.
            map->sample()->cellClicked(1, 0);
            // One row, the title, lies above the clicked headings; the same 1 is saved as theSkip.
            EXPECT_EQ(map->skipBox()->value(), 1);
            map->column(TfrmStatementMap::Date)->setCurrentText(QStringLiteral("日子"));
            // Picked by the format stored with the item rather than by its visible text.
            map->dateFormatBox()->setCurrentIndex(map->dateFormatBox()->findData(QStringLiteral("yyyy.MM.dd")));
            map->column(TfrmStatementMap::In)->setCurrentText(QStringLiteral("进账"));
            map->column(TfrmStatementMap::Out)->setCurrentText(QStringLiteral("出账"));
            map->column(TfrmStatementMap::Party)->setCurrentText(QStringLiteral("对方"));
            map->column(TfrmStatementMap::Balance)->setCurrentText(QStringLiteral("结余"));
            QTest::mouseClick(map->saveButton(), Qt::LeftButton);
            EXPECT_FALSE(map->isVisible());
        });
        QTest::mouseClick(w->mapButton(), Qt::LeftButton);
        // The file is not opened again: saving the map selects it and reads the statement already
        // chosen.
        EXPECT_EQ(w->layoutBox()->currentText(), QStringLiteral("农商行"));
        ASSERT_EQ(w->model()->rowCount(), 1);
        EXPECT_EQ(cell(w->model(), 0, StatementModel::Amount), QStringLiteral("100.00"));
        // 用途 was left unmapped, so the remark is the other party alone, without 还钱.
        EXPECT_EQ(cell(w->model(), 0, StatementModel::Remark), QStringLiteral("张三"));
    });
    EXPECT_EQ(app->dm().db().scalarText("SELECT theName || ' ' || theDate || ' ' || theSkip FROM SStatementMap"),
              QStringLiteral("农商行 日子 1"));
}

// A line a bill booked already is linked, and where two postings may be it the user says which.
TEST_F(StatementImportWindow, ALineTheBillBookedIsLinkedAndAnAmbiguousOneIsAsked)
{
    // Ties the payment method named in the bill to 招行卡. The bill's expenses then land on the
    // account the statement is imported for, where they can be matched.
    BillSettings(app->dm()).setAccount({"招商银行储蓄卡(1234)", "招行卡", ""});
    const QString bill = folder.path("bill.csv");
    test::writeBill(bill, test::BillFile::AlipayCurrent, Trades);
    open<TfrmBillImport>(MenuCommand::ImportBill, [&](TfrmBillImport *w) {
        w->chooseFile = [&] { return bill; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
    });
    const QString file = folder.path("cmb.csv");
    writeGbk(file, Cmb);
    open<TfrmStatementImport>(MenuCommand::ImportStatement, [&](TfrmStatementImport *w) {
        w->accountBox()->setCurrentText(QStringLiteral("招行卡"));
        w->chooseFile = [&] { return file; };
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
        StatementModel *m = w->model();
        EXPECT_EQ(cell(m, 0, StatementModel::Status), QStringLiteral("待选择"));
        // An undecided line is held back from booking, as it may turn out to be a posting already
        // there.
        EXPECT_FALSE(m->preview().lines[0].willBook());
        // The link action applies to the grid's current row, so the row is made current before the
        // action is checked.
        w->grid()->setCurrentIndex(m->index(0, StatementModel::Remark));
        ASSERT_TRUE(w->linkAction()->isEnabled());
        ui.onModal([&](QWidget *dialog) {
            auto *choice = qobject_cast<TfrmLinkChoice *>(dialog);
            ASSERT_NE(choice, nullptr);
            ASSERT_EQ(choice->list()->count(), 3); // two postings and "none of them"
            choice->list()->setCurrentRow(0);
            choice->accept();
        });
        w->linkAction()->trigger();
        EXPECT_EQ(cell(m, 0, StatementModel::Status), QStringLiteral("对应"));
        QTest::mouseClick(w->importButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ui.lastText(), QStringLiteral("银行流水导入 保存成功！\n共导入 1 条流水。\n1 条流水已由账单记过，已对应，没有再记。"));
    // Both rows came from the bill. A third would mean the linked line had been booked again.
    EXPECT_EQ(app->dm().db().scalarInt("SELECT count(*) FROM OutTable"), 2);
}

// A bill whose stated count differs shows the warning and is booked only when the user says so.
TEST_F(StatementImportWindow, AnEditedBillIsWarnedOfAndBookedOnTheUsersWord)
{
    const QString bill = folder.path("edited.csv");
    // Writes one trade under a header that states 2, the mismatch the warning quotes.
    test::writeBill(bill, test::BillFile::AlipayCurrent, Trades.mid(0, 1), 2);
    // The refusal comes first, while the book has no expenses; the second round then books the
    // same file.
    for (bool yes : {false, true}) {
        open<TfrmBillImport>(MenuCommand::ImportBill, [&](TfrmBillImport *w) {
            w->chooseFile = [&] { return bill; };
            QTest::mouseClick(w->openButton(), Qt::LeftButton);
            EXPECT_FALSE(w->warningLabel()->isHidden());
            EXPECT_TRUE(w->warningLabel()->text().contains(QStringLiteral("写明共2笔记录，读到的却是 1 笔")));
            // The answer is laid down before the click, because the question is asked during it.
            // After a no the window stays open and open() closes it.
            ui.answer({yes});
            QTest::mouseClick(w->importButton(), Qt::LeftButton);
            EXPECT_EQ(w->isVisible(), !yes);
        });
        EXPECT_EQ(app->dm().db().scalarInt("SELECT count(*) FROM OutTable"), yes ? 1 : 0);
    }
}
