#include "reports/logic/QueryKind.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Kind = ListQuery::Kind;
using Column = ListQuery::Column;

const Column Book{"BName", "账薄名称", Kind::Text, true};
const Column Key{"ID", "ID", Kind::Integer, true};

QueryKind::Condition account()
{
    return {"account", "账户名称", "AName", LookupKind::Accounts};
}

QueryKind::Condition member()
{
    return {"member", "家庭成员", "FName", LookupKind::FamilyMembers};
}

// Income and expense complete what is typed from their lists; the others pick from lookups.
QueryKind::Condition completing(QueryKind::Condition c, const char *table)
{
    c.completionTable = QLatin1String(table);
    c.completionColumn = c.column;
    return c;
}

QueryKind posting(const char *window, const char *caption, const char *table, const char *dateTick,
                  const char *date, const char *nameTitle, const char *name, const char *money, LookupKind names,
                  const char *nameTable)
{
    return {window,
            caption,
            table,
            dateTick,
            date,
            {completing({"name", nameTitle, name, names}, nameTable), completing(account(), "SAccount"),
             completing(member(), "SFamily")},
            {Book, {date, "日期"}, {name, nameTitle, Kind::Name}, {money, "金额", Kind::Money},
             {"AName", "账户名称", Kind::Name}, {"FName", "家庭成员", Kind::Name}, {"Remark", "备注"}, Key},
            {{"日期", date}, {nameTitle, name}, {"金额", money}, {"账户名称", "AName"}, {"家庭成员", "FName"}},
            {},
            {{money, "合计金额："}},
            std::nullopt};
}

QueryKind::Detail repayments(const char *table, const char *key, const char *amountTitle)
{
    return {table,
            key,
            {{"RDate", "日期"},
             {"RMoney", amountTitle, Kind::Money},
             {"AName", "账户名称", Kind::Name},
             {"FName", "家庭成员", Kind::Name},
             {"Remark", "备注"},
             Key}};
}

QueryKind openAmount(const char *window, const char *caption, const char *table, const char *date,
                     const char *nameTick, const char *nameTitle, const char *name, const char *money,
                     const char *amountTitle, const char *recordTitle, QueryKind::Detail detail)
{
    return {window,
            caption,
            table,
            "日        期",
            date,
            {{"name", nameTick, name, LookupKind::Contacts}, account(), member()},
            {Book, {date, "日期"}, {name, nameTitle, Kind::Name}, {money, amountTitle, Kind::Money},
             {"AName", "账户名称", Kind::Name}, {"FName", "家庭成员", Kind::Name},
             {"RMoney", recordTitle, Kind::Money}, {"Remark", "备注"}, Key},
            {{"日期", date}, {nameTitle, name}, {"金额", money}, {"账户名称", "AName"}, {"家庭成员", "FName"}},
            {},
            {{money, "合计金额："}},
            std::move(detail)};
}

// Repayments, collections or returns with their parent's counterparty or category.
QueryKind records(const char *window, const char *caption, const char *records, const char *parent,
                  const char *key, const char *nameTick, const char *nameTitle, const char *name, LookupKind names,
                  const char *amount, const char *amountTitle, const char *accountTitle, const char *accountSortItem)
{
    const QString r = QLatin1String(records);
    auto own = [&r](const char *column) { return r + QLatin1Char('.') + QLatin1String(column); };
    QueryKind k{window,
                caption,
                r,
                "日        期",
                "RDate",
                {{"name", nameTick, name, names},
                 {"account", accountTitle, own("AName"), LookupKind::Accounts},
                 {"member", "家庭成员", own("FName"), LookupKind::FamilyMembers}},
                {{own("BName"), "账薄名称", Kind::Text, true},
                 {"RDate", "日期"},
                 {name, nameTitle, Kind::Name},
                 {own(amount), amountTitle, Kind::Money},
                 {own("AName"), accountTitle, Kind::Name},
                 {own("FName"), "家庭成员", Kind::Name},
                 {own("Remark"), "备注"},
                 {own("ID"), "ID", Kind::Integer, true}},
                {{"日期", "RDate"},
                 {nameTitle, name},
                 {amountTitle, own(amount)},
                 {accountSortItem, own("AName")},
                 {"家庭成员", own("FName")}},
                {},
                {{own(amount), "合计金额："}},
                std::nullopt};
    k.join = ListQuery::Join{QLatin1String(parent), QStringLiteral("%1.%3 = %2.ID").arg(r, QLatin1String(parent), QLatin1String(key))};
    k.printable = false;
    return k;
}

// The enabled accounts of the book, by kind, member and name.
QueryKind accounts()
{
    QueryKind k{"TfrmA_Q",
                "账户查询",
                "SAccount",
                {},
                {},
                {{"kind", "账户分类", "theType", LookupKind::AccountKinds, {}, {}, {"现金", "银行卡", "信用卡", "电子账户", "其它"}},
                 member(),
                 account()},
                {Book, {"theType", "账户分类"}, {"FName", "家庭成员", Kind::Name}, {"AName", "账户名称", Kind::Name},
                 {"AMoney", "账户余额", Kind::Money}, {"Remark", "备注"}, Key},
                {},
                " ORDER BY theType, FName COLLATE PINYIN, AName COLLATE PINYIN, ID",
                {{"AMoney", "账户余额：", true}},
                std::nullopt};
    k.printable = false;
    k.fixedWhere = QStringLiteral(" AND theState = '启用'");
    k.countLabel = QStringLiteral("账户记录：");
    return k;
}

} // namespace

QString QueryKind::Total::text(const std::optional<Money> &sum) const
{
    if (display)
        return sum.value_or(Money()).toDisplay();
    return plainOrEmpty(sum);
}

QString QueryFilter::sql(const QueryKind &kind) const
{
    QString where;
    if (dates)
        where += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(kind.dateColumn);
    for (const auto &[column, value] : equal) {
        // Only the kind's own condition columns reach the SQL.
        bool known = false;
        for (const QueryKind::Condition &c : kind.conditions)
            known = known || c.column == column;
        if (!known)
            throw std::invalid_argument("not a condition of " + kind.window.toStdString() + ": " + column.toStdString());
        where += QStringLiteral(" AND %1 = ?").arg(column);
    }
    if (remark) { // instr keeps %, _ and quotes in the typed text literal
        where += QStringLiteral(" AND instr(lower(%1), lower(?)) > 0").arg(kind.own(QStringLiteral("Remark")));
    }
    return where;
}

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
    static const QList<QueryKind> kinds = {
        posting("TfrmP_In", "收入查询", "InTable", "收入日期", "IDate", "收入类别", "IName", "IMoney",
                LookupKind::IncomeCategories, "InD"),
        posting("TfrmP_Out", "支出查询", "OutTable", "支出日期", "ODate", "支出类别", "OName", "OMoney",
                LookupKind::ExpenseCategories, "OutD"),
        {"TfrmP_A",
         "转帐查询",
         "ChangeT",
         "转账日期",
         "CDate",
         {{"member", "家庭成员", "FName", LookupKind::FamilyMembers}},
         {Book, {"CDate", "日期"}, {"OldN", "原账户", Kind::Name}, {"NewN", "到账账户", Kind::Name},
          {"CMoney", "转账金额", Kind::Money}, {"FName", "家庭成员", Kind::Name}, {"Remark", "备注"}, Key},
         {},
         " ORDER BY CDate DESC, ID DESC",
         {{"CMoney", "合计金额："}},
         std::nullopt},
        openAmount("TfrmP_B", "债务查询", "Borrow", "BDate", "债  权  人", "债权人", "BPro", "BMoney", "债务金额",
                   "已还金额", repayments("BorrowR", "BID", "还债金额")),
        openAmount("TfrmP_D", "债权查询", "Debt", "DDate", "债  务  人", "债务人", "DPro", "DMoney", "债权金额",
                   "已收金额", repayments("DebtR", "DID", "收债金额")),
        {"TfrmTZ_Qu",
         "投资查询",
         "TTable",
         "日        期",
         "TDate",
         {{"name", "投资类别", "TName", LookupKind::InvestmentCategories}, account(), member()},
         {Book, {"TDate", "日期"}, {"TName", "投资类别", Kind::Name}, {"TMoney", "投资金额", Kind::Money},
          {"RMoney", "收益金额", Kind::Money}, {"AName", "账户名称", Kind::Name}, {"FName", "家庭成员", Kind::Name},
          {"Remark", "备注"}, Key},
         {{"日期", "TDate"}, {"投资类别", "TName"}, {"投资金额", "TMoney"}, {"收益金额", "RMoney"},
          {"账户名称", "AName"}, {"家庭成员", "FName"}},
         {},
         {{"TMoney", "合计投资金额："}, {"RMoney", "合计收益金额："}},
         QueryKind::Detail{"TTableR",
                           "TID",
                           {{"RDate", "收益日期"},
                            {"RMoney", "收回本金", Kind::Money},
                            {"SMoney", "收益金额", Kind::Money},
                            {"AName", "账户名称", Kind::Name},
                            {"FName", "家庭成员", Kind::Name},
                            {"Remark", "备注"},
                            Key}}},
        records("TfrmBR_Q", "还债记录查询", "BorrowR", "Borrow", "BID", "债  权  人", "债权人", "BPro",
                LookupKind::Contacts, "RMoney", "还债金额", "账户名称", "账户名称"),
        records("TfrmDR_Q", "收债记录查询", "DebtR", "Debt", "DID", "债  务  人", "债务人", "DPro",
                LookupKind::Contacts, "RMoney", "收债金额", "账户名称", "帐户名称"),
        records("TfrmTR_Q", "收益记录查询", "TTableR", "TTable", "TID", "投资类别", "投资类别", "TName",
                LookupKind::InvestmentCategories, "SMoney", "收益金额", "帐户名称", "帐户名称"),
        accounts(),
    };
    return kinds;
}

const QueryKind &QueryKind::of(const QString &window)
{
    for (const QueryKind &kind : all())
        if (kind.window == window)
            return kind;
    throw std::out_of_range("no query window " + window.toStdString());
}

} // namespace orvalo
