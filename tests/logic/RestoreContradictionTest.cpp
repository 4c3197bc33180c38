#include "core/Database.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace orvalo;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A book that agrees with itself: an income, a transfer, a debt with a repayment, an investment with
// a profitable return (whose income row has no log row of its own).
void keepBooks(const test::CliHome &home)
{
    const QStringList book{"--book", "家", "--member", "爸爸"};
    for (const QStringList &command : {
             QStringList{"entry", "add", "income", "--amount", "100", "--account", "现金", "--category", "工资"},
             QStringList{"entry", "add", "transfer", "--amount", "10", "--account", "现金", "--to-account", "银行卡"},
             QStringList{"debt", "add", "--amount", "50", "--account", "现金", "--counterparty", "老王"},
             QStringList{"debt", "repay", "1", "--amount", "20"},
             QStringList{"invest", "add", "--amount", "30", "--account", "现金", "--category", "股票"},
             QStringList{"invest", "return", "1", "--principal", "30", "--profit", "5"},
         }) {
        const test::CliRun r = home.run(command + book);
        ASSERT_EQ(r.exitCode, 0) << command.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

// A backup of the home's book, changed by hand afterwards.
QString tamperedBackup(const test::CliHome &home, const QTemporaryDir &dir, const char *name,
                       const std::function<void(Database &)> &change)
{
    const QString folder = dir.filePath(QString::fromUtf8(name));
    QDir().mkpath(folder);
    const test::CliRun r = home.run({"backup", folder});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = r.out.trimmed();
    Database db;
    db.open(file, test::dbPassword());
    change(db);
    return file;
}

struct Hostile
{
    const char *name;
    std::function<void(Database &)> change;
    const char *reason;  // why the restore refuses it
    const char *repairs; // what restore --repair changes (lines), or nullptr when even the repair cannot mend it
};

const QString Longest = QString(10000, QChar(0x4E00));

const Hostile HostileBackups[] = {
    {"balance", [](Database &db) { db.exec("UPDATE SAccount SET AMoney = AMoney + 10000 WHERE AName = '现金'"); },
     "book 家: account 现金 holds 126.00 but its log adds up to 125.00",
     "账簿 家：账户 现金 的余额由 126.00 改为 125.00（按资金流水之和）"},
    {"deleted-log-row", [](Database &db) { db.exec("DELETE FROM UList WHERE theT = 'InTable'"); },
     "book 家: account 现金 holds 125.00 but its log adds up to 25.00 (and 1 more)", "账簿 家：收入 第 1 笔补写了资金流水"},
    {"repaid-total", [](Database &db) { db.exec("UPDATE Borrow SET RMoney = 0"); },
     "book 家: Borrow row 1 keeps 0.00 but its records add up to 20.00",
     "账簿 家：债务 第 1 笔的已还金额由 0.00 改为 20.00（按其记录之和）"},
    {"profit-total", [](Database &db) { db.exec("UPDATE TTable SET RMoney = 7000"); },
     "book 家: TTable row 1 keeps 0.70 but its records add up to 5.00",
     "账簿 家：投资 第 1 笔的收益金额由 0.70 改为 5.00（按其记录之和）"},
    // A debt's log row says how much it brought in when it began; the repair does not guess it.
    {"deleted-debt-log-row", [](Database &db) { db.exec("DELETE FROM UList WHERE theT = 'Borrow'"); },
     "book 家: account 现金 holds 125.00 but its log adds up to 75.00 (and 1 more)", nullptr},
    {"month-19", [](Database &db) { db.exec("UPDATE InTable SET IDate = '2024-19-39'"); },
     "InTable, row 1: IDate holds '2024-19-39' (text)", nullptr},
    {"february-30", [](Database &db) { db.exec("UPDATE UList SET theDate = '2024-02-30' WHERE ID = 2"); },
     "UList, row 2: theDate holds '2024-02-30' (text)", nullptr},
    {"long-name",
     [](Database &db) { db.run("UPDATE SFamily SET FName = ?", Longest); },
     "SFamily, row 1: FName holds '一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一一' (text of 10000 characters)",
     nullptr},
    {"huge-remark",
     [](Database &db) { db.run("UPDATE InTable SET Remark = ? WHERE ID = 1", QString(10 << 20, QLatin1Char('x'))); },
     "InTable, row 1: Remark holds 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' (text of 10485760 characters)", nullptr},
    {"full-counter",
     [](Database &db) { db.exec("UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'InTable'"); },
     "the counter of InTable stands at 9223372036854775807 and leaves no room for new rows", nullptr},
    {"full-id", [](Database &db) { db.exec("UPDATE ChangeT SET ID = 9223372036854775807"); },
     "ChangeT, row 9223372036854775807: ID holds '9223372036854775807' (integer)", nullptr},
};

} // namespace

// A backup that contradicts itself, or holds a value no writer of this program makes, is refused with
// the reason and the book left byte for byte; where the contradiction follows from rows the book
// still has, restore --repair rebuilds it, says what it changed, and the book passes the check.
TEST(Restore, BackupsThatContradictThemselvesAreRefusedOrRepairedOnRequest)
{
    test::CliHome home;
    keepBooks(home);
    ASSERT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
    QTemporaryDir other;
    for (const Hostile &c : HostileBackups) {
        SCOPED_TRACE(c.name);
        const QString file = tamperedBackup(home, other, c.name, c.change);
        const QByteArray before = bytesOf(home.database());
        const test::CliRun refused = home.run({"restore", file});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err.toStdString(), "orvalo-cli: 数据恢复失败！ (" + std::string(c.reason) + ")\n");
        EXPECT_EQ(bytesOf(home.database()), before);
        EXPECT_FALSE(QDir(home.dir.filePath("Backup")).exists());

        const test::CliRun repaired = home.run({"restore", file, "--repair"});
        if (!c.repairs) {
            EXPECT_EQ(repaired.exitCode, 1) << repaired.out.toStdString();
            EXPECT_EQ(bytesOf(home.database()), before);
            continue;
        }
        ASSERT_EQ(repaired.exitCode, 0) << repaired.err.toStdString();
        const QStringList lines = test::lines(repaired.out);
        ASSERT_EQ(lines.size(), 2) << repaired.out.toStdString();
        EXPECT_TRUE(QFile::exists(lines[0]));
        EXPECT_EQ(lines[1].toStdString(), c.repairs);
        const test::CliRun check = home.run({"check", "--book", "家"});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        QDir(home.dir.filePath("Backup")).removeRecursively();
    }
}

// The check compares the postings with the log: a posting whose log row is gone is named, even when
// the balance was moved to hide it; a return's profit, which has no log row of its own, is not.
TEST(Check, APostingWithoutItsLogRowIsNamed)
{
    test::CliHome home;
    keepBooks(home);
    {
        Database db;
        db.open(home.database(), test::dbPassword());
        db.exec("DELETE FROM UList WHERE theT = 'ChangeT'");
        db.exec("UPDATE SAccount SET AMoney = AMoney + 100000 WHERE AName = '现金'");
        db.exec("UPDATE SAccount SET AMoney = AMoney - 100000 WHERE AName = '银行卡'");
    }
    const test::CliRun r = home.run({"check", "--book", "家"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(test::lines(r.out), (QStringList{"quick_check\tok", "ChangeT\t1\tno log row"}));
    EXPECT_EQ(r.err, QStringLiteral("orvalo-cli: 1 posting(s) have no log row\n"));
}
