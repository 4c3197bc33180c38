/*
 * Drives the orvalo-cli commands end to end and compares exit code, standard output and error text
 * with exact expected values. Most tests work in a temporary home folder, create a database and a
 * book there, run commands in sequence and then read the result back through list, log and check
 * or through a direct database connection. Because steps build on each other, row IDs and balances
 * expected late in a test depend on each earlier command. Exit code 0 means done, 1 a refusal or
 * failure at run time, 2 a command line that could not be accepted. The later tests run one script
 * over debts, credits and investments, with a table supplying the words, table names and sign that
 * differ.
 */
#include "core/Books.h"
#include "core/Database.h"
#include "core/LedgerCheck.h"
#include "entries/logic/Postings.h"
#include "core/DbError.h"
#include "core/Schema.h"
#include "tests/support/CliRun.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace orvalo;
using namespace orvalo::test;


TEST(Cli, QuickCodesOnePerLine)
{
    // One output line belongs to each argument, so the empty last argument must still give an
    // empty line. The inputs cover the mapping's edges: ASCII letters and digits stay, the hyphen
    // is dropped, ① becomes 1, full-width Ｂ and ｂ become half-width with their case kept, Greek Ωα
    // becomes OA, and 给 comes out as a question mark.
    const CliRun r = cli({"quickcode", "工资", "银行卡", "电子账户", "ATM取款", "3号-楼", "给付", "①号", "Ｂ超", "ｂ超",
                       "Ωα", "网银", ""});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out),
              (QStringList{"GZ", "YHK", "DZZH", "ATMQK", "3HL", "?F", "1H", "BC", "bC", "OA", "WY", ""}));
    // A code is cut at 255 characters: 300 copies of one character go in and 255 letters come out.
    EXPECT_EQ(lines(cli({"quickcode", QString(300, QChar(0x5DE5))}).out).first().size(), 255);
}

TEST(Cli, LunarTextsAndTheDateLine)
{
    // The first two and last two dates straddle the supported range, which runs from 1990-01-27 to
    // 2051-02-10 inclusive. A date outside it is a normal answer with its own text, so the exit
    // code stays 0 and the lines after it are still printed. The 2017 and 2023 dates fall in leap
    // months, which carry the mark (闰).
    const CliRun r = cli({"lunar", "1990-01-26", "1990-01-27", "2000-01-01", "2017-08-21", "2023-03-22", "2024-02-10",
                       "2051-02-10", "2051-02-11"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out), (QStringList{"输入越界", "农历一九九零年一月初一", "农历一九九九年十一月二十五",
                                         "农历二零一七年六月(闰)三十", "农历二零二三年二月(闰)初一",
                                         "农历二零二四年一月初一", "农历二零五零年十二月二十九", "输入越界"}));
    // The whole line is compared, including the two spaces before the weekday and the final line
    // break.
    EXPECT_EQ(cli({"dateline", "2024-02-10"}).out, QStringLiteral("公历2024年02月10日 农历二零二四年一月初一  星期六\n"));
}

TEST(Cli, ExitCodesForBadUsageAndErrors)
{
    // The first six cases fail on the command line itself: no command, an unknown one, month 13,
    // or a missing argument or option value. The last is well formed and fails only when its
    // folder is looked for, hence 1 instead of 2.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"nonsense"}, 2},
        {{"lunar", "2024-13-01"}, 2},
        {{"dateline"}, 2},
        {{"quickcode"}, 2},
        {{"--home"}, 2},
        {{"--home", "/nonexistent-orvalo-folder", "dashboard"}, 1},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        // Scripts can rely on the program name as prefix for both kinds of failure.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvalo-cli: "))) << r.err.toStdString();
    }
}

TEST(Cli, InitCreatesTheDatabaseOnceAndDashboardReadsIt)
{
    QTemporaryDir home;
    EXPECT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);
    const QString path = home.filePath("Data/db.hbq");
    {
        // The block closes this connection before the next command opens the same database.
        Database db;
        db.open(path, test::dbPassword());
        // Rows are written straight into the tables, so no posting logic adjusts an account. That
        // is why cash stays at 0.00 below although income and expense rows exist.
        db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) "
                              "VALUES ('卡', '家', '启用', ?, '信用卡')"),
               Money::fromYuan(-500));
        db.run(QStringLiteral("INSERT INTO Borrow (BName, BMoney) VALUES ('家', ?)"), Money::fromYuan(2000));
        db.run(QStringLiteral("INSERT INTO InTable (BName, IMoney) VALUES ('家', ?)"), Money::fromYuan(1000));
        db.run(QStringLiteral("INSERT INTO OutTable (BName, OMoney) VALUES ('家', ?)"), Money::fromYuan(400));
    }
    // A second init must succeed and leave the data alone; the dashboard amounts below would be
    // zero if it had recreated the database.
    EXPECT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);

    const CliRun r = cli({"--home", home.path(), "dashboard", "--book", "家"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    // ASSERT stops the test here, because the indexes up to 11 would be out of range on a shorter
    // list.
    ASSERT_EQ(out.size(), 12);
    EXPECT_EQ(out[0], QStringLiteral("现金________________________\t0.00"));
    // Borrow holds the debt as a positive 2000, while the dashboard shows it as a negative amount.
    EXPECT_EQ(out[6], QStringLiteral("债务________________________\t-2,000.00"));
    EXPECT_EQ(out[7], QStringLiteral("信用卡______________________\t-500.00"));
    // Net funds add the card's -500 and the debt's -2000. Nothing else has a balance, so total
    // liabilities on the next line come to the same -2,500.00.
    EXPECT_EQ(out[9], QStringLiteral("净资金：\t-2,500.00"));
    EXPECT_EQ(out[10], QStringLiteral("负债合计：\t-2,500.00"));
    // The balance is 1000 - 400 = 600 and the share is 400 / 1000 = 40.00%.
    EXPECT_EQ(out[11], QStringLiteral("收入：1,000.00 支出：400.00 结余：600.00 支出占收入：40.00%"));

    // Without --book the rows of 家 do not count. Income is then zero, so no share can be computed
    // and a dash takes its place.
    const CliRun empty = cli({"--home", home.path(), "dashboard"});
    EXPECT_EQ(lines(empty.out).last(), QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：—"));
}

TEST(Install, LaysOutAProgramFolderAndNeverTouchesAnExistingDatabase)
{
    QTemporaryDir prefix;
    // Runs the real cmake install step from the build folder into the temporary prefix. It is a
    // lambda because the test needs the same install twice.
    const auto install = [&] {
        QProcess process;
        process.start(QStringLiteral("cmake"),
                      {"--install", QStringLiteral(ORVALO_BINARY_DIR), "--prefix", prefix.path()});
        process.waitForFinished(120000);
        return process.exitCode();
    };
    ASSERT_EQ(install(), 0);
    for (const char *file : {"Account", "orvalo-cli", "Music/1.mp3", "Data/db.hbq"})
        EXPECT_TRUE(QFile::exists(prefix.filePath(file))) << file;

    const QString path = prefix.filePath("Data/db.hbq");
    {
        // The installed database must be encrypted with the expected password: another one has to
        // make open throw. A separate object is used for this so that the good connection below
        // starts fresh.
        Database wrong;
        EXPECT_THROW(wrong.open(path, QStringLiteral("kqz486")), DbError);
        Database db;
        db.open(path, test::dbPassword());
        // Walks the program's own schema list, so a table added there is checked here without
        // changing the test.
        for (const Schema::Table &table : Schema::tables())
            EXPECT_TRUE(db.scalarInt(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"),
                                     QString::fromLatin1(table.name)))
                << table.name;
        // This row is the marker for the second install: if Data/db.hbq were overwritten, the row
        // would be gone. The block ends right after it to close the connection before cmake runs
        // again.
        db.run(QStringLiteral("INSERT INTO SBook (BName) VALUES ('留下')"));
    }
    ASSERT_EQ(install(), 0);
    Database db;
    db.open(path, test::dbPassword());
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT BName FROM SBook")), QStringLiteral("留下"));
}


// Follows two books through their life: 家 with a password and the default lists, 空账簿 with an empty
// password and no lists. The direct queries in the middle confirm what creation wrote, and the
// dashboard calls afterwards confirm that the password is demanded.
TEST(Cli, BooksAreCreatedListedAndOpenedOnlyWithTheirPassword)
{
    QTemporaryDir home;
    ASSERT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);
    EXPECT_EQ(cliWithPassword({"--home", home.path(), "book", "create", "家"}, "pw").exitCode, 0);
    EXPECT_EQ(cliWithPassword({"--home", home.path(), "book", "create", "空账簿", "--no-defaults"}, "").exitCode, 0);
    // The name alone decides about duplicates; a different password does not make it another book.
    const CliRun again = cliWithPassword({"--home", home.path(), "book", "create", "家"}, "");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, QStringLiteral("orvalo-cli: 账簿名称 重复，请重新录入！\n"));
    EXPECT_EQ(cli({"--home", home.path(), "book", "list"}).out, QStringLiteral("家\n空账簿\n"));
    EXPECT_EQ(cli({"--home", home.path(), "book"}).exitCode, 2);

    {
        Database db;
        db.open(home.filePath("Data/db.hbq"), test::dbPassword());
        // Packs three counts into one text. A comparison in SQL yields 1 or 0, so each sum counts
        // the matching rows: 14 income categories in total, and one each of 工资 and 网银 with the
        // right quick code.
        EXPECT_EQ(db.scalarText("SELECT count(*) || '/' || sum(IName = '工资' AND thePY = 'GZ') || '/' || "
                                "sum(IName = '网银' AND thePY = 'WY') FROM InD WHERE BName = '家'"),
                  QStringLiteral("14/1/1"));
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM OutD WHERE BName = '家'"), 50);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM TD WHERE BName = '家'"), 9);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM InD WHERE BName = '空账簿'"), 0);
        // The stored value must be an Argon2id hash in its usual encoded form, not the password
        // itself.
        EXPECT_TRUE(db.scalarText("SELECT BPass FROM SBook WHERE BName = '家'").startsWith("$argon2id$"));
        // Puts the other book's name into SMRB, so that the dashboard calls on 家 below would be
        // noticed if they replaced it.
        db.run("INSERT INTO SMRB (BName) VALUES ('空账簿')");
    }
    const CliRun wrong = cliWithPassword({"--home", home.path(), "dashboard", "--book", "家"}, "bad");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, QStringLiteral("orvalo-cli: 密码错误，请重新录入！\n"));
    EXPECT_EQ(cliWithPassword({"--home", home.path(), "dashboard", "--book", "家"}, "pw").exitCode, 0);
    Database db;
    db.open(home.filePath("Data/db.hbq"), test::dbPassword());
    EXPECT_EQ(db.scalarText("SELECT BName FROM SMRB"), QStringLiteral("空账簿")); // scripts leave it alone
}

TEST(Cli, BackupWritesAnEncryptedDatedCopy)
{
    QTemporaryDir home;
    QTemporaryDir target;
    ASSERT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);
    ASSERT_EQ(cli({"--home", home.path(), "book", "create", "家"}).exitCode, 0);
    // The command prints the path of the copy it made, which is why the output is trimmed of its
    // line break before use as a file name.
    const CliRun r = cli({"--home", home.path(), "backup", target.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = r.out.trimmed();
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}\\.hbq$")));
    Database copy;
    // The same object is opened again after the failure, so a refused password must leave it fit
    // for a second open.
    EXPECT_THROW(copy.open(file, "wrong"), DbError);
    copy.open(file, test::dbPassword());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
    // The 14 default income categories of 家 show that the copy carries the book's contents and not
    // just an empty schema.
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InD"), 14);
    EXPECT_EQ(cli({"--home", home.path(), "backup", "/nonexistent-orvalo"}).exitCode, 1);
}

TEST(Cli, EntriesAreAddedModifiedDeletedListedAndLogged)
{
    QTemporaryDir home;
    const QString h = home.path();
    ASSERT_EQ(cli({"--home", h, "init"}).exitCode, 0);
    ASSERT_EQ(cli({"--home", h, "book", "create", "家", "--no-defaults"}).exitCode, 0);
    // Adds one entry to 家 and returns the printed row ID without its line break. The options go
    // between the fixed start and the book, so callers pass the kind first and then its fields.
    const auto add = [&](const QStringList &args) {
        const CliRun r = cli(QStringList{"--home", h, "entry", "add"} + args + QStringList{"--book", "家"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    };
    // The amount is typed with a thousands separator and one decimal and is listed later as
    // 1000.50. All three adds return 1 because income, expense and transfer rows are numbered
    // separately.
    EXPECT_EQ(add({"income", "--date", "2024-02-10", "--amount", "1,000.5", "--account", "卡", "--category", "工资",
                   "--member", "爸爸", "--remark", "二月"}),
              "1");
    EXPECT_EQ(add({"expense", "--date", "2024-02-11", "--amount", "30", "--account", "卡", "--category", "食品",
                   "--member", "妈妈"}),
              "1");
    EXPECT_EQ(add({"transfer", "--date", "2024-02-12", "--amount", "100", "--account", "卡", "--to-account", "钱包",
                   "--member", "爸爸"}),
              "1");
    // Changes amount and account together: the 30 must go back to 卡 and the new 40 must come out
    // of 钱包. The log lines checked below show both halves.
    EXPECT_EQ(cli({"--home", h, "entry", "modify", "expense", "1", "--book", "家", "--date", "2024-02-11", "--amount",
                   "40", "--account", "钱包", "--category", "食品", "--member", "妈妈"})
                  .exitCode,
              0);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-10\t工资\t1000.50\t卡\t爸爸\t二月\n"));
    // No remark was given for the transfer, so the listed one is generated from the two accounts,
    // with a leading space.
    EXPECT_EQ(cli({"--home", h, "entry", "list", "transfer", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-12\t卡\t钱包\t100.00\t爸爸\t 卡->钱包\n"));
    // Six rows result from four commands: one for the income, one for the expense, two for the
    // transfer's two accounts, and two for the modification, which first restores the old amount
    // and then books the new one.
    const QStringList log = lines(cli({"--home", h, "log", "--book", "家"}).out);
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QStringLiteral("1\t2024-02-10\t工资\t二月\t1000.50\t0.00\t卡\t1000.50\t爸爸\t家\tInTable\t1\t新增"));
    // 卡 runs 1000.50 - 30 - 100 = 870.50, and giving back the 30 makes 900.50. The restored amount
    // stands in the incoming column because it undoes an expense.
    EXPECT_EQ(log[4], QStringLiteral("5\t2024-02-11\t食品\t\t30.00\t0.00\t卡\t900.50\t妈妈\t家\tOutTable\t1\t恢复"));
    // 钱包 received 100 from the transfer and now pays 40, which leaves the 60.00 shown as its
    // balance after this step.
    EXPECT_EQ(log[5], QStringLiteral("6\t2024-02-11\t食品\t\t0.00\t40.00\t钱包\t60.00\t妈妈\t家\tOutTable\t1\t修改"));
    EXPECT_EQ(cli({"--home", h, "check", "--book", "家"}).out, QStringLiteral("quick_check\tok\n"));

    EXPECT_EQ(cli({"--home", h, "entry", "delete", "income", "1", "--book", "家"}).exitCode, 0);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "家"}).out, QString());
    // Deleting a row that is already gone is a refusal, not a silent success.
    const CliRun missing = cli({"--home", h, "entry", "delete", "income", "1", "--book", "家"});
    EXPECT_EQ(missing.exitCode, 1);
    const CliRun refused = cli({"--home", h, "entry", "add", "income", "--book", "家", "--amount", "abc", "--account",
                                "卡", "--category", "工资", "--member", "爸爸"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("orvalo-cli: 金额 必须是数字！请重新录入！\n"));
    // An unknown kind is wrong usage, while an unknown book on the next line is only found out
    // against the database, so the codes differ.
    EXPECT_EQ(cli({"--home", h, "entry", "add", "gift", "--book", "家"}).exitCode, 2);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "别家"}).exitCode, 1);

    // A balance changed behind the log's back is found.
    {
        Database db;
        db.open(home.filePath("Data/db.hbq"), test::dbPassword());
        // Stored amounts count ten-thousandths, so 10000 adds 1.00. The update skips the log,
        // which makes the account disagree with its own history.
        db.run("UPDATE SAccount SET AMoney = AMoney + 10000 WHERE AName = '钱包'");
    }
    const CliRun drift = cli({"--home", h, "check", "--book", "家"});
    EXPECT_EQ(drift.exitCode, 1);
    // A drifting account is listed as name, stored balance, and balance according to the log:
    // 61.00 against 60.00. The file itself is intact, so quick_check still says ok and only the
    // exit code and the extra line report the problem.
    EXPECT_EQ(drift.out, QStringLiteral("quick_check\tok\n钱包\t61.00\t60.00\n"));
}

namespace {

// A home with a database and the book 家 (no password, no default lists).

} // namespace

TEST(Cli, TabSeparatedFieldsEscapeTabsLineBreaksAndBackslashes)
{
    CliHome home;
    // The remark holds each character that would break the output format: a tab, a line feed, a
    // backslash and a carriage return. Each must come back as a two-character escape, the
    // backslash included, or the text could not be decoded unambiguously.
    ASSERT_EQ(home.run({"entry", "add", "income", "--book", "家", "--date", "2024-02-10", "--amount", "1", "--account",
                        "卡", "--category", "工资", "--member", "爸爸", "--remark", "a\tb\nc\\d\re"})
                  .exitCode,
              0);
    EXPECT_EQ(home.run({"entry", "list", "income", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-10\t工资\t1.00\t卡\t爸爸\ta\\tb\\nc\\\\d\\re\n"));
    const QStringList log = lines(home.run({"log", "--book", "家"}).out);
    ASSERT_EQ(log.size(), 1);
    // An unescaped tab would raise the field count above 13, and an unescaped line break would
    // have raised the number of lines checked above.
    EXPECT_EQ(log[0].split('\t').size(), 13);
    EXPECT_EQ(log[0].split('\t')[3], QStringLiteral("a\\tb\\nc\\\\d\\re"));
}

TEST(Cli, OptionsAreParsedStrictly)
{
    CliHome home;
    // A complete command except for --member. Each case appends its own ending, so the member
    // option is what the endings vary around.
    const QStringList add = {"entry", "add", "expense", "--book", "家", "--amount", "1", "--account", "卡",
                             "--category", "食品"};
    // A separate word that starts with two dashes is not taken as a value, so the first case
    // leaves --remark without one. The form with an equals sign may carry such text, and a single
    // dash as in -5 is accepted as an ordinary value. Repeated or unknown options and stray words
    // are also refused.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{"--remark", "--member", "--member", "妈妈"}, 2}, // read as remark "--member" before
        {{"--member", "妈妈", "--member", "爸爸"}, 2},
        {{"--member", "妈妈", "--colour", "red"}, 2},
        {{"--member", "妈妈", "extra"}, 2},
        {{"--member"}, 2},
        {{"--remark=--member", "--member", "妈妈"}, 0},
        {{"--member=妈妈", "--remark", "-5"}, 0},
    };
    for (const auto &c : cases) {
        const CliRun r = home.run(add + c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString() << r.err.toStdString();
    }
    // Only the two accepted cases may have left a row. The book is given here with an equals sign,
    // which tests that form on a reading command as well.
    const QStringList rows = lines(home.run({"entry", "list", "expense", "--book=家"}).out);
    ASSERT_EQ(rows.size(), 2);
    // Section 5 onward covers the member and the remark, so both the text after the equals sign
    // and the option name used as a remark are compared.
    EXPECT_EQ(rows[0].section('\t', 5), QStringLiteral("妈妈\t--member"));
    EXPECT_EQ(rows[1].section('\t', 5), QStringLiteral("妈妈\t-5"));
    EXPECT_EQ(home.run({"--home"}).exitCode, 2);
    EXPECT_EQ(home.run({"entry"}).exitCode, 2);
    EXPECT_EQ(home.run({"entry", "move", "income"}).exitCode, 2);
}

TEST(Cli, TextThatIsNotUtf8IsRefusedNotChanged)
{
    CliHome home;
    // A shell passes the byte 0xFF through unchanged; QProcess would encode it.
    QProcess shell;
    // Inside sh -c the first word after the script becomes $0 and the next $1, which passes the
    // program and the home folder without quoting them into the script. Octal 377 is the byte
    // 0xFF, which cannot occur in UTF-8.
    shell.start("sh", {"-c", "\"$0\" --home \"$1\" entry add income --book 家 --amount 1 --account 卡 --category 工资 "
                             "--member \"$(printf 'M\\377')\"",
                       QStringLiteral(ORVALO_CLI), home.dir.path()});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError()).contains("not valid UTF-8"));
    // The entry must not be stored with a replacement character in the name; an empty list proves
    // that nothing was booked.
    EXPECT_EQ(home.run({"entry", "list", "income", "--book", "家"}).out, QString());
}

TEST(Cli, RefusalsReachTheScriptAsOneLine)
{
    CliHome home;
    // The limit is 20 characters, so 21 is the smallest length that must be refused. The cases
    // below use the same length for the book name and the password.
    const QString name21(21, QChar(0x5361));
    // Each text includes the prefix and one final line break, so comparing it whole also proves
    // that nothing else was printed to standard error. The amount 12345678901 has 11 integer
    // digits, one more than allowed.
    const struct
    {
        QStringList args;
        const char *err;
    } cases[] = {
        {{"entry", "add", "income", "--book", "家", "--amount", "1", "--account", name21, "--category", "工资",
          "--member", "爸爸"},
         "orvalo-cli: 账户名称 长度不能大于20！\n"},
        {{"entry", "add", "income", "--book", "家", "--amount", "12345678901", "--account", "卡", "--category", "工资",
          "--member", "爸爸"},
         "orvalo-cli: 金额 最多10位整数、4位小数！请重新录入！\n"},
        {{"book", "create", QString(21, QChar(0x5BB6))}, "orvalo-cli: 账簿名称 长度不能大于20！\n"},
        {{"backup", "/nonexistent-orvalo"}, "orvalo-cli: no such folder: /nonexistent-orvalo\n"},
    };
    for (const auto &c : cases) {
        const CliRun r = home.run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QString::fromUtf8(c.err));
    }
    const CliRun longPassword =
        cliWithPassword({"--home", home.dir.path(), "book", "create", "二"}, QString(21, QLatin1Char('p')));
    EXPECT_EQ(longPassword.err, QStringLiteral("orvalo-cli: 密码 长度不能大于20！\n"));
    // Neither the name that was too long nor the password that was too long may have left a
    // half-created book behind.
    EXPECT_EQ(home.run({"book", "list"}).out, QStringLiteral("家\n"));
}

TEST(Cli, RestoreIsTheSameCheckedRestoreAsTheWindow)
{
    CliHome home;
    QTemporaryDir target;
    // Kept as one string and split at the spaces, which works because no value contains a space.
    const QString add = "entry add income --book 家 --amount 5 --account 卡 --category 工资 --member 爸爸";
    ASSERT_EQ(home.run(add.split(' ')).exitCode, 0);
    // The backup holds one entry. The second add after it makes the two states different, so a
    // list of one row after the restore shows that the old state really came back.
    const QString backup = home.run({"backup", target.path()}).out.trimmed();
    ASSERT_EQ(home.run(add.split(' ')).exitCode, 0);

    const CliRun r = home.run({"restore", backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Restore prints the path of a file, and that file must exist when the command has ended.
    EXPECT_TRUE(QFile::exists(r.out.trimmed()));
    EXPECT_EQ(lines(home.run({"entry", "list", "income", "--book", "家"}).out).size(), 1);
    EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);

    const QString junk = target.filePath("junk.hbq");
    {
        // The block closes the file, so its text is on disk before the restore command reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no database");
    }
    // Reads the whole database file at once through a lambda called on the spot. If opening fails
    // it gives an empty array, which the later comparison with the real contents would expose.
    const QByteArray before = [&] {
        QFile f(home.database());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CliRun refused = home.run({"restore", junk});
    EXPECT_EQ(refused.exitCode, 1);
    // Only the start is compared because the reason for the failure follows it.
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("orvalo-cli: 数据恢复失败！"))) << refused.err.toStdString();
    QFile f(home.database());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A refused restore must leave the database byte for byte as it was, not merely readable.
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(home.run({"restore"}).exitCode, 2);
}

TEST(Cli, ProgramsSharingABookWaitForEachOtherInsteadOfFailing)
{
    CliHome home;
    // This process stands for the window: its connection stays open and writes between the rounds.
    RunTimeValues values;
    values.TodayText = "2024-02-10";
    // The connection stays open through all rounds, so the programs started below always share the
    // file with it. Books and Postings work on this object, so it has to be declared before them
    // and outlive them.
    TfrmDM window(values);
    window.openDatabase(home.database());
    Books(window).enter("家", "");
    Postings income(window, PostingKind::income());

    constexpr int Rounds = 3, Writers = 6, Readers = 3;
    for (int round = 0; round < Rounds; ++round) {
        // QProcess cannot be copied, so the vector holds it through unique_ptr. The vector lives
        // for one round, and each process is waited for before it is destroyed.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < Writers + Readers; ++i) {
            auto p = std::make_unique<QProcess>();
            // Indexes 0 to 5 are writers with amounts 1 to 6. Indexes 6 to 8 are readers: 6 and 8
            // run log, 7 runs check. Nothing is waited for in this loop, so the processes overlap.
            const QStringList args =
                i < Writers ? QStringList{"--home", home.dir.path(), "entry", "add", "expense", "--book", "家", "--amount",
                                          QString::number(i + 1), "--account", "卡", "--category", "食品", "--member",
                                          "妈妈"}
                            : QStringList{"--home", home.dir.path(), i % 2 ? "check" : "log", "--book", "家"};
            p->start(QStringLiteral(ORVALO_CLI), args);
            processes.push_back(std::move(p));
        }
        // The window writes while the started programs may still be running; this is the collision
        // the test is about.
        income.save({"2024-02-10", "工资", "100", "卡", "爸爸", ""});
        for (auto &p : processes) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << p->arguments().join(' ').toStdString() << ": "
                                        << p->readAllStandardError().toStdString();
        }
    }
    // 3 rounds of 6 writers make 18 expense rows; a lost write would show as a smaller count.
    EXPECT_EQ(window.db().scalarInt("SELECT count(*) FROM OutTable"), Rounds * Writers);
    // Each round adds 100 and takes away 1 + 2 + ... + 6 = 21, leaving 79, so three rounds give
    // 237.00. A balance updated from an outdated value would miss this sum even if the rows were
    // complete.
    EXPECT_EQ(window.RetAMoney("卡"), Money::fromYuan(Rounds * (100 - Writers * (Writers + 1) / 2)));
    EXPECT_TRUE(LedgerCheck::run(window.db(), "家").ok());
}

TEST(Cli, AWaitThatRunsOutIsReportedInTheSystemsWords)
{
    CliHome home;
    Database holder;
    holder.open(home.database(), test::dbPassword());
    // Holds the lock for the whole loop, so both the reading log command and the writing add
    // command must run out of time.
    holder.exec("BEGIN EXCLUSIVE");
    QProcess process;
    // setProcessEnvironment replaces the child's environment, so the system's variables are copied
    // first and the one setting is added to them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVALO_BUSY_WAIT_MS", "200");
    process.setProcessEnvironment(env);
    for (const QStringList &args : {QStringList{"log", "--book", "家"},
                                    QStringList{"entry", "add", "income", "--book", "家", "--amount", "1", "--account",
                                                "卡", "--category", "工资", "--member", "爸爸"}}) {
        // The same QProcess is started for both commands and keeps its environment; it may be
        // started again because the previous run was waited for.
        process.start(QStringLiteral(ORVALO_CLI), QStringList{"--home", home.dir.path()} + args);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                  QStringLiteral("orvalo-cli: 账簿正被另一个程序使用，请稍后再试。\n"));
    }
    holder.exec("ROLLBACK");
}

namespace {

// The three kinds of rows with an open amount, as the tool names them, and what differs between them.
struct OpenSide
{
    const char *word;       // debt / credit / invest
    const char *nameOption; // how the counterparty or category is given
    // The name option that belongs to the other sort of row, used to provoke a usage error.
    const char *otherOption;
    const char *record;     // repay / collect / return
    int sign;               // +1: a new row raises its account
    const char *name1, *name2;
    // Names as they stand in the database: they are compared with the log's table column, and the
    // first one is also put into SQL by the check test.
    const char *table, *recordTable;
    const char *rowType; // the log type of the row itself; none: its category
    // Refusals for a row with nothing left open, for deleting a row that has records, and for a
    // record larger than the open amount.
    const char *settled, *blocked, *over;
    const char *increaseType, *decreaseType;
    // True where the decrease command strips the spaces around its remark.
    bool trimsDecreaseRemark;
};

// Tests pick entries by position: 0 is debt, 1 credit, 2 invest, so the order must stay. The
// invest entry has no log type and an empty text for a record that is too large, because that text
// is read only through RecordSides, which leaves invest out.
const OpenSide OpenSides[] = {
    {"debt", "--counterparty", "--category", "repay", +1, "老王", "小李", "Borrow", "BorrowR", "债务",
     "该债务已还清，不能再还债！", "该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。",
     "还债金额 不能大于债务金额！", "增加债务", "减少债务", false},
    {"credit", "--counterparty", "--category", "collect", -1, "老王", "小李", "Debt", "DebtR", "债权",
     "该债权已收清，不能再收债！", "该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。",
     "收债金额 不能大于债权金额！", "增加债权", "减少债权", false},
    {"invest", "--category", "--counterparty", "return", -1, "基金", "股票", "TTable", "TTableR", nullptr,
     "该投资已全部收回，不能再收益！", "该 投资 已有收益记录，不能删除！", "", "增加投资", "减少投资", true},
};

// The debt and credit sides: repayments and collections.
const OpenSide *const RecordSides[] = {&OpenSides[0], &OpenSides[1]};

// A home for one side: commands run on the book 家 and must succeed unless the test says otherwise.
struct OpenAmountHome : CliHome
{
    // Records take only names the book knows: the member 爸爸 and the accounts A and B exist.
    explicit OpenAmountHome(const OpenSide &side) : side(side)
    {
        // The data module is local to the constructor, so its connection is closed before the
        // first command runs. The base class has already set up the home and its database at this
        // point.
        RunTimeValues values;
        TfrmDM dm(values);
        dm.openDatabase(database());
        Books(dm).enter("家", "");
        dm.NewFamily("爸爸");
        dm.NewAccount("A", "爸爸");
        dm.NewAccount("B", "爸爸");
    }

    // "WORD ARGS... --book 家"
    CliRun on(const QStringList &args) const
    {
        return run(QStringList{side.word} + args + QStringList{"--book", "家"});
    }
    QString ok(const QStringList &args) const
    {
        // A failure is reported with the full command but does not stop the test; the output is
        // returned either way for the caller to compare.
        const CliRun r = on(args);
        EXPECT_EQ(r.exitCode, 0) << side.word << ' ' << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }
    QStringList list() const { return lines(ok({"list"})); }
    QStringList log() const { return lines(run({"log", "--book", "家"}).out); }
    // A row of the kind with the default member 爸爸.
    QString add(const QString &date, const QString &name, const QString &amount, const QString &account) const
    {
        return ok({"add", "--date", date, side.nameOption, name, "--amount", amount, "--account", account, "--member",
                   "爸爸"})
            .trimmed();
    }
    // "A=1.00 B=-2.00": every account's balance, in ID order.
    QString balances() const
    {
        // Opens its own connection for each call and closes it on return, so no test command meets
        // a lock left by this helper.
        Database db;
        db.open(database(), test::dbPassword());
        Statement st = db.prepare("SELECT AName, AMoney FROM SAccount ORDER BY ID");
        QStringList parts;
        while (st.next())
            parts << st.text(0) + '=' + st.money(1).toPlain();
        return parts.join(' ');
    }
    // A plain amount with the side's sign.
    QString s(const QString &amount) const
    {
        // Zero stays as it is, because a balance is printed as 0.00 and -0.00 would never match.
        if (side.sign > 0 || amount == QLatin1String("0.00"))
            return amount;
        // Flips the sign in the text: for a credit, 300.00 becomes -300.00 and -300.00 becomes
        // 300.00. Expected balances can so be written once, from the debt's point of view.
        return amount.startsWith('-') ? amount.mid(1) : '-' + amount;
    }

    // Only a reference, so the side passed in must outlive the home; the entries of OpenSides do,
    // as they exist for the whole program.
    const OpenSide &side;
};

QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

} // namespace

TEST(Cli, DebtsCreditsAndInvestmentsAreAddedModifiedListedAndDeleted)
{
    // Each side gets a fresh home, so IDs start at 1 again and the same expectations hold for the
    // three sides.
    for (const OpenSide &side : OpenSides) {
        SCOPED_TRACE(side.word);
        OpenAmountHome home(side);
        const QString n1 = QString::fromUtf8(side.name1), n2 = QString::fromUtf8(side.name2);
        EXPECT_EQ(home.ok({"add", "--date", "2024-03-10", side.nameOption, n1, "--amount", "1,000.5", "--account", "A",
                           "--member", "爸爸", "--remark", "a\tb\\c"}),
                  "1\n");
        // Dated earlier: the list is in ID order, not date order.
        EXPECT_EQ(home.ok({"add", "--date", "2024-03-01", side.nameOption, n2, "--amount", "200", "--account", "B",
                           "--member", "妈妈"}),
                  "2\n");
        // The fields are ID, date, name, open amount, account, member, amount settled so far, and
        // remark. The last field is escaped like in the entry lists.
        EXPECT_EQ(home.list(), (QStringList{"1\t2024-03-10\t" + n1 + "\t1000.50\tA\t爸爸\t0.00\ta\\tb\\\\c",
                                            "2\t2024-03-01\t" + n2 + "\t200.00\tB\t妈妈\t0.00\t"}));
        EXPECT_EQ(home.balances(), "A=" + home.s("1000.50") + " B=" + home.s("200.00"));

        EXPECT_EQ(home.ok({"modify", "1", "--date", "2024-03-11", side.nameOption, n1, "--amount", "800", "--account",
                           "B", "--member", "爸爸", "--remark", "改"}),
                  QString());
        EXPECT_EQ(home.list().value(0), "1\t2024-03-11\t" + n1 + "\t800.00\tB\t爸爸\t0.00\t改");
        // Row 1 moved from A to B and shrank to 800. A is back at zero and B holds 200 + 800 =
        // 1000, with the side's sign.
        EXPECT_EQ(home.balances(), "A=0.00 B=" + home.s("1000.00"));

        EXPECT_EQ(home.ok({"delete", "2"}), QString());
        EXPECT_EQ(home.list().size(), 1);
        EXPECT_EQ(home.balances(), "A=0.00 B=" + home.s("800.00"));
        const CliRun gone = home.on({"delete", "2"});
        EXPECT_EQ(gone.exitCode, 1);
        EXPECT_EQ(gone.err, QStringLiteral("orvalo-cli: 该记录已不存在！\n"));

        // Row 1: new, restore, modify; row 2: new, delete. An investment logs its category as the type.
        QStringList events;
        for (const QString &line : home.log()) {
            const QStringList f = line.split('\t');
            EXPECT_EQ(f[10], QString::fromUtf8(side.table));
            // Field 2 is the type, 10 the table, 11 the row ID and 12 the event. For an investment
            // the type is the row's category, so the row ID decides which of the two names to
            // expect.
            EXPECT_EQ(f[2], side.rowType ? QString::fromUtf8(side.rowType) : f[11] == "1" ? n1 : n2);
            events << f[11] + f[12];
        }
        EXPECT_EQ(events, (QStringList{"1新增", "2新增", "1恢复", "1修改", "2删除"}));

        // The other kind's name option is bad usage and writes nothing.
        const CliRun wrong = home.on({"add", side.otherOption, n1, "--amount", "1", "--account", "A", "--member", "爸爸"});
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.err.startsWith("orvalo-cli: ")) << wrong.err.toStdString();
        EXPECT_EQ(home.list().size(), 1);
        EXPECT_EQ(home.run({"check", "--book", "家"}).out, QStringLiteral("quick_check\tok\n"));
    }
}

TEST(Cli, RepaymentsAndCollectionsSettleTheRowAndAreUndoneByDeletingThem)
{
    for (const OpenSide *side : RecordSides) {
        SCOPED_TRACE(side->word);
        OpenAmountHome home(*side);
        const QString record = QString::fromUtf8(side->record);
        ASSERT_EQ(home.add("2024-03-01", "老王", "1000", "A"), "1");

        // Part of it into another account, then (dated later) the rest by default into the row's own.
        EXPECT_EQ(home.ok({record, "1", "--amount", "300", "--account", "B", "--date", "2024-03-05", "--remark", "先"}),
                  "1\n");
        // Of 1000, 300 is settled: the open amount falls to 700 and the settled total rises to
        // 300, so the two always add up to the original.
        EXPECT_EQ(home.list().value(0), "1\t2024-03-01\t老王\t700.00\tA\t爸爸\t300.00\t");
        // Without --amount the whole open 700 is settled, and without --account the money goes
        // through the row's own account A.
        EXPECT_EQ(home.ok({record, "1", "--date", "2024-03-20"}), "2\n");
        EXPECT_EQ(home.list().value(0), "1\t2024-03-01\t老王\t0.00\tA\t爸爸\t1000.00\t");
        // For a debt, A gains 1000 and pays 700, leaving 300, while B pays 300. For a credit the
        // same amounts appear with opposite signs.
        EXPECT_EQ(home.balances(), "A=" + home.s("300.00") + " B=" + home.s("-300.00"));
        EXPECT_EQ(lines(home.ok({"records", "1"})),
                  (QStringList{"1\t2024-03-05\t300.00\tB\t爸爸\t先", "2\t2024-03-20\t700.00\tA\t爸爸\t"}));

        // A settled row takes no more, and the refusal writes nothing.
        const int logged = home.log().size();
        const CliRun settled = home.on({record, "1"});
        EXPECT_EQ(settled.exitCode, 1);
        EXPECT_EQ(settled.err, "orvalo-cli: " + QString::fromUtf8(side->settled) + "\n");
        EXPECT_EQ(home.on({record, "1", "--amount", "1"}).exitCode, 1);
        const CliRun blocked = home.on({"delete", "1"});
        EXPECT_EQ(blocked.exitCode, 1);
        EXPECT_EQ(blocked.err, "orvalo-cli: " + QString::fromUtf8(side->blocked) + "\n");
        EXPECT_EQ(home.log().size(), logged);

        // Deleting a record gives its amount back to the row and moves its money back, logged today.
        const QString before = today();
        EXPECT_EQ(home.ok({"delete-record", "1"}), QString());
        EXPECT_EQ(home.list().value(0), "1\t2024-03-01\t老王\t300.00\tA\t爸爸\t700.00\t");
        const QStringList undo = home.log().last().split('\t');
        EXPECT_TRUE(undo[1] == before || undo[1] == today()) << undo[1].toStdString();
        EXPECT_EQ(undo.mid(2, 2), (QStringList{side->sign > 0 ? "还债" : "收债", side->sign > 0 ? "还债 删除" : "收债 删除"}));
        EXPECT_EQ(undo.mid(10), (QStringList{side->recordTable, "1", "删除"}));
        EXPECT_EQ(home.on({"delete-record", "1"}).exitCode, 1);
        EXPECT_EQ(lines(home.ok({"records", "1"})).size(), 1);

        // After the undo 300.00 is open, so 300.01 is the smallest amount that must be refused.
        const CliRun over = home.on({record, "1", "--amount", "300.01"});
        EXPECT_EQ(over.exitCode, 1);
        EXPECT_EQ(over.err, "orvalo-cli: " + QString::fromUtf8(side->over) + "\n");

        // Without records the row can go; its open amount leaves its account, and nothing is left over.
        EXPECT_EQ(home.ok({"delete-record", "2"}), QString());
        EXPECT_EQ(home.ok({"delete", "1"}), QString());
        EXPECT_EQ(home.list(), QStringList());
        // Every movement has been undone in turn, so both accounts end at zero whatever the side's
        // sign.
        EXPECT_EQ(home.balances(), "A=0.00 B=0.00");
        EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
    }
}

TEST(Cli, InvestmentReturnsBookTheirProfitAsIncomeOrExpenseAndAreUndone)
{
    OpenAmountHome home(OpenSides[2]);
    ASSERT_EQ(home.add("2024-03-01", "基金", "1000", "A"), "1");
    // A return may carry profit without principal. The 120 goes to the row's own account A, which
    // moves from -1000 to -880.
    EXPECT_EQ(home.ok({"return", "1", "--principal", "0", "--profit", "120", "--date", "2024-03-05"}), "1\n");
    // A loss is a negative profit: 500 back minus 50 lost puts 450 into B. It is dated before the
    // first return to show that records are listed by ID, not by date.
    EXPECT_EQ(home.ok({"return", "1", "--principal", "500", "--profit", "-50", "--account", "B", "--date", "2024-03-01"}),
              "2\n");
    EXPECT_EQ(home.ok({"return", "1", "--principal", "0", "--profit", "0", "--date", "2024-03-02"}), "3\n");
    EXPECT_EQ(lines(home.ok({"records", "1"})),
              (QStringList{"1\t2024-03-05\t0.00\t120.00\tA\t爸爸\t", "2\t2024-03-01\t500.00\t-50.00\tB\t爸爸\t",
                           "3\t2024-03-02\t0.00\t0.00\tA\t爸爸\t"}));
    // The open amount is the principal left, 1000 - 500, while the total column holds profit only:
    // 120 - 50 = 70.
    EXPECT_EQ(home.list(), QStringList{"1\t2024-03-01\t基金\t500.00\tA\t爸爸\t70.00\t"});
    EXPECT_EQ(home.balances(), "A=-880.00 B=450.00");
    EXPECT_EQ(home.run({"entry", "list", "income", "--book", "家"}).out,
              QStringLiteral("1\t2024-03-05\t基金\t120.00\tA\t爸爸\t投资收益\n"));
    // The loss becomes an expense row with the positive amount 50.00, although the record keeps it
    // as -50.00.
    EXPECT_EQ(home.run({"entry", "list", "expense", "--book", "家"}).out,
              QStringLiteral("1\t2024-03-01\t基金\t50.00\tB\t爸爸\t投资亏损\n"));
    // One log row per amount that is not zero; the return of nothing logs nothing.
    QStringList returns;
    for (const QString &line : home.log())
        if (line.section('\t', 10, 10) == QLatin1String("TTableR"))
            returns << line.section('\t', 2, 2) + ' ' + line.section('\t', 4, 5) + ' ' + line.section('\t', 11, 11);
    // Return 2 gives two lines, principal and profit apart, and its loss is logged as a negative
    // incoming amount rather than as an outgoing one.
    EXPECT_EQ(returns, (QStringList{"收益 120.00\t0.00 1", "收回本金 500.00\t0.00 2", "收益 -50.00\t0.00 2"}));

    // Deleting the profit of 120 books it back as an expense dated today and logs the move.
    const QString before = today();
    EXPECT_EQ(home.ok({"delete-record", "1"}), QString());
    const QStringList expenses = lines(home.run({"entry", "list", "expense", "--book", "家"}).out);
    ASSERT_EQ(expenses.size(), 2);
    // The original income row stays; the reversal is a second booking. Only the fields after the
    // date are compared here, and the date is checked separately because it is the current day.
    EXPECT_EQ(expenses[1].section('\t', 2), QStringLiteral("基金\t120.00\tA\t爸爸\t删除投资记录"));
    EXPECT_TRUE(QStringList({before, today()}).contains(expenses[1].section('\t', 1, 1)));
    // Taking 120 out of A, which stood at -880, leaves the logged balance of -1000.00.
    EXPECT_EQ(home.log().last().section('\t', 2), "收益\t删除投资记录\t0.00\t120.00\tA\t-1000.00\t爸爸\t家\tTTableR\t1\t删除");
    // The profit total drops from 70 to -50, the loss of the second return alone, and the open
    // principal does not change.
    EXPECT_EQ(home.list().value(0), "1\t2024-03-01\t基金\t500.00\tA\t爸爸\t-50.00\t");

    const CliRun blocked = home.on({"delete", "1"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.err, QStringLiteral("orvalo-cli: 该 投资 已有收益记录，不能删除！\n"));
    const CliRun negative = home.on({"return", "1", "--principal=-1", "--profit", "0"});
    EXPECT_EQ(negative.exitCode, 1);
    EXPECT_EQ(negative.err, QStringLiteral("orvalo-cli: 收回本金 不能小于零！\n"));

    // The rest of the principal closes the investment; a closed one takes no return.
    EXPECT_EQ(home.ok({"return", "1", "--principal", "500", "--profit", "0", "--date", "2024-03-06"}), "4\n");
    const CliRun closed = home.on({"return", "1", "--principal", "0", "--profit", "1"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.err, QStringLiteral("orvalo-cli: 该投资已全部收回，不能再收益！\n"));
    // The last 500 of principal went back to A: -1000 + 500 = -500. B keeps its 450 from the
    // second return.
    EXPECT_EQ(home.balances(), "A=-500.00 B=450.00");
    EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
}

TEST(Cli, AmountChangesAreSignedListedInIdOrderAndMoveTheirOwnMoney)
{
    for (const OpenSide &side : OpenSides) {
        SCOPED_TRACE(side.word);
        OpenAmountHome home(side);
        ASSERT_EQ(home.add("2024-03-01", QString::fromUtf8(side.name1), "1000", "A"), "1");
        // The increase is booked through B although the row belongs to A, and its remark has
        // spaces on both sides to test whether they survive.
        EXPECT_EQ(home.ok({"increase", "1", "--amount", "200", "--account", "B", "--date", "2024-03-01", "--remark", " 多 "}),
                  "1\n");
        EXPECT_EQ(home.ok({"decrease", "1", "--amount", "50", "--date", "2024-03-09", "--remark", " 少 "}), "2\n");
        // More than is open is accepted and leaves a negative open amount.
        EXPECT_EQ(home.ok({"decrease", "1", "--amount", "2000", "--date", "2024-03-05"}), "3\n");
        // The investment side strips the spaces from a decrease remark; the other two keep them.
        // The increase remark keeps them on each side.
        const QString trimmed = side.trimsDecreaseRemark ? "少" : " 少 ";
        EXPECT_EQ(lines(home.ok({"changes", "1"})),
                  (QStringList{"1\t2024-03-01\t200.00\tB\t爸爸\t 多 ", "2\t2024-03-09\t-50.00\tA\t爸爸\t" + trimmed,
                               "3\t2024-03-05\t-2000.00\tA\t爸爸\t"}));
        // 1000 + 200 - 50 - 2000 = -850.
        EXPECT_EQ(home.list().value(0).section('\t', 3, 3), QStringLiteral("-850.00"));
        // Each change moves money in its own account: A gets 1000 - 50 - 2000 = -1050 and B gets
        // 200, before the side's sign is applied.
        EXPECT_EQ(home.balances(), "A=" + home.s("-1050.00") + " B=" + home.s("200.00"));
        QStringList types;
        // Skips the first log line, which belongs to adding the row itself.
        for (const QString &line : home.log().mid(1))
            types << line.section('\t', 2, 2);
        EXPECT_EQ(types, (QStringList{side.increaseType, side.decreaseType, side.decreaseType}));

        // The command gives the direction, so a negative amount is refused with the same text as
        // one that is no number. Row 9 does not exist, and asking for its changes is refused
        // instead of giving an empty list.
        const struct
        {
            QStringList args;
            const char *err;
        } refused[] = {
            {{"increase", "1", "--amount=-5"}, "金额 必须是数字！请重新录入！"},
            {{"decrease", "1", "--amount", "abc"}, "金额 必须是数字！请重新录入！"},
            {{"increase", "1"}, "金额 不能为空！请录入 金额！"},
            {{"increase", "9", "--amount", "5"}, "该记录已不存在！"},
            {{"changes", "9"}, "该记录已不存在！"},
        };
        for (const auto &r : refused) {
            const CliRun run = home.on(r.args);
            EXPECT_EQ(run.exitCode, 1) << r.args.join(' ').toStdString();
            EXPECT_EQ(run.err, "orvalo-cli: " + QString::fromUtf8(r.err) + "\n");
        }
        // Still the three accepted changes, so none of the refused ones was stored.
        EXPECT_EQ(lines(home.ok({"changes", "1"})).size(), 3);
        EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
    }
}

TEST(Cli, AWrittenOffCreditIsSettledWithoutMovingMoney)
{
    OpenAmountHome home(OpenSides[1]);
    ASSERT_EQ(home.add("2024-03-01", "老王", "500", "A"), "1");
    EXPECT_EQ(home.ok({"collect", "1", "--amount", "200", "--account", "B", "--date", "2024-03-02"}), "1\n");
    // Taken before the write-off, so the comparison below shows that it adds no log line.
    const QStringList log = home.log();
    EXPECT_EQ(home.ok({"writeoff", "1"}), QString());
    // The 300 still open is set to zero, but the settled total stays at 200 because no money came
    // in. A keeps its -500 for the same reason.
    EXPECT_EQ(home.list(), QStringList{"1\t2024-03-01\t老王\t0.00\tA\t爸爸\t200.00\t"});
    EXPECT_EQ(home.balances(), "A=-500.00 B=200.00");
    EXPECT_EQ(home.log(), log);
    const CliRun settled = home.on({"collect", "1"});
    EXPECT_EQ(settled.exitCode, 1);
    EXPECT_EQ(settled.err, QStringLiteral("orvalo-cli: 该债权已收清，不能再收债！\n"));
    EXPECT_EQ(home.on({"writeoff", "2"}).exitCode, 1);
    // The check accepts a row whose open and settled amounts no longer add up to what was lent.
    EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
}

TEST(Cli, DebtCreditAndInvestCommandsTellBadUsageFromRefusals)
{
    OpenAmountHome home(OpenSides[0]);
    ASSERT_EQ(home.add("2024-03-01", "老王", "100", "A"), "1");
    // Gives invest a row 1 as well, so the invest cases below that name row 1 cannot fail merely
    // because the row is missing.
    ASSERT_EQ(home.run({"invest", "add", "--book", "家", "--category", "基金", "--amount", "100", "--account", "A",
                        "--member", "爸爸"})
                  .exitCode,
              0);
    const QStringList book = {"--book", "家"};
    // Code 2 covers what the words alone show: a missing or foreign action, a malformed ID, an
    // impossible date such as February 30, or an option the action does not take. Code 1 covers
    // missing rows, unknown books or accounts, and a missing or empty name on add and modify.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{"debt"}, 2},
        {QStringList{"debt", "lend"} + book, 2},
        {QStringList{"debt", "writeoff", "1"} + book, 2},
        {QStringList{"invest", "writeoff", "1"} + book, 2},
        {QStringList{"debt", "return", "1"} + book, 2},
        {QStringList{"invest", "repay", "1"} + book, 2},
        {QStringList{"debt", "repay"} + book, 2},
        {QStringList{"debt", "repay", "abc"} + book, 2},
        {QStringList{"debt", "repay", "1", "2"} + book, 2},
        {{"debt", "repay", "1"}, 2},
        {QStringList{"debt", "repay", "1", "--date", "2024-02-30"} + book, 2},
        {QStringList{"debt", "repay", "1", "--principal", "5"} + book, 2},
        {QStringList{"debt", "increase", "1", "--amount", "5", "--profit", "1"} + book, 2},
        {QStringList{"invest", "return", "1", "--principal", "1"} + book, 2},
        {QStringList{"invest", "return", "1", "--principal", "1", "--profit", "0", "--amount", "1"} + book, 2},
        {QStringList{"debt", "add", "extra", "--counterparty", "老王", "--amount", "1", "--account", "A", "--member", "爸爸"} + book, 2},
        {QStringList{"debt", "add", "--category", "工资", "--amount", "1", "--account", "A", "--member", "爸爸"} + book, 2},
        {QStringList{"debt", "list", "--date", "2024-03-01"} + book, 2},
        {QStringList{"debt", "records", "1", "--amount", "1"} + book, 2},
        {QStringList{"credit", "writeoff", "1", "--remark", "x"} + book, 2},
        {QStringList{"debt", "repay", "2"} + book, 1},
        {QStringList{"debt", "records", "2"} + book, 1},
        {QStringList{"debt", "delete-record", "1"} + book, 1},
        {QStringList{"debt", "add", "--amount", "1", "--account", "A", "--member", "爸爸"} + book, 1},
        {QStringList{"debt", "repay", "1", "--account", "没有"} + book, 1},
        {{"debt", "list", "--book", "别家"}, 1},
        {QStringList{"invest", "modify", "1", "--category", "", "--amount", "1", "--account", "A", "--member", "爸爸"} + book, 1},
    };
    for (const auto &c : cases) {
        const CliRun r = home.run(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("orvalo-cli: ")) << r.err.toStdString();
        EXPECT_EQ(r.out, QString()) << c.args.join(' ').toStdString();
    }
    // The message names the command as it was typed.
    EXPECT_TRUE(home.run({"credit", "repay", "1"}).err.startsWith("orvalo-cli: unknown or missing action after credit\n"));
    // Nothing of the above was written.
    EXPECT_EQ(home.list(), QStringList{"1\t2024-03-01\t老王\t100.00\tA\t爸爸\t0.00\t"});
    // The two lines come from the debt and the investment added at the start.
    EXPECT_EQ(home.log().size(), 2);
}

TEST(Cli, CheckNamesARowWhoseRecordTotalWasChangedBehindItsRecords)
{
    for (const OpenSide &side : OpenSides) {
        SCOPED_TRACE(side.word);
        OpenAmountHome home(side);
        // Two rows are needed so that the check can be seen to name the changed one and leave the
        // other out.
        ASSERT_EQ(home.add("2024-03-01", QString::fromUtf8(side.name1), "100", "A"), "1");
        ASSERT_EQ(home.add("2024-03-01", QString::fromUtf8(side.name2), "100", "A"), "2");
        // The comparison goes through QLatin1String because word is a plain char pointer, and
        // comparing two of those would compare addresses. Both branches lead to a recorded total
        // of 3.00, since an investment's total counts its profit and not its principal.
        const QStringList record = side.word == QLatin1String("invest")
            ? QStringList{side.record, "2", "--principal", "10", "--profit", "3"}
            : QStringList{side.record, "2", "--amount", "3"};
        ASSERT_EQ(home.ok(record), "1\n");
        EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);
        {
            Database db;
            db.open(home.database(), test::dbPassword());
            // Raises the stored total by 1.00 without touching the records, so the row claims 4.00
            // while its records add up to 3.00.
            db.run(QStringLiteral("UPDATE %1 SET RMoney = RMoney + 10000 WHERE ID = 2").arg(side.table));
        }
        const CliRun r = home.run({"check", "--book", "家"});
        EXPECT_EQ(r.exitCode, 1);
        // The line gives table, row ID, stored total and the sum of the records. The accounts
        // still agree with the log, so no account line appears.
        EXPECT_EQ(r.out, "quick_check\tok\n" + QString::fromUtf8(side.table) + "\t2\t4.00\t3.00\n");
        EXPECT_EQ(r.err, QStringLiteral("orvalo-cli: 1 row(s) differ from the sum of their records\n"));
    }
}

TEST(Cli, PlansAreWrittenListedExecutedOnceAndStopWhenAnAccountIsGone)
{
    CliHome home;
    const QDate today = QDate::currentDate();
    // Execution depends on the current date, so the plan dates are offsets from today; fixed dates
    // would change the counts as time passes.
    const auto d = [&](int days) { return today.addDays(days).toString("yyyy-MM-dd"); };
    const auto ok = [&](const QStringList &args) {
        const CliRun r = home.run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    };
    // Booking an entry makes 卡 an account of the book. Plans can be written for an unknown
    // account, as 旧卡 shows below, but not executed.
    ok({"entry", "add", "income", "--book", "家", "--amount", "1", "--account", "卡", "--category", "工资", "--member", "爸爸"});
    const QStringList person = {"--amount", "100", "--account", "卡", "--member", "爸爸"};
    // Both ends count: from two days ago to two days ahead gives 5 daily rows.
    EXPECT_EQ(ok(QStringList{"plan", "add", "debt", "--book", "家", "--counterparty", "老王", "--remark", "借\t款"} + person
                 + QStringList{"--from", d(-2), "--to", d(2), "--rule", "daily"}),
              "5\n");
    // Every third month on day 20, starting in January 2024, gives January, April, July and
    // October. January 20, 2025 lies after the end date, so it stops at 4.
    EXPECT_EQ(ok({"plan", "add", "income", "--book", "家", "--category", "工资", "--amount", "10", "--account", "卡",
                  "--member", "爸爸", "--from", "2024-01-15", "--to", "2025-01-15", "--rule", "every-months", "--every",
                  "3", "--day", "20"}),
              "4\n");
    EXPECT_EQ(lines(ok({"plan", "list", "--book", "家", "--kind", "debt"})).first(),
              "1\t债务\t" + d(-2) + "\t老王\t100.00\t卡\t爸爸\t借\\t款");
    // Plans of all kinds share one numbering: the debts took 1 to 5, so the fourth income row has
    // ID 9.
    EXPECT_EQ(lines(ok({"plan", "list", "--book", "家", "--kind", "income"})).value(3),
              "9\t收入\t2024-10-20\t工资\t10.00\t卡\t爸爸\t");
    EXPECT_EQ(lines(ok({"plan", "list", "--book", "家", "--kind", "debt", "--from", d(0), "--to", d(5)})).size(), 3);
    EXPECT_EQ(lines(ok({"plan", "list", "--book", "家", "--kind", "debt", "--counterparty", "老李"})).size(), 0);

    // The rows for two days ago, yesterday and today are due; the two in the future are skipped
    // and stay in the list. Running it again finds nothing new to book.
    EXPECT_EQ(ok({"plan", "execute", "--book", "家", "--kind", "debt"}), "executed 3, skipped 2\n");
    EXPECT_EQ(lines(ok({"plan", "list", "--book", "家", "--kind", "debt"})).size(), 2);
    EXPECT_EQ(ok({"plan", "execute", "--book", "家", "--kind", "debt"}), "executed 0, skipped 2\n");
    const QStringList due = lines(ok({"plan", "due", "--book", "家"}));
    ASSERT_EQ(due.size(), 4);
    EXPECT_TRUE(due.first().startsWith("6\t收入\t2024-01-20\t"));

    // An account gone from the book stops the run and names the row; nothing is written.
    ok({"plan", "add", "expense", "--book", "家", "--category", "房租", "--amount", "5", "--account", "旧卡", "--member",
        "爸爸", "--from", d(-3), "--to", d(-2), "--rule", "daily"});
    const QString log = home.run({"log", "--book", "家"}).out;
    // Six rows are due, but two of them name the unknown account 旧卡. The whole run is refused,
    // including the four income rows that could have been booked, and each of the two rows is
    // named in the message.
    const CliRun blocked = home.run({"plan", "execute-due", "--book", "家"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.err.count("旧卡"), 2) << blocked.err.toStdString();
    EXPECT_EQ(home.run({"log", "--book", "家"}).out, log);
    EXPECT_EQ(lines(ok({"plan", "due", "--book", "家"})).size(), 6);
    // An entry of zero is enough to make 旧卡 known to the book, after which the same run goes
    // through with 4 + 2 = 6 rows.
    ok({"entry", "add", "expense", "--book", "家", "--amount", "0", "--account", "旧卡", "--category", "房租", "--member", "爸爸"});
    EXPECT_EQ(ok({"plan", "execute-due", "--book", "家"}), "executed 6, skipped 0\n");
    EXPECT_EQ(ok({"plan", "due", "--book", "家"}), QString());
    EXPECT_EQ(home.run({"check", "--book", "家"}).out, QStringLiteral("quick_check\tok\n"));

    const QStringList add = {"plan", "add", "income", "--book", "家", "--category", "工资", "--amount", "1", "--account",
                             "卡", "--member", "爸爸", "--from", "2024-01-01", "--to", "2024-02-01"};
    // The pairing of rule and day decides several cases: monthly needs a numeric day and daily
    // takes none, both usage errors. Day 29 and equal start and end dates are well formed and
    // refused later, hence 1. A list needs --kind, and --from without --to is not accepted.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {add + QStringList{"--rule", "weekly"}, 2},
        {add + QStringList{"--rule", "monthly"}, 2},
        {add + QStringList{"--rule", "daily", "--day", "3"}, 2},
        {add + QStringList{"--rule", "monthly", "--day", "x"}, 2},
        {add + QStringList{"--rule", "monthly", "--day", "29"}, 1},
        {QStringList{"plan", "add", "debt", "--book", "家", "--category", "工资"} + person
             + QStringList{"--from", "2024-01-01", "--to", "2024-02-01", "--rule", "daily"}, 2},
        {QStringList{"plan", "add", "loan", "--book", "家"}, 2},
        {QStringList{"plan", "list", "--book", "家"}, 2},
        {QStringList{"plan", "list", "--book", "家", "--kind", "income", "--from", "2024-01-01"}, 2},
        {QStringList{"plan", "add", "income", "--book", "家", "--category", "工资"} + person
             + QStringList{"--from", "2024-01-01", "--to", "2024-01-01", "--rule", "daily"}, 1},
    };
    const QString before = home.run({"plan", "list", "--book", "家", "--kind", "income"}).out;
    for (const auto &c : cases) {
        const CliRun r = home.run(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("orvalo-cli: ")) << r.err.toStdString();
    }
    // Picks the last case by its position, so a case inserted before it would shift this index.
    EXPECT_EQ(home.run(cases[9].args).err, "orvalo-cli: 结束日期 不能小于或等于 开始日期，请重新选择日期！\n");
    EXPECT_EQ(home.run({"plan", "list", "--book", "家", "--kind", "income"}).out, before);
}

TEST(Cli, ImportBooksASheetWholeOrNotAtAll)
{
    CliHome home;
    const QString file = home.dir.filePath("转账.xlsx");
    const QList<QVariantList> headings{{"日期", "原账户", "到账账户", "转账金额", "家庭成员", "备注"}};
    // The headings are sheet row 1, so the blank row is row 3. Reading stops there: row 2 is
    // booked, the row after the gap is not, and the command succeeds with a notice on standard
    // error. The date 2024-3-1 is stored with leading zeros.
    test::writeXlsx(file, headings + QList<QVariantList>{{"2024-3-1", "钱包", "银行卡", 200, "爸爸", "存"},
                                                         {},
                                                         {"2024-3-2", "钱包", "银行卡", 1, "爸爸"}});
    CliRun r = home.run({"import", "transfer", file, "--book", "家"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "第 3 行之后的数据没有导入。\n");
    EXPECT_EQ(home.run({"entry", "list", "transfer", "--book", "家"}).out,
              "1\t2024-03-01\t钱包\t银行卡\t200.00\t爸爸\t存\n");

    // Row 2 is valid and row 3 has a word for an amount. Rejecting the whole sheet means that row
    // 2 must not be booked either.
    test::writeXlsx(file, headings + QList<QVariantList>{{"2024-3-1", "钱包", "银行卡", 5, "爸爸"},
                                                         {"2024-3-2", "钱包", "银行卡", "五", "爸爸"}});
    r = home.run({"import", "transfer", file, "--book", "家"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orvalo-cli: 第 3 行 转账金额 “五” 不是正确的金额！\n没有导入任何数据。\n");
    // The two lines are those of the first import, one for each account of its single transfer.
    EXPECT_EQ(lines(home.run({"log", "--book", "家"}).out).size(), 2);

    // A file that cannot be found is a failure at run time, while an unknown kind or a missing
    // file argument below is wrong usage.
    EXPECT_EQ(home.run({"import", "income", home.dir.filePath("none.xlsx"), "--book", "家"}).exitCode, 1);
    EXPECT_EQ(home.run({"import", "salary", file, "--book", "家"}).exitCode, 2);
    EXPECT_EQ(home.run({"import", "income", "--book", "家"}).exitCode, 2);
}
