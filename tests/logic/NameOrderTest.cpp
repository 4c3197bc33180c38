/*
 * Checks the order in which names are listed and what a rename does to the defaults of the open
 * book. Lookup lists follow the order code in the shared values, while a paged grid sorts by a
 * column chosen on the query; both must put Chinese names in pinyin order. The sorting must leave
 * no trace in the database schema. The last test saves default items, renames two of them through
 * their own editors and expects the values in memory to follow.
 */
#include "core/PagedQuery.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/BookSettings.h"
#include "masterdata/logic/MasterListQueries.h"
#include "masterdata/logic/NameList.h"
#include "masterdata/logic/NameListEditor.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

using namespace orvalo;

namespace {

class NameOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.addBook("家");
        folder.values().CurrentBook = "家";
    }

    // Empties the category table first, so that each call sees only its own names, then inserts
    // them in the given order and reads them back through the lookup. The order code is set before
    // the read because the lookup takes it from the shared values.
    QStringList sorted(const QStringList &names, const QString &order)
    {
        folder.db().run("DELETE FROM InD");
        for (const QString &name : names)
            folder.dm().mySaveNew("InD", "IName", name);
        folder.values().ListOrder = order;
        return folder.dm().names(LookupKind::IncomeCategories);
    }

    test::TestFolder folder;
};

} // namespace

TEST_F(NameOrder, NamesSortByPinyinAscendingAndDescending)
{
    const struct
    {
        // Digits compare character by character and not as numbers, which is why "10号" comes
        // before "2号".
        QStringList given, ascending;
    } cases[] = {
        {{"招行", "工行", "建行"}, {"工行", "建行", "招行"}},
        {{"中", "爸", "阿"}, {"阿", "爸", "中"}},
        {{"利息收入", "工资", "奖金", "稿费版税收入"}, {"稿费版税收入", "工资", "奖金", "利息收入"}},
        // Digits first, Latin letters whatever their case; Chinese before them in ICU's Chinese
        // order (Linux), after them in Windows' zh-CN order, as each system's own lists sort.
#ifdef Q_OS_WIN
        {{"工行", "b卡", "A卡", "2号", "10号", "中"}, {"10号", "2号", "A卡", "b卡", "工行", "中"}},
#else
        {{"工行", "b卡", "A卡", "2号", "10号", "中"}, {"10号", "2号", "工行", "中", "A卡", "b卡"}},
#endif
    };
    // Code "2" sorts ascending and "4" descending. The descending list is the exact reverse of the
    // ascending one, which works because no two names in a case are equal.
    for (const auto &c : cases) {
        EXPECT_EQ(sorted(c.given, "2"), c.ascending) << c.given.join(' ').toStdString();
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(sorted(c.given, "4"), descending) << c.given.join(' ').toStdString();
        EXPECT_EQ(sorted(c.given, "5"), c.given); // unordered codes keep the order of entry
    }
}

TEST_F(NameOrder, AGridSortedByANameTitleUsesPinyinAndTheBookStaysPlainSql)
{
    // The accounts go in unsorted, so a grid that kept the order of entry would fail the
    // comparison below.
    for (const char *name : {"招行", "工行", "建行"})
        folder.dm().NewAccount(QString::fromUtf8(name), "爸爸");
    PagedQuery query(folder.db(), MasterListQueries::accounts(folder.dm()));
    const int nameColumn = query.query().columnIndex("AName");
    // Passing false asks for ascending order, as the expected list shows. The column is looked up
    // by name so that the test does not depend on its position.
    query.sortBy(nameColumn, false);
    QStringList names;
    for (const QVariantList &row : query.page(0, 10))
        names << row[nameColumn].toString();
    EXPECT_EQ(names, (QStringList{"工行", "建行", "招行"}));
    // The collation is never part of the schema, so the standard shell can read and write the book.
    EXPECT_FALSE(folder.db().scalarInt("SELECT 1 FROM sqlite_master WHERE sql LIKE '%PINYIN%'").has_value());
}

TEST_F(NameOrder, RenamingADefaultItemRenamesTheOpenBooksDefaults)
{
    folder.dm().NewFamily("爸爸");
    const qint64 account = Accounts(folder.dm()).create({"现金", "爸爸", "钱包", "", "0"});
    const qint64 category = NameListEditor(folder.dm(), NameList::get(NameList::Income)).create("工资", "");
    DefaultItems defaults;
    defaults.AName = "钱包";
    defaults.IName = "工资";
    defaults.FName = "爸爸";
    // The defaults must be saved before the renames, since the test is about names that are
    // already in use as defaults.
    BookSettings::saveDefaultItems(folder.dm(), defaults);

    Accounts(folder.dm()).modify(account, {"现金", "爸爸", "零钱包", "", ""});
    NameListEditor(folder.dm(), NameList::get(NameList::Income)).modify(category, "薪水", "");
    EXPECT_EQ(folder.values().DefaultItems.AName, "零钱包");
    EXPECT_EQ(folder.values().DefaultItems.IName, "薪水");
    // The member was not renamed, so its default must stay as it was.
    EXPECT_EQ(folder.values().DefaultItems.FName, "爸爸");
}
