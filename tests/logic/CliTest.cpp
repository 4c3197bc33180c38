#include "core/Books.h"
#include "core/Database.h"
#include "core/LedgerCheck.h"
#include "entries/logic/Postings.h"
#include "core/DbError.h"
#include "core/Schema.h"
#include "tests/support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace orvalo;

namespace {

struct CliRun
{
    int exitCode;
    QString out;
    QString err;
};

CliRun cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(ORVALO_CLI), args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QStringList lines(const QString &text)
{
    QStringList result = text.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

TEST(Cli, QuickCodesOnePerLine)
{
    const CliRun r = cli({"quickcode", "工资", "银行卡", "电子账户", "ATM取款", "3号-楼", "给付", "①号", "Ｂ超", "ｂ超",
                       "Ωα", "网银", ""});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out),
              (QStringList{"GZ", "YHK", "DZZH", "ATMQK", "3HL", "?F", "1H", "BC", "bC", "OA", "WY", ""}));
    EXPECT_EQ(lines(cli({"quickcode", QString(300, QChar(0x5DE5))}).out).first().size(), 255);
}

TEST(Cli, LunarTextsAndTheDateLine)
{
    const CliRun r = cli({"lunar", "1990-01-26", "1990-01-27", "2000-01-01", "2017-08-21", "2023-03-22", "2024-02-10",
                       "2051-02-10", "2051-02-11"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out), (QStringList{"输入越界", "农历一九九零年一月初一", "农历一九九九年十一月二十五",
                                         "农历二零一七年六月(闰)三十", "农历二零二三年二月(闰)初一",
                                         "农历二零二四年一月初一", "农历二零五零年十二月二十九", "输入越界"}));
    EXPECT_EQ(cli({"dateline", "2024-02-10"}).out, QStringLiteral("公历2024年02月10日 农历二零二四年一月初一  星期六\n"));
}

TEST(Cli, ExitCodesForBadUsageAndErrors)
{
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
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvalo-cli: "))) << r.err.toStdString();
    }
}

TEST(Cli, InitCreatesTheDatabaseOnceAndDashboardReadsIt)
{
    QTemporaryDir home;
    EXPECT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);
    const QString path = home.filePath("Data/db.hbq");
    {
        Database db;
        db.open(path, test::dbPassword());
        db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, theState, AMoney, theType) "
                              "VALUES ('卡', '家', '启用', ?, '信用卡')"),
               Money::fromYuan(-500));
        db.run(QStringLiteral("INSERT INTO Borrow (BName, BMoney) VALUES ('家', ?)"), Money::fromYuan(2000));
        db.run(QStringLiteral("INSERT INTO InTable (BName, IMoney) VALUES ('家', ?)"), Money::fromYuan(1000));
        db.run(QStringLiteral("INSERT INTO OutTable (BName, OMoney) VALUES ('家', ?)"), Money::fromYuan(400));
    }
    EXPECT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);

    const CliRun r = cli({"--home", home.path(), "dashboard", "--book", "家"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 12);
    EXPECT_EQ(out[0], QStringLiteral("现金________________________\t0.00"));
    EXPECT_EQ(out[6], QStringLiteral("债务________________________\t-2,000.00"));
    EXPECT_EQ(out[7], QStringLiteral("信用卡______________________\t-500.00"));
    EXPECT_EQ(out[9], QStringLiteral("净资金：\t-2,500.00"));
    EXPECT_EQ(out[10], QStringLiteral("负债合计：\t-2,500.00"));
    EXPECT_EQ(out[11], QStringLiteral("收入：1,000.00 支出：400.00 结余：600.00 支出占收入：40.00%"));

    const CliRun empty = cli({"--home", home.path(), "dashboard"});
    EXPECT_EQ(lines(empty.out).last(), QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：100.00%"));
}

TEST(Install, LaysOutAProgramFolderAndNeverTouchesAnExistingDatabase)
{
    QTemporaryDir prefix;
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
        Database wrong;
        EXPECT_THROW(wrong.open(path, QStringLiteral("kqz486")), DbError);
        Database db;
        db.open(path, test::dbPassword());
        for (const Schema::Table &table : Schema::tables())
            EXPECT_TRUE(db.scalarInt(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"),
                                     QString::fromLatin1(table.name)))
                << table.name;
        db.run(QStringLiteral("INSERT INTO SBook (BName) VALUES ('留下')"));
    }
    ASSERT_EQ(install(), 0);
    Database db;
    db.open(path, test::dbPassword());
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT BName FROM SBook")), QStringLiteral("留下"));
}

namespace {

CliRun cliWithPassword(const QStringList &args, const QString &password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVALO_PASSWORD"), password);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVALO_CLI), args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(Cli, BooksAreCreatedListedAndOpenedOnlyWithTheirPassword)
{
    QTemporaryDir home;
    ASSERT_EQ(cli({"--home", home.path(), "init"}).exitCode, 0);
    EXPECT_EQ(cliWithPassword({"--home", home.path(), "book", "create", "家"}, "pw").exitCode, 0);
    EXPECT_EQ(cliWithPassword({"--home", home.path(), "book", "create", "空账簿", "--no-defaults"}, "").exitCode, 0);
    const CliRun again = cliWithPassword({"--home", home.path(), "book", "create", "家"}, "");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, QStringLiteral("orvalo-cli: 账簿名称 重复，请重新录入！\n"));
    EXPECT_EQ(cli({"--home", home.path(), "book", "list"}).out, QStringLiteral("家\n空账簿\n"));
    EXPECT_EQ(cli({"--home", home.path(), "book"}).exitCode, 2);

    {
        Database db;
        db.open(home.filePath("Data/db.hbq"), test::dbPassword());
        EXPECT_EQ(db.scalarText("SELECT count(*) || '/' || sum(IName = '工资' AND thePY = 'GZ') || '/' || "
                                "sum(IName = '网银' AND thePY = 'WY') FROM InD WHERE BName = '家'"),
                  QStringLiteral("14/1/1"));
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM OutD WHERE BName = '家'"), 50);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM TD WHERE BName = '家'"), 9);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM InD WHERE BName = '空账簿'"), 0);
        EXPECT_TRUE(db.scalarText("SELECT BPass FROM SBook WHERE BName = '家'").startsWith("$argon2id$"));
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
    const CliRun r = cli({"--home", home.path(), "backup", target.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = r.out.trimmed();
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}\\.hbq$")));
    Database copy;
    EXPECT_THROW(copy.open(file, "wrong"), DbError);
    copy.open(file, test::dbPassword());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM InD"), 14);
    EXPECT_EQ(cli({"--home", home.path(), "backup", "/nonexistent-orvalo"}).exitCode, 1);
}

TEST(Cli, EntriesAreAddedModifiedDeletedListedAndLogged)
{
    QTemporaryDir home;
    const QString h = home.path();
    ASSERT_EQ(cli({"--home", h, "init"}).exitCode, 0);
    ASSERT_EQ(cli({"--home", h, "book", "create", "家", "--no-defaults"}).exitCode, 0);
    const auto add = [&](const QStringList &args) {
        const CliRun r = cli(QStringList{"--home", h, "entry", "add"} + args + QStringList{"--book", "家"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    };
    EXPECT_EQ(add({"income", "--date", "2024-02-10", "--amount", "1,000.5", "--account", "卡", "--category", "工资",
                   "--member", "爸爸", "--remark", "二月"}),
              "1");
    EXPECT_EQ(add({"expense", "--date", "2024-02-11", "--amount", "30", "--account", "卡", "--category", "食品",
                   "--member", "妈妈"}),
              "1");
    EXPECT_EQ(add({"transfer", "--date", "2024-02-12", "--amount", "100", "--account", "卡", "--to-account", "钱包",
                   "--member", "爸爸"}),
              "1");
    EXPECT_EQ(cli({"--home", h, "entry", "modify", "expense", "1", "--book", "家", "--date", "2024-02-11", "--amount",
                   "40", "--account", "钱包", "--category", "食品", "--member", "妈妈"})
                  .exitCode,
              0);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-10\t工资\t1000.50\t卡\t爸爸\t二月\n"));
    EXPECT_EQ(cli({"--home", h, "entry", "list", "transfer", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-12\t卡\t钱包\t100.00\t爸爸\t 卡->钱包\n"));
    const QStringList log = lines(cli({"--home", h, "log", "--book", "家"}).out);
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QStringLiteral("1\t2024-02-10\t工资\t二月\t1000.50\t0.00\t卡\t1000.50\t爸爸\t家\tInTable\t1\t新增"));
    EXPECT_EQ(log[4], QStringLiteral("5\t2024-02-11\t食品\t\t30.00\t0.00\t卡\t900.50\t妈妈\t家\tOutTable\t1\t恢复"));
    EXPECT_EQ(log[5], QStringLiteral("6\t2024-02-11\t食品\t\t0.00\t40.00\t钱包\t60.00\t妈妈\t家\tOutTable\t1\t修改"));
    EXPECT_EQ(cli({"--home", h, "check", "--book", "家"}).out, QStringLiteral("quick_check\tok\n"));

    EXPECT_EQ(cli({"--home", h, "entry", "delete", "income", "1", "--book", "家"}).exitCode, 0);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "家"}).out, QString());
    const CliRun missing = cli({"--home", h, "entry", "delete", "income", "1", "--book", "家"});
    EXPECT_EQ(missing.exitCode, 1);
    const CliRun refused = cli({"--home", h, "entry", "add", "income", "--book", "家", "--amount", "abc", "--account",
                                "卡", "--category", "工资", "--member", "爸爸"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("orvalo-cli: 金额 必须是数字！请重新录入！\n"));
    EXPECT_EQ(cli({"--home", h, "entry", "add", "gift", "--book", "家"}).exitCode, 2);
    EXPECT_EQ(cli({"--home", h, "entry", "list", "income", "--book", "别家"}).exitCode, 1);

    // A balance changed behind the log's back is found.
    {
        Database db;
        db.open(home.filePath("Data/db.hbq"), test::dbPassword());
        db.run("UPDATE SAccount SET AMoney = AMoney + 10000 WHERE AName = '钱包'");
    }
    const CliRun drift = cli({"--home", h, "check", "--book", "家"});
    EXPECT_EQ(drift.exitCode, 1);
    EXPECT_EQ(drift.out, QStringLiteral("quick_check\tok\n钱包\t61.00\t60.00\n"));
}

namespace {

// A home with a database and the book 家 (no password, no default lists).
struct CliHome
{
    CliHome()
    {
        EXPECT_EQ(cli({"--home", dir.path(), "init"}).exitCode, 0);
        EXPECT_EQ(cli({"--home", dir.path(), "book", "create", "家", "--no-defaults"}).exitCode, 0);
    }
    CliRun run(const QStringList &args) const { return cli(QStringList{"--home", dir.path()} + args); }
    QString database() const { return dir.filePath("Data/db.hbq"); }
    QTemporaryDir dir;
};

} // namespace

TEST(Cli, TabSeparatedFieldsEscapeTabsLineBreaksAndBackslashes)
{
    CliHome home;
    ASSERT_EQ(home.run({"entry", "add", "income", "--book", "家", "--date", "2024-02-10", "--amount", "1", "--account",
                        "卡", "--category", "工资", "--member", "爸爸", "--remark", "a\tb\nc\\d\re"})
                  .exitCode,
              0);
    EXPECT_EQ(home.run({"entry", "list", "income", "--book", "家"}).out,
              QStringLiteral("1\t2024-02-10\t工资\t1.00\t卡\t爸爸\ta\\tb\\nc\\\\d\\re\n"));
    const QStringList log = lines(home.run({"log", "--book", "家"}).out);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].split('\t').size(), 13);
    EXPECT_EQ(log[0].split('\t')[3], QStringLiteral("a\\tb\\nc\\\\d\\re"));
}

TEST(Cli, OptionsAreParsedStrictly)
{
    CliHome home;
    const QStringList add = {"entry", "add", "expense", "--book", "家", "--amount", "1", "--account", "卡",
                             "--category", "食品"};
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
    const QStringList rows = lines(home.run({"entry", "list", "expense", "--book=家"}).out);
    ASSERT_EQ(rows.size(), 2);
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
    shell.start("sh", {"-c", "\"$0\" --home \"$1\" entry add income --book 家 --amount 1 --account 卡 --category 工资 "
                             "--member \"$(printf 'M\\377')\"",
                       QStringLiteral(ORVALO_CLI), home.dir.path()});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError()).contains("not valid UTF-8"));
    EXPECT_EQ(home.run({"entry", "list", "income", "--book", "家"}).out, QString());
}

TEST(Cli, RefusalsReachTheScriptAsOneLine)
{
    CliHome home;
    const QString name21(21, QChar(0x5361));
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
    EXPECT_EQ(home.run({"book", "list"}).out, QStringLiteral("家\n"));
}

TEST(Cli, RestoreIsTheSameCheckedRestoreAsTheWindow)
{
    CliHome home;
    QTemporaryDir target;
    const QString add = "entry add income --book 家 --amount 5 --account 卡 --category 工资 --member 爸爸";
    ASSERT_EQ(home.run(add.split(' ')).exitCode, 0);
    const QString backup = home.run({"backup", target.path()}).out.trimmed();
    ASSERT_EQ(home.run(add.split(' ')).exitCode, 0);

    const CliRun r = home.run({"restore", backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(r.out.trimmed()));
    EXPECT_EQ(lines(home.run({"entry", "list", "income", "--book", "家"}).out).size(), 1);
    EXPECT_EQ(home.run({"check", "--book", "家"}).exitCode, 0);

    const QString junk = target.filePath("junk.hbq");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no database");
    }
    const QByteArray before = [&] {
        QFile f(home.database());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CliRun refused = home.run({"restore", junk});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("orvalo-cli: 数据恢复失败！"))) << refused.err.toStdString();
    QFile f(home.database());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(home.run({"restore"}).exitCode, 2);
}

TEST(Cli, ProgramsSharingABookWaitForEachOtherInsteadOfFailing)
{
    CliHome home;
    // This process stands for the window: its connection stays open and writes between the rounds.
    RunTimeValues values;
    values.TodayText = "2024-02-10";
    TfrmDM window(values);
    window.openDatabase(home.database());
    Books(window).enter("家", "");
    Postings income(window, PostingKind::income());

    constexpr int Rounds = 3, Writers = 6, Readers = 3;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < Writers + Readers; ++i) {
            auto p = std::make_unique<QProcess>();
            const QStringList args =
                i < Writers ? QStringList{"--home", home.dir.path(), "entry", "add", "expense", "--book", "家", "--amount",
                                          QString::number(i + 1), "--account", "卡", "--category", "食品", "--member",
                                          "妈妈"}
                            : QStringList{"--home", home.dir.path(), i % 2 ? "check" : "log", "--book", "家"};
            p->start(QStringLiteral(ORVALO_CLI), args);
            processes.push_back(std::move(p));
        }
        income.save({"2024-02-10", "工资", "100", "卡", "爸爸", ""});
        for (auto &p : processes) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << p->arguments().join(' ').toStdString() << ": "
                                        << p->readAllStandardError().toStdString();
        }
    }
    EXPECT_EQ(window.db().scalarInt("SELECT count(*) FROM OutTable"), Rounds * Writers);
    EXPECT_EQ(window.RetAMoney("卡"), Money::fromYuan(Rounds * (100 - Writers * (Writers + 1) / 2)));
    EXPECT_TRUE(LedgerCheck::run(window.db(), "家").ok());
}

TEST(Cli, AWaitThatRunsOutIsReportedInTheSystemsWords)
{
    CliHome home;
    Database holder;
    holder.open(home.database(), test::dbPassword());
    holder.exec("BEGIN EXCLUSIVE");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVALO_BUSY_WAIT_MS", "200");
    process.setProcessEnvironment(env);
    for (const QStringList &args : {QStringList{"log", "--book", "家"},
                                    QStringList{"entry", "add", "income", "--book", "家", "--amount", "1", "--account",
                                                "卡", "--category", "工资", "--member", "爸爸"}}) {
        process.start(QStringLiteral(ORVALO_CLI), QStringList{"--home", home.dir.path()} + args);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                  QStringLiteral("orvalo-cli: 账簿正被另一个程序使用，请稍后再试。\n"));
    }
    holder.exec("ROLLBACK");
}
