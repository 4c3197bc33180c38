/*
 * Checks that names differing only in the case of ASCII letters are treated as one name by
 * postings, transfers, accounts and name lists. The fixture opens a book holding one member, one
 * account and one income category in a fixed spelling. The tests then type those names in other
 * cases and read the tables directly to see which spelling was stored and that no second row
 * appeared. Operations that must be refused go through a helper that turns the validation error
 * into its message.
 */
#include "core/LedgerCheck.h"
#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/NameList.h"
#include "masterdata/logic/NameListEditor.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;

namespace {

// Names are one name whatever the case of their ASCII letters: what is typed in another case is
// taken in the spelling of the row that exists.
class NameCase : public ::testing::Test
{
protected:
    // The book has to exist and be current before names are added. "Dad", "ATM" and "Bonus" are
    // the spellings the tests expect to get back.
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().CurrentBook = "家";
        folder.dm().NewFamily("Dad");
        folder.dm().NewAccount("ATM", "Dad");
        folder.dm().mySaveNew("InD", "IName", "Bonus");
    }

    qint64 count(const QString &sql) { return *folder.db().scalarInt(sql); }
    QString text(const QString &sql) { return folder.db().scalarText(sql); }

    // Returns the message of a validation error, or an empty string when the operation went
    // through. An exception of another type is not caught and fails the test.
    QString refusal(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const ValidationError &e) {
            return e.message;
        }
        return {};
    }

    test::TestFolder folder;
};

} // namespace

TEST_F(NameCase, PostingsAndTransfersTakeTheExistingSpelling)
{
    Postings income(folder.dm(), PostingKind::income());
    const qint64 id = income.save({"2024-02-01", "bonus", "100", "atm", "dad", ""});
    EXPECT_EQ(text("SELECT IName || '|' || AName || '|' || FName FROM InTable"), "Bonus|ATM|Dad");
    EXPECT_EQ(folder.dm().RetAMoney("ATM").toPlain(), "100.00");
    EXPECT_EQ(text("SELECT group_concat(AName || ' ' || AMoney) FROM UList"), "ATM 1000000");
    // One account, one category and one member add up to 3; a row added for "atm", "bonus" or
    // "dad" would make it more.
    EXPECT_EQ(count("SELECT count(*) FROM SAccount") + count("SELECT count(*) FROM InD") + count("SELECT count(*) FROM SFamily"), 3);
    EXPECT_EQ(count("SELECT theCount FROM InD"), 1);

    // The edit takes back the stored 100 before booking 40, so the balance is 40.00 and not
    // 140.00.
    income.modify(id, {"2024-02-01", "BONUS", "40", "Atm", "DAD", ""});
    EXPECT_EQ(folder.dm().RetAMoney("ATM").toPlain(), "40.00");

    Transfers transfers(folder.dm());
    // "Wallet" does not exist yet and is accepted as a target, while "atm" is matched to the
    // existing account: 40 - 15 leaves 25.00.
    transfers.save({"2024-02-02", "atm", "Wallet", "15", "dad", ""});
    EXPECT_EQ(text("SELECT OldN || '>' || NewN FROM ChangeT"), "ATM>Wallet");
    EXPECT_EQ(folder.dm().RetAMoney("ATM").toPlain(), "25.00");
    // One account typed twice in two cases is the same account on both sides.
    EXPECT_EQ(refusal([&] { transfers.save({"2024-02-02", "atm", "ATM", "1", "Dad", ""}); }),
              "到账账户 不能与 原账户 一样！请重新选择！");
    // No account has this name in either spelling, so the comparison has to ignore case on the
    // typed names themselves and cannot rely on a stored row.
    EXPECT_EQ(refusal([&] { transfers.save({"2024-02-02", "card", "CARD", "1", "Dad", ""}); }),
              "到账账户 不能与 原账户 一样！请重新选择！");
    EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
}

TEST_F(NameCase, DuplicateChecksAndRenamesIgnoreTheCase)
{
    EXPECT_EQ(refusal([&] { Accounts(folder.dm()).create({"现金", "Dad", "atm", "", "0"}); }), "账户名称添加重复！");
    NameListEditor categories(folder.dm(), NameList::get(NameList::Income));
    EXPECT_EQ(refusal([&] { categories.create("BONUS", ""); }), "收入类别添加重复！");
    const qint64 other = categories.create("Salary", "");
    // This would give two rows the same name. The rename further down passes because the only
    // match there is the row being renamed.
    EXPECT_FALSE(refusal([&] { categories.modify(other, "bonus", ""); }).isEmpty());
    // A name's own spelling may change.
    const qint64 bonus = *folder.db().scalarInt("SELECT ID FROM InD WHERE IName = 'Bonus'");
    categories.modify(bonus, "BONUS", "");
    EXPECT_EQ(text("SELECT group_concat(IName) FROM InD"), "BONUS,Salary");
}
