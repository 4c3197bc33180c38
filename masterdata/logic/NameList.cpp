#include "masterdata/logic/NameList.h"

namespace orvalo {

namespace {

// Columns that store an account or member name, in the order they are rewritten.
constexpr const char *PostingTables[] = {"BList", "Borrow", "BorrowR", "Debt", "DebtR", "DList", "InTable",
                                         "OutTable", "SMRX", "TList", "TTable", "TTableR", "UList", "UPlan"};

QList<RenameTarget> postingTargets(const char *column)
{
    QList<RenameTarget> targets;
    for (const char *table : PostingTables)
        targets.append(RenameTarget{table, column});
    return targets;
}

} // namespace

QString NameList::label() const
{
    return QString::fromUtf8(caption) + QStringLiteral("：");
}

QString NameList::renameClashMessage() const
{
    return QString::fromUtf8(caption) + QStringLiteral("已存在，不能重名！请重新录入！");
}

const QList<NameList> &NameList::all()
{
    // The default item of the book (SMRX) follows a rename too, or the next posting would
    // bring the old name back as a new row.
    static const QList<NameList> lists = {
        {Income, "TfrmIn_Manage", "收入类别", "InD", "IName", "收入类别信息", "收入类别不能为空！请重新录入！",
         "收入类别添加重复！", false, false, false,
         {{"InTable", "IName"}, {"UPlan", "PName", "收入"}, {"SMRX", "IName"}, {"SBillRule", "theName", "收入", "theType"}}},
        {Expense, "TfrmOut_Manage", "支出类别", "OutD", "OName", "支出类别信息", "支出类别不能为空！请重新录入！",
         "支出类别添加重复！", false, false, false,
         {{"OutTable", "OName"}, {"UPlan", "PName", "支出"}, {"SMRX", "OName"}, {"SBillRule", "theName", "支出", "theType"}}},
        {Investment, "TfrmT_Manage", "投资类别", "TD", "TName", "投资类别信息", "投资类别不能为空！请重新录入！",
         "投资类别添加重复！", false, true, false,
         {{"TTable", "TName"}, {"UPlan", "PName", "投资"}, {"SMRX", "TName"}}},
        {Contacts, "TfrmP_Manage", "往来人员", "PD", "PName", "往来人员信息", "往来人员不能为空！请重新录入！",
         "往来人员添加重复！", true, false, true,
         {{"Debt", "DPro"}, {"Borrow", "BPro"}, {"UPlan", "PName", "债务"}, {"UPlan", "PName", "债权"},
          {"SMRX", "PName"}}},
    };
    return lists;
}

const NameList &NameList::get(Id id)
{
    return all()[id];
}

const QList<RenameTarget> &accountRenameTargets()
{
    static const QList<RenameTarget> targets = [] {
        QList<RenameTarget> t = postingTargets("AName");
        t.append(RenameTarget{"ChangeT", "OldN"});
        t.append(RenameTarget{"ChangeT", "NewN"});
        t.append(RenameTarget{"SBillAccount", "AName"});
        // A statement's lines stay taken by the account renamed.
        t.append(RenameTarget{"UStatement", "AName"});
        return t;
    }();
    return targets;
}

const QList<RenameTarget> &memberRenameTargets()
{
    // The owner of an account and the member of a reminder name the member as well.
    static const QList<RenameTarget> targets = [] {
        QList<RenameTarget> t = postingTargets("FName");
        t.append(RenameTarget{"ChangeT", "FName"});
        t.append(RenameTarget{"SAccount", "FName"});
        t.append(RenameTarget{"UWarn", "FName"});
        t.append(RenameTarget{"SBillAccount", "FName"});
        return t;
    }();
    return targets;
}

} // namespace orvalo
