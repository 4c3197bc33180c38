#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/LedgerCheck.h"
#include "core/TfrmDM.h"
#include "core/ui/PathPicker.h"
#include "core/ui/TfrmBackup.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UiHarness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvalo;

// A backup whose balance disagrees with its log is refused with the reason; only then does
// 恢复并修复 appear, and it restores the backup with the balance rebuilt from the log and says so.
TEST(RecoverWindow, ABackupThatContradictsItselfIsRepairedOnlyWhenAsked)
{
    test::TestFolder folder;
    test::UiHarness ui;
    WindowContext ctx{folder.dm(), folder.values(), folder.folder(), [] {}, [](QWidget *) {}, [](bool) {},
                      [](const QString &) {}, [] {}};
    Books(folder.dm()).createFirstBook({QStringLiteral("家"), QString(), QString(), QString()}, true, true, true);
    Database &db = folder.db();
    db.exec("INSERT INTO SAccount (AName, BName, AMoney) VALUES ('现金', '家', 1000000)");
    db.exec("INSERT INTO UList (theDate, theType, theIn, AName, AMoney, BName, theT, theID, theE) "
            "VALUES ('2024-02-10', '开户', 1000000, '现金', 1000000, '家', 'SAccount', 1, '新增')");
    QTemporaryDir target;
    const QString file = target.filePath("2024-02-10.hbq");
    BackupRestore::backup(db, file);
    {
        Database copy;
        copy.open(file, test::dbPassword());
        copy.exec("UPDATE SAccount SET AMoney = 1230000 WHERE AName = '现金'");
    }
    db.exec("UPDATE SAccount SET AMoney = AMoney + 10000"); // the book changes after its backup
    db.exec("UPDATE UList SET theIn = theIn + 10000");

    TfrmRecover dialog(ctx);
    EXPECT_TRUE(dialog.repairButton->isHidden());
    dialog.picker->path->setText(file);
    ui.answer({true});
    dialog.restoreButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据恢复失败！\nbook 家: account 现金 holds 123.00 but its log adds up to 100.00\n"
                                            "可单击 恢复并修复 按钮，按记录重算余额与合计后恢复。"));
    EXPECT_EQ(db.scalarInt("SELECT AMoney FROM SAccount"), 1010000);
    EXPECT_FALSE(dialog.repairButton->isHidden());

    ui.answer({false}); // the question comes first, and No restores nothing
    dialog.repairButton->click();
    EXPECT_EQ(ui.shown.last().caption, QStringLiteral("恢复数据"));
    EXPECT_EQ(db.scalarInt("SELECT AMoney FROM SAccount"), 1010000);

    ui.answer({true});
    dialog.repairButton->click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("数据恢复成功！\n账簿 家：账户 现金 的余额由 123.00 改为 100.00（按资金流水之和）"));
    EXPECT_EQ(db.scalarInt("SELECT AMoney FROM SAccount"), 1000000);
    EXPECT_TRUE(LedgerCheck::run(db, QStringLiteral("家")).ok());
    EXPECT_TRUE(dialog.repairButton->isHidden());

    // Another file has not been refused: the button goes until it is.
    dialog.picker->path->setText(file);
    ui.answer({true});
    dialog.restoreButton->click();
    EXPECT_FALSE(dialog.repairButton->isHidden());
    dialog.picker->path->setText(target.filePath("other.hbq"));
    EXPECT_TRUE(dialog.repairButton->isHidden());
}
