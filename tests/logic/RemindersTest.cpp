/*
 * Exercises monthly reminders against a test database: creating, changing, switching and removing
 * them, and the check that decides which ones fire. A reminder belongs to a book, a member and a
 * kind, and the kind names the table and columns whose postings are summed. It fires when the
 * current month's sum reaches its amount. Money is stored as whole ten-thousandths, so 100 is held
 * as 1000000. A last test covers replacing the reminder sound file.
 */
#include "core/ValidationError.h"
#include "plans/logic/ReminderCheck.h"
#include "plans/logic/ReminderKind.h"
#include "plans/logic/ReminderSound.h"
#include "plans/logic/Reminders.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// googletest builds a new fixture for each test, so rows, the current book and the date set in one
// test don't reach the next.
class ReminderLogic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second book lets tests show that reminders and sums stay within the current one.
        folder.addBook("家");
        folder.addBook("别家");
        folder.values().CurrentBook = "家";
    }

    TfrmDM &dm() { return folder.dm(); }
    Database &db() { return folder.db(); }
    QString scalar(const QString &sql) { return db().scalarText(sql); }
    // The fallback of -1 keeps a query without a result from passing as an empty table.
    qint64 rows() { return db().scalarInt("SELECT count(*) FROM UWarn").value_or(-1); }

    qint64 add(const QString &kind, const QString &member, const QString &amount, const QString &hint = "提示")
    {
        return Reminders(dm()).create({kind, member, amount, hint});
    }

    // One posting of the kind's table: amount in its money column, dated in its date column.
    void post(const ReminderKind &k, const QString &book, const QString &member, const QString &date,
              const QString &amount)
    {
        // Table and column names can't be bound as SQL parameters, so they are put into the text,
        // while the values are bound. The amount must parse, because the result of Money::parse is
        // dereferenced unchecked.
        db().run(QStringLiteral("INSERT INTO %1 (BName, FName, %2, %3) VALUES (?, ?, ?, ?)")
                     .arg(QLatin1String(k.table), QLatin1String(k.dateColumn), QLatin1String(k.moneyColumn)),
                 book, member, date, *Money::parse(amount));
    }

    QStringList captions(const QString &kind)
    {
        QStringList result;
        for (const ReminderBox &box : ReminderCheck::myTX(dm(), kind))
            result << box.caption;
        return result;
    }

    test::TestFolder folder;
};

// One rejected input with the field and the exact message expected. The modify test leaves the
// member empty, since modify takes none.
struct Refusal
{
    const char *member, *amount, *hint;
    const char *field, *message;
};

} // namespace

TEST_F(ReminderLogic, CreateRefusesInOrderAndWritesNothing)
{
    // Checks run in the order member, amount, hint, and the first failure is the one reported:
    // with all three empty, the member is named. Blanks count as empty.
    const Refusal cases[] = {
        {"", "", "", "FName", "请选择 家庭成员！"},
        {"  ", "100", "提示", "FName", "请选择 家庭成员！"},
        {"小明", "", "", "WMoney", "提醒金额 不能为空！请重新录入！"},
        {"小明", "abc", "", "WMoney", "提醒金额 只能是不小于0的数字！请重新录入！"},
        {"小明", "1.2.3", "提示", "WMoney", "提醒金额 只能是不小于0的数字！请重新录入！"},
        {"小明", "-5", "提示", "WMoney", "提醒金额 只能是不小于0的数字！请重新录入！"},
        {"小明", "100", "", "Remark", "提醒提示  不能为空！请重新录入！"},
        {"小明", "100", "   ", "Remark", "提醒提示  不能为空！请重新录入！"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(std::string(c.member) + "|" + c.amount + "|" + c.hint);
        try {
            add("支出", c.member, c.amount, c.hint);
            // Reached only if no exception came, so an input wrongly accepted fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.message, c.message);
        }
    }
    EXPECT_EQ(rows(), 0);
}

TEST_F(ReminderLogic, CreateWritesAnEnabledRowOfTheBookAndAnnouncesIt)
{
    // The spy must exist before the row is added, or it would miss the signal.
    QSignalSpy committed(&db(), &Database::committed);
    const qint64 id = add("收入", " 小明 ", "1,234.5678", "  少花点  ");
    // Member and hint are stored trimmed, the thousands comma is accepted, and 1,234.5678 becomes
    // 12345678 ten-thousandths.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BName || '|' || theType || '|' || FName || '|' || WMoney || '|' || Remark"
                                    " || '|' || theState FROM UWarn WHERE ID = %1").arg(id)),
              "家|收入|小明|12345678|少花点|启用");
    ASSERT_EQ(committed.size(), 1);
    // The signal carries the names of the changed tables.
    EXPECT_EQ(committed[0][0].toStringList(), QStringList{"UWarn"});
}

TEST_F(ReminderLogic, OneReminderPerMemberAndKindInABook)
{
    add("支出", "小明", "100");
    try {
        // A different amount and hint don't make it a new reminder; only book, member and kind
        // count. The next three additions each vary one of these and are accepted.
        add("支出", "小明", "200", "另一个");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const ValidationError &e) {
        EXPECT_EQ(e.message, "提醒 添加重复！");
    }
    EXPECT_EQ(rows(), 1);
    add("收入", "小明", "100");
    add("支出", "小红", "100");
    folder.values().CurrentBook = "别家";
    add("支出", "小明", "100");
    EXPECT_EQ(rows(), 4);
}

TEST_F(ReminderLogic, ModifyChangesOnlyAmountAndHintOfThatRow)
{
    const qint64 id = add("支出", "小明", "100", "旧");
    const qint64 other = add("收入", "小明", "100", "别的");
    const Refusal cases[] = {
        {"", "", "", "WMoney", "提醒金额 不能为空！请重新录入！"},
        {"", "1x", "", "WMoney", "提醒金额 只能是不小于0的数字！请重新录入！"},
        {"", "50", " ", "Remark", "提醒提示 不能为空！请重新录入！"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(std::string(c.amount) + "|" + c.hint);
        try {
            Reminders(dm()).modify(id, c.amount, c.hint);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.message, c.message);
        }
    }
    // Both rows still hold their first values after the refusals, 100 being stored as 1000000.
    EXPECT_EQ(scalar("SELECT group_concat(WMoney || Remark) FROM UWarn"), "1000000旧,1000000别的");

    Reminders(dm()).modify(id, "0.3", " 新 ");
    EXPECT_EQ(scalar(QStringLiteral("SELECT theType || FName || WMoney || Remark || theState FROM UWarn WHERE ID = %1")
                         .arg(id)),
              "支出小明3000新启用");
    EXPECT_EQ(scalar(QStringLiteral("SELECT WMoney || Remark FROM UWarn WHERE ID = %1").arg(other)), "1000000别的");

    // A row of another book is out of reach.
    folder.values().CurrentBook = "别家";
    // Neither call throws for a row of another book; they just leave it alone. The hint read back
    // below proves both that it wasn't changed and that it wasn't removed.
    Reminders(dm()).modify(id, "9", "别家改");
    Reminders(dm()).remove(id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Remark FROM UWarn WHERE ID = %1").arg(id)), "新");
}

TEST_F(ReminderLogic, EveryKindSumsItsOwnTableForTheMemberInTheCurrentMonth)
{
    // Only the first two postings match in book, member, kind and month: 100.25 + 0.50 = 100.75.
    // Each of the others differs in one respect and is large enough to spoil the sum if it were
    // counted.
    for (const ReminderKind &k : ReminderKind::all()) {
        SCOPED_TRACE(k.name().toStdString());
        const ReminderKind *other = ReminderKind::find(k.name() == "收入" ? "支出" : "收入");
        post(k, "家", "小明", "2024-02-01", "100.25");
        post(k, "家", "小明", "2024-02-29", "0.50");
        post(k, "家", "小明", "2024-01-31", "1000");   // last month
        post(k, "家", "小明", "2023-02-10", "1000");   // same month, last year
        post(k, "家", "小红", "2024-02-10", "1000");   // another member
        post(k, "别家", "小明", "2024-02-10", "1000"); // another book
        post(*other, "家", "小明", "2024-02-10", "1000"); // another kind
        const qint64 id = add(k.name(), "小明", "100.75", "别超了");
        const QList<ReminderBox> boxes = ReminderCheck::myTX(dm(), k.name());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].caption, "小明 2024-02 " + k.name() + " 提醒");
        EXPECT_EQ(boxes[0].lines,
                  (QStringList{"小明：", "每月提醒金额：100.75，本月记账金额：100.75。", "别超了"}));

        // One ten-thousandth above the sum is enough to silence the reminder, while the equal
        // amount fired, so the comparison is sum >= amount.
        Reminders(dm()).modify(id, "100.7501", "别超了");
        EXPECT_TRUE(ReminderCheck::myTX(dm(), k.name()).isEmpty());
        Reminders(dm()).remove(id);
        // Each round also posts 1000 under 收入 or 支出, which would inflate the sum if it were still
        // there in that kind's own round.
        db().run("DELETE FROM InTable");
        db().run("DELETE FROM OutTable");
    }
}

TEST_F(ReminderLogic, AmountZeroFiresInAMonthWithoutPostings)
{
    add("投资", "小明", "0", "每次都提醒");
    const QList<ReminderBox> boxes = ReminderCheck::myTX(dm(), "投资");
    ASSERT_EQ(boxes.size(), 1);
    // No postings count as a sum of 0, which reaches an amount of 0. Kind 收入 stays quiet because
    // it has no reminder at all.
    EXPECT_EQ(boxes[0].lines[1], "每月提醒金额：0.00，本月记账金额：0.00。");
    EXPECT_TRUE(ReminderCheck::myTX(dm(), "收入").isEmpty());
}

TEST_F(ReminderLogic, EnabledRemindersFireInOrderDisabledNeverUntilEnabledAgain)
{
    folder.values().TodayText = "2024-05-20";
    const qint64 first = add("债务", "小明", "0");
    add("债务", "小红", "12345.6");
    add("债务", "老王", "1");
    post(*ReminderKind::find("债务"), "家", "小红", "2024-05-01", "12345.6");
    // 小红 fires at exactly 12345.6, while 老王 has no postings and stays below 1.
    EXPECT_EQ(captions("债务"), (QStringList{"小明 2024-05 债务 提醒", "小红 2024-05 债务 提醒"}));

    Reminders(dm()).setEnabled(first, false);
    EXPECT_EQ(scalar("SELECT theState FROM UWarn WHERE FName = '小明'"), "停用");
    EXPECT_EQ(captions("债务"), QStringList{"小红 2024-05 债务 提醒"});
    Reminders(dm()).setEnabled(first, true);
    // Enabling again puts 小明 back in first place, so the order doesn't depend on when a reminder
    // was switched on.
    EXPECT_EQ(captions("债务"), (QStringList{"小明 2024-05 债务 提醒", "小红 2024-05 债务 提醒"}));
}

TEST_F(ReminderLogic, DebtsCountWhatIsStillOwed)
{
    // Two debts of this month, one partly repaid (300 left of 500), one repaid in full.
    db().run("INSERT INTO Borrow (BName, FName, BDate, BMoney, RMoney) VALUES "
             "('家', '小明', '2024-02-03', 3000000, 2000000), ('家', '小明', '2024-02-04', 0, 1000000),"
             "('家', '小明', '2024-02-05', 1000, 0), ('家', '小明', '2024-01-05', 9990000, 0)");
    // BMoney holds what is still owed, RMoney what was repaid. February gives 3000000 + 0 + 1000 =
    // 3001000, or 300.10; the January debt and the repaid sums stay out.
    const qint64 id = add("债务", "小明", "300.1");
    const QList<ReminderBox> boxes = ReminderCheck::myTX(dm(), "债务");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].lines[1], "每月提醒金额：300.10，本月记账金额：300.10。");
    Reminders(dm()).modify(id, "300.11", "提示");
    EXPECT_TRUE(ReminderCheck::myTX(dm(), "债务").isEmpty());
}

TEST_F(ReminderLogic, UnknownKindIsAProgrammingError)
{
    // The check throws for an unknown kind, but find returns a null pointer, so its result may
    // only be dereferenced for a kind known to exist.
    EXPECT_THROW(ReminderCheck::myTX(dm(), "转账"), std::invalid_argument);
    EXPECT_EQ(ReminderKind::find("转账"), nullptr);
}

TEST_F(ReminderLogic, ReplacingTheSoundCopiesTheChosenFileOrNothing)
{
    const ProgramFolder program = folder.folder();
    const QString chosen = folder.path("new.mp3");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto read = [](const QString &path) {
        QFile f(path);
        // The marker tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // No Music folder yet: the first replace makes it.
    write(chosen, "NEW");
    ReminderSound::replace(program, chosen);
    EXPECT_EQ(read(program.soundPath()), "NEW");

    write(program.soundPath(), "OLD");
    struct Case
    {
        QString path;
        const char *message;
    } cases[] = {{"", "请打开声音文件！"}, {folder.path("nothing.mp3"), "声音文件不存在！请重新打开！"}};
    for (const Case &c : cases) {
        try {
            ReminderSound::replace(program, c.path);
            ADD_FAILURE() << "accepted " << c.path.toStdString();
        } catch (const ValidationError &e) {
            EXPECT_EQ(e.field, "newSound");
            EXPECT_EQ(e.message, c.message);
        }
        // A refused replacement must leave the present sound in place.
        EXPECT_EQ(read(program.soundPath()), "OLD");
    }
    // The sound chosen as its own replacement stays whole.
    ReminderSound::replace(program, program.soundPath());
    // Source and target are the same file here, so deleting the target before copying would lose
    // the only copy.
    EXPECT_EQ(read(program.soundPath()), "OLD");
    ReminderSound::replace(program, chosen);
    EXPECT_EQ(read(program.soundPath()), "NEW");
    // The chosen file is copied, not moved.
    EXPECT_EQ(read(chosen), "NEW");
}
