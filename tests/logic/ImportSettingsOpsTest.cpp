/*
 * Checks that changes to the bill settings and statement maps are journalled as ops and that the
 * ops rebuild the same book elsewhere. A ReplayPair starts two devices from one seeded book;
 * changes are made on the origin through BillSettings and StatementMaps, and the recorded ops are
 * then replayed to the mirror and the two books compared. Each case couples a change with the op
 * name, the fields expected in it and, where a setting is replaced or removed, a lookup of that
 * setting's GID. The cases build on one another, so their order counts. Refused changes and
 * removals that find nothing must leave the number of ops as it was.
 */
#include "core/ValidationError.h"
#include "import/logic/BillSettings.h"
#include "import/logic/StatementMaps.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/NameListEditor.h"
#include "sync/journal/ReplayCheck.h"
#include "tests/support/ReplayPair.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::sync;
using test::OpCase;
using test::ReplayPair;
using test::TestFolder;

namespace {

const QString Book = QStringLiteral("家");

// The book both devices start from: the names the settings point at, one mapping, one rule, one map.
void seedBook(TestFolder &f)
{
    // The order follows the references: the account names the member, the mapping names the
    // account, and the rule names the expense category.
    f.addBook(Book);
    FamilyMembers(f.dm()).create({QStringLiteral("爸爸"), {}, {}, {}});
    Accounts(f.dm()).create({QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("招行卡"), {}, QStringLiteral("0")});
    NameListEditor(f.dm(), NameList::get(NameList::Expense)).create(QStringLiteral("外出就餐"), {});
    NameListEditor(f.dm(), NameList::get(NameList::Income)).create(QStringLiteral("退款"), {});
    BillSettings(f.dm()).setAccount({QStringLiteral("零钱"), QStringLiteral("招行卡"), {}});
    BillSettings(f.dm()).setRule({QStringLiteral("美团"), false, QStringLiteral("外出就餐")});
}

// The caller chooses the name and the amount column and the rest is fixed, so two maps of one name
// differ in the amount alone. An empty argument gives a layout that save() refuses.
StatementLayout map(const QString &name, const QString &amount)
{
    StatementLayout m;
    m.name = name;
    m.date = QStringLiteral("交易日期");
    m.amount = amount;
    m.party = QStringLiteral("对方户名");
    m.skip = 2;
    m.spendingPositive = true;
    return m;
}

class ImportSettingsOps : public ::testing::Test
{
protected:
    ImportSettingsOps() : pair(Book, seedBook) {}

    TfrmDM &dm() { return pair.origin().dm(); }
    // The form in which an op refers to a named record: an array of the record's GID bytes and its
    // name. The GID is read from the origin's journal, so the record has to exist there when this
    // runs.
    QCborArray ref(const QString &table, const QString &column, const QString &name)
    {
        const qint64 row = pair.origin()
                               .db()
                               .scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ?").arg(table, column), name)
                               .value_or(0);
        return {QCborValue(SyncJournal::gidOf(pair.origin().db(), table, row)->toBytes()), name};
    }
    // The GID of the setting a case replaces or removes.
    std::function<QCborValue()> setting(const QString &table, const QString &where, const QString &key)
    {
        // Returns a lookup instead of a value because 花呗 and 农商行 do not exist yet while the case
        // table is being built; earlier cases create them. The strings are captured by copy, since
        // the parameters are gone by the time the lookup runs.
        return [=, this] {
            const qint64 id = pair.origin()
                                  .db()
                                  .scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ?").arg(table, where), key)
                                  .value_or(0);
            return QCborValue(SyncJournal::gidOf(pair.origin().db(), table, id)->toBytes());
        };
    }

    ReplayPair pair;
};

} // namespace

// Each change of the bill settings and statement maps records one op by the setting's own key, names
// by GID (as the book spells them), the replaced setting's version as base; the mirror replays them
// to the same book. A removal of a setting the book does not have writes nothing and records nothing.
TEST_F(ImportSettingsOps, EachChangeRecordsItsOpAndTheOpsReplayToTheSameBook)
{
    // These locals hide the class Accounts for the rest of the test.
    const QString Accounts = QStringLiteral("SBillAccount"), Rules = QStringLiteral("SBillRule"),
                  Maps = QStringLiteral("SStatementMap");
    // The cases that add a setting (花呗, 京东, the first 农商行) give no table and lookup, as there is
    // nothing to replace. " 花呗 " is set with spaces around it but expected without them. Setting
    // 美团 to the category it already has still records an op. The second save of 农商行 changes the
    // amount column alone, from 金额 to 交易金额.
    const std::vector<OpCase> cases = {
        {"billaccount.set", [&] { BillSettings(dm()).setAccount({QStringLiteral(" 花呗 "), QStringLiteral("招行卡"), QStringLiteral("爸爸")}); },
         [&] { return QCborMap{{QStringLiteral("method"), QStringLiteral("花呗")}, {QStringLiteral("account"), ref(QStringLiteral("SAccount"), QStringLiteral("AName"), QStringLiteral("招行卡"))}, {QStringLiteral("member"), ref(QStringLiteral("SFamily"), QStringLiteral("FName"), QStringLiteral("爸爸"))}}; }},
        {"billaccount.set", [&] { BillSettings(dm()).setAccount({QStringLiteral("零钱"), QStringLiteral("招行卡"), QStringLiteral("爸爸")}); },
         [&] { return QCborMap{{QStringLiteral("method"), QStringLiteral("零钱")}}; },
         Accounts, setting(Accounts, QStringLiteral("theMethod"), QStringLiteral("零钱"))},
        {"billaccount.remove", [&] { BillSettings(dm()).removeAccount(QStringLiteral("花呗")); },
         [&] { return QCborMap{{QStringLiteral("method"), QStringLiteral("花呗")}}; },
         Accounts, setting(Accounts, QStringLiteral("theMethod"), QStringLiteral("花呗"))},
        {"billrule.set", [&] { BillSettings(dm()).setRule({QStringLiteral("美团"), false, QStringLiteral("外出就餐")}); },
         [&] { return QCborMap{{QStringLiteral("category"), ref(QStringLiteral("OutD"), QStringLiteral("OName"), QStringLiteral("外出就餐"))}, {QStringLiteral("income"), false}}; },
         Rules, setting(Rules, QStringLiteral("theWord"), QStringLiteral("美团"))},
        {"billrule.set", [&] { BillSettings(dm()).setRule({QStringLiteral("京东"), true, QStringLiteral("退款")}); },
         [&] { return QCborMap{{QStringLiteral("word"), QStringLiteral("京东")}, {QStringLiteral("income"), true}, {QStringLiteral("category"), ref(QStringLiteral("InD"), QStringLiteral("IName"), QStringLiteral("退款"))}}; }},
        {"billrule.remove", [&] { BillSettings(dm()).removeRule(QStringLiteral("美团"), false); },
         [&] { return QCborMap{{QStringLiteral("word"), QStringLiteral("美团")}, {QStringLiteral("income"), false}}; },
         Rules, setting(Rules, QStringLiteral("theWord"), QStringLiteral("美团"))},
        {"statementmap.save", [&] { StatementMaps(dm()).save(map(QStringLiteral("农商行"), QStringLiteral("金额"))); },
         [] { return QCborMap{{QStringLiteral("name"), QStringLiteral("农商行")}, {QStringLiteral("skip"), 2}, {QStringLiteral("spendingPositive"), true}, {QStringLiteral("party"), QStringLiteral("对方户名")}}; }},
        {"statementmap.save", [&] { StatementMaps(dm()).save(map(QStringLiteral("农商行"), QStringLiteral("交易金额"))); },
         [&] { return QCborMap{{QStringLiteral("amount"), QStringLiteral("交易金额")}}; },
         Maps, setting(Maps, QStringLiteral("theName"), QStringLiteral("农商行"))},
        {"statementmap.remove", [&] { StatementMaps(dm()).remove(QStringLiteral("农商行")); },
         [&] { return QCborMap{{QStringLiteral("name"), QStringLiteral("农商行")}}; },
         Maps, setting(Maps, QStringLiteral("theName"), QStringLiteral("农商行"))},
    };
    test::runCases(pair, cases);

    // Counted after the cases have run: they already removed 花呗, 美团 and 农商行, so the three calls
    // below find nothing to remove.
    const size_t recorded = pair.ops(pair.origin()).size();
    BillSettings(dm()).removeAccount(QStringLiteral("花呗"));
    BillSettings(dm()).removeRule(QStringLiteral("美团"), false);
    StatementMaps(dm()).remove(QStringLiteral("农商行"));
    EXPECT_EQ(pair.ops(pair.origin()).size(), recorded);

    // Runs on the origin's own journal, before the mirror has been given any op.
    EXPECT_EQ(ReplayCheck::run(pair.origin().db(), Book), std::nullopt);
    pair.replay();
    EXPECT_EQ(pair.difference(), "");
}

TEST_F(ImportSettingsOps, ARefusedChangeRecordsNothing)
{
    // Taken after seeding, so ops that the seed may have recorded do not disturb the comparison.
    const size_t before = pair.ops(pair.origin()).size();
    // In order: a method that is blank once trimmed, a mapping without an account, a rule without
    // a category, a map without an amount column and a map without a name. 零钱 and 美团 are in the
    // seeded book, so replacing a setting is refused on the same terms as adding one.
    const std::function<void()> refused[] = {
        [&] { BillSettings(dm()).setAccount({QStringLiteral(" "), QStringLiteral("招行卡"), {}}); },
        [&] { BillSettings(dm()).setAccount({QStringLiteral("零钱"), {}, {}}); },
        [&] { BillSettings(dm()).setRule({QStringLiteral("美团"), false, {}}); },
        [&] { StatementMaps(dm()).save(map(QStringLiteral("农商行"), {})); },
        [&] { StatementMaps(dm()).save(map({}, QStringLiteral("金额"))); },
    };
    for (const auto &run : refused)
        EXPECT_THROW(run(), ValidationError);
    EXPECT_EQ(pair.ops(pair.origin()).size(), before);
}
