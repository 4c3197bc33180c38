/*
 * Builds the list queries of the master-data grids, without running them. Each builder starts from
 * ofBook, which limits the rows to the open book and orders them by ID, then sets its columns and,
 * where the user's setting applies, replaces the order. The two account lists share one column set
 * and differ in the amount's title, the order and the hidden columns.
 */
#include "masterdata/logic/MasterListQueries.h"

#include "core/TfrmDM.h"

namespace orvalo::MasterListQueries {

namespace {

using Kind = ListQuery::Kind;

// The book name is bound as a parameter rather than written into the condition, and it is read
// now: a query built before the open book changes still lists the earlier book.
ListQuery ofBook(TfrmDM &dm, const QString &table)
{
    ListQuery q;
    q.table = table;
    q.where = QStringLiteral("BName = ?");
    q.parameters = {dm.book()};
    q.orderBy = QStringLiteral(" ORDER BY ID");
    return q;
}

// Columns flagged true after their kind are hidden but still part of the query, such as ID.
ListQuery accountColumns(TfrmDM &dm, const QString &amountTitle)
{
    ListQuery q = ofBook(dm, QStringLiteral("SAccount"));
    q.columns = {{"theType", "账户分类"},          {"FName", "家庭成员", Kind::Name},
                 {"AName", "账户名称", Kind::Name}, {"thePY", "拼音码"},
                 {"BName", "账薄名称", Kind::Text, true}, {"AMoney", amountTitle, Kind::Money},
                 {"Remark", "备注"},               {"theState", "状态"},
                 {"ID", "ID", Kind::Integer, true}, {"theCount", "记账次数", Kind::Integer}};
    return q;
}

} // namespace

ListQuery accounts(TfrmDM &dm)
{
    ListQuery q = accountColumns(dm, QStringLiteral("账户余额"));
    // Replaces the ID order set by ofBook with the one chosen by the ListOrder setting.
    q.orderBy = TfrmDM::orderClause(dm.values().ListOrder, QStringLiteral("AName"), true);
    return q;
}

ListQuery wizardAccounts(TfrmDM &dm)
{
    ListQuery q = accountColumns(dm, QStringLiteral("初始金额"));
    // Every name here must be a column of accountColumns, because the index found is used without
    // a check.
    for (const char *hidden : {"thePY", "theState", "theCount"})
        q.columns[q.columnIndex(QLatin1String(hidden))].hidden = true;
    return q;
}

// Keeps the ID order of ofBook; the ListOrder setting has no effect on members.
ListQuery members(TfrmDM &dm)
{
    ListQuery q = ofBook(dm, QStringLiteral("SFamily"));
    q.columns = {{"FName", "姓名", Kind::Name}, {"thePY", "拼音码"}, {"theGX", "关系"},
                 {"BirDate", "生日"}, {"Remark", "备注"},  {"BName", "帐薄名称", Kind::Text, true},
                 {"ID", "ID", Kind::Integer, true}};
    return q;
}

ListQuery nameList(TfrmDM &dm, const NameList &list)
{
    // The list's name column serves both as the first column shown and as the column for the sort
    // order, so one builder covers all four lists.
    const QString column = QLatin1String(list.nameColumn);
    ListQuery q = ofBook(dm, QLatin1String(list.table));
    q.columns = {{column, QString::fromUtf8(list.caption), Kind::Name},
                 {"thePY", "拼音码"},
                 {"BName", "帐薄名称", Kind::Text, true},
                 {"Remark", "备注"},
                 {"theState", "状态"},
                 {"ID", "ID", Kind::Integer, true},
                 {"theCount", "记账次数", Kind::Integer}};
    q.orderBy = TfrmDM::orderClause(dm.values().ListOrder, column, true);
    return q;
}

} // namespace orvalo::MasterListQueries
