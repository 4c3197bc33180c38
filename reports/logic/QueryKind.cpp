/*
 * Describes every query window as data and turns a user's filter into SQL. Small builders fill in
 * the descriptions that windows of the same shape share, and a static list collects them for
 * lookup by window name. A filter yields its condition text and its bound values through two
 * separate methods, which must go through the parts in the same order: dates, equal values,
 * remark. Names of columns become part of the SQL text, while typed values travel only as
 * parameters.
 */
#include "reports/logic/QueryKind.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Kind = ListQuery::Kind;
using Column = ListQuery::Column;

// The last flag hides the column: the book and the key are fetched with the rows but left out of
// the workbook. Both constants are initialised at program start, so all() must not be called from
// another file's static initialiser, where they might not exist yet.
const Column Book{"BName", "账薄名称", Kind::Text, true};
const Column Key{"ID", "ID", Kind::Integer, true};

QueryKind::Condition account()
{
    // Without a completion table this is a lookup box; posting() wraps it in completing() to make
    // it a typed field. The column is unqualified, so it suits only kinds without a join;
    // records() builds its own version.
    return {.key = "account", .tick = "账户名称", .column = "AName", .names = LookupKind::Accounts};
}

QueryKind::Condition member()
{
    return {.key = "member", .tick = "家庭成员", .column = "FName", .names = LookupKind::FamilyMembers};
}

// Income and expense complete what is typed from their lists; the others pick from lookups.
QueryKind::Condition completing(QueryKind::Condition c, const char *table)
{
    // The list is searched in a column of the same name as the filtered one, so the completion
    // table must have it: account() with "SAccount" completes from SAccount.AName, and the income
    // name from InD.IName.
    c.completionTable = QLatin1String(table);
    c.completionColumn = c.column;
    return c;
}

// The sort items of a row with a date, a name, an amount, an account and a member.
QList<QueryKind::SortItem> rowSortItems(const char *date, const char *nameTitle, const char *name, const char *money)
{
    // QueryLists::list finds the chosen item by comparing this text, so the texts within one kind
    // must differ from each other. The columns are unqualified and fit only kinds that read a
    // single table.
    return {{.text = "日期", .column = date},
            {.text = nameTitle, .column = name},
            {.text = "金额", .column = money},
            {.text = "账户名称", .column = "AName"},
            {.text = "家庭成员", .column = "FName"}};
}

// An income or expense query: the same columns over the entry table of its kind.
struct PostingQuery
{
    // The fields have to be filled with string literals or other lasting text, since only the
    // pointers are stored until posting() copies them into QStrings.
    const char *window, *caption, *table, *dateTick, *date, *nameTitle, *name, *money;
    LookupKind names;
    const char *nameTable;
};

QueryKind posting(const PostingQuery &q)
{
    // For income this gives a list over InTable with IDate, IName and IMoney between the shared
    // columns. The same q.money column is listed, sorted and summed, and a single sum is what lets
    // QueryLists take the total from the running totals when no filter is set.
    return {.window = q.window,
            .caption = q.caption,
            .table = q.table,
            .dateTick = q.dateTick,
            .dateColumn = q.date,
            .conditions = {completing({.key = "name", .tick = q.nameTitle, .column = q.name, .names = q.names}, q.nameTable),
                           completing(account(), "SAccount"), completing(member(), "SFamily")},
            .columns = {Book, {q.date, "日期"}, {q.name, q.nameTitle, Kind::Name}, {q.money, "金额", Kind::Money},
                        {"AName", "账户名称", Kind::Name}, {"FName", "家庭成员", Kind::Name}, {"Remark", "备注"}, Key},
            .sortItems = rowSortItems(q.date, q.nameTitle, q.name, q.money),
            .fixedOrder = {},
            .totals = {{.column = q.money, .label = "合计金额："}},
            .detail = std::nullopt};
}

QueryKind::Detail repayments(const char *table, const char *key, const char *amountTitle)
{
    // The key is the column that points at the parent row, so QueryLists::detail can select with
    // "BID = ?". No book column is needed, because the parent's ID already narrows the rows. RDate
    // and ID must exist in the table, as the detail query sorts by them.
    return {.table = table,
            .key = key,
            .columns = {{"RDate", "日期"},
                        {"RMoney", amountTitle, Kind::Money},
                        {"AName", "账户名称", Kind::Name},
                        {"FName", "家庭成员", Kind::Name},
                        {"Remark", "备注"},
                        Key}};
}

// A debt or credit query, with the row's repayments or collections under it.
struct OpenAmountQuery
{
    // The name has two spellings: nameTick is padded with spaces for the condition's label, as in
    // "债  权  人", while nameTitle is the plain "债权人" used for the column and the sort item.
    const char *window, *caption, *table, *date, *nameTick, *nameTitle, *name, *money, *amountTitle, *recordTitle;
    QueryKind::Detail detail;
};

QueryKind openAmount(const OpenAmountQuery &q)
{
    // The conditions are all lookup boxes here, since none passes through completing(). RMoney is
    // the amount already repaid or collected, kept in the parent row itself; it is listed but
    // neither summed nor offered for sorting.
    return {.window = q.window,
            .caption = q.caption,
            .table = q.table,
            .dateTick = "日        期",
            .dateColumn = q.date,
            .conditions = {{.key = "name", .tick = q.nameTick, .column = q.name, .names = LookupKind::Contacts}, account(),
                           member()},
            .columns = {Book, {q.date, "日期"}, {q.name, q.nameTitle, Kind::Name}, {q.money, q.amountTitle, Kind::Money},
                        {"AName", "账户名称", Kind::Name}, {"FName", "家庭成员", Kind::Name},
                        {"RMoney", q.recordTitle, Kind::Money}, {"Remark", "备注"}, Key},
            .sortItems = rowSortItems(q.date, q.nameTitle, q.name, q.money),
            .fixedOrder = {},
            .totals = {{.column = q.money, .label = "合计金额："}},
            .detail = q.detail};
}

// Repayments, collections or returns with their parent's counterparty or category.
struct RecordQuery
{
    // The fields records, parent and key form the join: key is the column in records that holds
    // the parent's ID.
    const char *window, *caption, *records, *parent, *key, *nameTick, *nameTitle, *name;
    LookupKind names;
    const char *amount, *amountTitle, *accountTitle, *accountSortItem;
};

QueryKind records(const RecordQuery &q)
{
    const QString r = QLatin1String(q.records);
    // The record table and its parent share names such as BName, AName, FName, Remark and ID, so a
    // bare name would be ambiguous once they are joined. This turns "AName" into "BorrowR.AName".
    // RDate and the parent's name column stay bare, since each occurs in only one of the two
    // tables.
    auto own = [&r](const char *column) { return r + QLatin1Char('.') + QLatin1String(column); };
    // A filter on such a kind must use the qualified column, because QueryFilter::sql compares the
    // text exactly: "BorrowR.AName" is accepted and "AName" throws. The total is qualified too, as
    // Borrow and BorrowR both have an RMoney.
    QueryKind k{.window = q.window,
                .caption = q.caption,
                .table = r,
                .dateTick = "日        期",
                .dateColumn = "RDate",
                .conditions = {{.key = "name", .tick = q.nameTick, .column = q.name, .names = q.names},
                               {.key = "account", .tick = q.accountTitle, .column = own("AName"), .names = LookupKind::Accounts},
                               {.key = "member", .tick = "家庭成员", .column = own("FName"), .names = LookupKind::FamilyMembers}},
                .columns = {{own("BName"), "账薄名称", Kind::Text, true},
                            {"RDate", "日期"},
                            {q.name, q.nameTitle, Kind::Name},
                            {own(q.amount), q.amountTitle, Kind::Money},
                            {own("AName"), q.accountTitle, Kind::Name},
                            {own("FName"), "家庭成员", Kind::Name},
                            {own("Remark"), "备注"},
                            {own("ID"), "ID", Kind::Integer, true}},
                .sortItems = {{.text = "日期", .column = "RDate"},
                              {.text = q.nameTitle, .column = q.name},
                              {.text = q.amountTitle, .column = own(q.amount)},
                              {.text = q.accountSortItem, .column = own("AName")},
                              {.text = "家庭成员", .column = own("FName")}},
                .fixedOrder = {},
                .totals = {{.column = own(q.amount), .label = "合计金额："}},
                .detail = std::nullopt};
    // The markers are filled by number and not by position: for repayments this reads "BorrowR.BID
    // = Borrow.ID". Having a join also makes QueryKind::own qualify names, which the book and
    // remark conditions rely on.
    k.join = ListQuery::Join{QLatin1String(q.parent), QStringLiteral("%1.%3 = %2.ID").arg(r, QLatin1String(q.parent), QLatin1String(q.key))};
    k.printable = false;
    return k;
}

// The enabled accounts of the book, by kind, member and name.
QueryKind accounts()
{
    // There is no date column, so a filter for this kind must leave its dates unset. With no sort
    // items the fixed order applies, and its closing ID settles the order of accounts that are
    // equal in kind, member and name. The total is in display form, so an empty list shows 0.00.
    QueryKind k{.window = "TfrmA_Q",
                .caption = "账户查询",
                .table = "SAccount",
                .dateTick = {},
                .dateColumn = {},
                .conditions = {{.key = "kind",
                                .tick = "账户分类",
                                .column = "theType",
                                .names = LookupKind::AccountKinds,
                                .choices = {"现金", "银行卡", "信用卡", "电子账户", "其它"}},
                               member(),
                               account()},
                .columns = {Book, {"theType", "账户分类"}, {"FName", "家庭成员", Kind::Name}, {"AName", "账户名称", Kind::Name},
                            {"AMoney", "账户余额", Kind::Money}, {"Remark", "备注"}, Key},
                .sortItems = {},
                .fixedOrder = " ORDER BY theType, FName COLLATE PINYIN, AName COLLATE PINYIN, ID",
                .totals = {{.column = "AMoney", .label = "账户余额：", .display = true}},
                .detail = std::nullopt};
    k.printable = false;
    // Begins with " AND" because QueryLists::where appends it directly after the book condition.
    // It holds no placeholder, so it does not shift the bound values. Being set, it also rules out
    // the running totals, which would count the disabled accounts too.
    k.fixedWhere = QStringLiteral(" AND theState = '启用'");
    k.countLabel = QStringLiteral("账户记录：");
    return k;
}

} // namespace

QString QueryKind::Total::text(const std::optional<Money> &sum) const
{
    // A sum is null when no row matched. Here that counts as zero; the plain form below keeps it
    // apart from a real zero.
    if (display)
        return sum.value_or(Money()).toDisplay();
    return plainOrEmpty(sum);
}

// Every part starts with " AND", so the result can only follow an existing condition, and an empty
// filter gives an empty text.
QString QueryFilter::sql(const QueryKind &kind) const
{
    QString where;
    // The one argument fills both markers, while the two question marks take the first and last
    // date: "IDate >= ? AND IDate <= ?". The kind must have a date column.
    if (dates)
        where += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(kind.dateColumn);
    // Entries are joined with AND, so two different values for one column match no row.
    for (const auto &[column, value] : equal) {
        // Only the kind's own condition columns reach the SQL.
        bool known = false;
        for (const QueryKind::Condition &c : kind.conditions)
            known = known || c.column == column;
        // A column name cannot be bound as a parameter and goes into the text as it is, so an
        // unlisted one stops the whole query.
        if (!known)
            throw std::invalid_argument("not a condition of " + kind.window.toStdString() + ": " + column.toStdString());
        where += QStringLiteral(" AND %1 = ?").arg(column);
    }
    if (remark) { // instr keeps %, _ and quotes in the typed text literal
        where += QStringLiteral(" AND instr(lower(%1), lower(?)) > 0").arg(kind.own(QStringLiteral("Remark")));
    }
    return where;
}

// One value per question mark in sql(), in the same order. A filter with dates, one account and a
// remark gives four: first date, last date, account, remark. Any new condition has to be added to
// both methods at the same place.
QStringList QueryFilter::parameters() const
{
    QStringList values;
    if (dates)
        values << dates->first << dates->second;
    for (const auto &[column, value] : equal)
        values << value;
    if (remark)
        values << *remark;
    return values;
}

const QList<QueryKind> &QueryKind::all()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // Each window name must be unique, since of() returns the first match. A kind with no sort
    // items needs a fixed order, and one with a join is best built by records(), which qualifies
    // the names.
    static const QList<QueryKind> kinds = {
        posting({.window = "TfrmP_In", .caption = "收入查询", .table = "InTable", .dateTick = "收入日期", .date = "IDate",
                 .nameTitle = "收入类别", .name = "IName", .money = "IMoney", .names = LookupKind::IncomeCategories,
                 .nameTable = "InD"}),
        posting({.window = "TfrmP_Out", .caption = "支出查询", .table = "OutTable", .dateTick = "支出日期", .date = "ODate",
                 .nameTitle = "支出类别", .name = "OName", .money = "OMoney", .names = LookupKind::ExpenseCategories,
                 .nameTable = "OutD"}),
        {.window = "TfrmP_A",
         .caption = "转帐查询",
         .table = "ChangeT",
         .dateTick = "转账日期",
         .dateColumn = "CDate",
         .conditions = {{.key = "member", .tick = "家庭成员", .column = "FName", .names = LookupKind::FamilyMembers}},
         .columns = {Book, {"CDate", "日期"}, {"OldN", "原账户", Kind::Name}, {"NewN", "到账账户", Kind::Name},
                     {"CMoney", "转账金额", Kind::Money}, {"FName", "家庭成员", Kind::Name}, {"Remark", "备注"}, Key},
         .sortItems = {},
         .fixedOrder = " ORDER BY CDate DESC, ID DESC",
         .totals = {{.column = "CMoney", .label = "合计金额："}},
         .detail = std::nullopt},
        openAmount({.window = "TfrmP_B", .caption = "债务查询", .table = "Borrow", .date = "BDate", .nameTick = "债  权  人",
                    .nameTitle = "债权人", .name = "BPro", .money = "BMoney", .amountTitle = "债务金额",
                    .recordTitle = "已还金额", .detail = repayments("BorrowR", "BID", "还债金额")}),
        openAmount({.window = "TfrmP_D", .caption = "债权查询", .table = "Debt", .date = "DDate", .nameTick = "债  务  人",
                    .nameTitle = "债务人", .name = "DPro", .money = "DMoney", .amountTitle = "债权金额",
                    .recordTitle = "已收金额", .detail = repayments("DebtR", "DID", "收债金额")}),
        {.window = "TfrmTZ_Qu",
         .caption = "投资查询",
         .table = "TTable",
         .dateTick = "日        期",
         .dateColumn = "TDate",
         .conditions = {{.key = "name", .tick = "投资类别", .column = "TName", .names = LookupKind::InvestmentCategories},
                        account(), member()},
         .columns = {Book, {"TDate", "日期"}, {"TName", "投资类别", Kind::Name}, {"TMoney", "投资金额", Kind::Money},
                     {"RMoney", "收益金额", Kind::Money}, {"AName", "账户名称", Kind::Name},
                     {"FName", "家庭成员", Kind::Name}, {"Remark", "备注"}, Key},
         .sortItems = {{.text = "日期", .column = "TDate"},
                       {.text = "投资类别", .column = "TName"},
                       {.text = "投资金额", .column = "TMoney"},
                       {.text = "收益金额", .column = "RMoney"},
                       {.text = "账户名称", .column = "AName"},
                       {.text = "家庭成员", .column = "FName"}},
         .fixedOrder = {},
         .totals = {{.column = "TMoney", .label = "合计投资金额："}, {.column = "RMoney", .label = "合计收益金额："}},
         .detail = QueryKind::Detail{.table = "TTableR",
                                     .key = "TID",
                                     .columns = {{"RDate", "收益日期"},
                                                 {"RMoney", "收回本金", Kind::Money},
                                                 {"SMoney", "收益金额", Kind::Money},
                                                 {"AName", "账户名称", Kind::Name},
                                                 {"FName", "家庭成员", Kind::Name},
                                                 {"Remark", "备注"},
                                                 Key}}},
        records({.window = "TfrmBR_Q", .caption = "还债记录查询", .records = "BorrowR", .parent = "Borrow", .key = "BID",
                 .nameTick = "债  权  人", .nameTitle = "债权人", .name = "BPro", .names = LookupKind::Contacts,
                 .amount = "RMoney", .amountTitle = "还债金额", .accountTitle = "账户名称", .accountSortItem = "账户名称"}),
        records({.window = "TfrmDR_Q", .caption = "收债记录查询", .records = "DebtR", .parent = "Debt", .key = "DID",
                 .nameTick = "债  务  人", .nameTitle = "债务人", .name = "DPro", .names = LookupKind::Contacts,
                 .amount = "RMoney", .amountTitle = "收债金额", .accountTitle = "账户名称", .accountSortItem = "帐户名称"}),
        records({.window = "TfrmTR_Q", .caption = "收益记录查询", .records = "TTableR", .parent = "TTable", .key = "TID",
                 .nameTick = "投资类别", .nameTitle = "投资类别", .name = "TName", .names = LookupKind::InvestmentCategories,
                 .amount = "SMoney", .amountTitle = "收益金额", .accountTitle = "帐户名称", .accountSortItem = "帐户名称"}),
        accounts(),
    };
    return kinds;
}

// The match is exact and case-sensitive. The reference points into the static list, so a caller
// may keep it.
const QueryKind &QueryKind::of(const QString &window)
{
    for (const QueryKind &kind : all())
        if (kind.window == window)
            return kind;
    // Window names come from code, so an unknown one is an error and not an empty result.
    throw std::out_of_range("no query window " + window.toStdString());
}

} // namespace orvalo
