/*
 * Defines what sets the category and contact lists apart and which columns must follow when a name
 * changes. Postings store names as text rather than row IDs, so a column left out here would keep
 * the old name after a rename. The editors pass these targets to MasterRows::rename, which runs
 * one update for each. All the tables are function-local statics, built on first use and returned
 * by reference.
 */
#include "masterdata/logic/NameList.h"

namespace orvalo {

namespace {

// Columns that store an account or member name, in the order they are rewritten.
constexpr const char *PostingTables[] = {"BList", "Borrow", "BorrowR", "Debt", "DebtR", "DList", "InTable",
                                         "OutTable", "SMRX", "TList", "TTable", "TTableR", "UList", "UPlan"};

// Pairs one column name with every posting table, so each of those tables must have that column.
// The kind stays null, which makes the rename cover rows of every kind.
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
    // The captions are UTF-8 bytes, so they go through fromUtf8; a Latin-1 conversion would garble
    // the Chinese text.
    return QString::fromUtf8(caption) + QStringLiteral("：");
}

QString NameList::renameClashMessage() const
{
    // For the income list this gives "收入类别已存在，不能重名！请重新录入！".
    return QString::fromUtf8(caption) + QStringLiteral("已存在，不能重名！请重新录入！");
}

// UPlan keeps the names of all four lists in one column, PName, so its targets carry a kind;
// without it, renaming an income category would also rename an expense plan of the same name.
// Contacts need two UPlan targets, one each for "债务" and "债权". SBillRule holds its kind in
// theType, so its targets override the default PType.
const QList<NameList> &NameList::all()
{
    // The default item of the book (SMRX) follows a rename too, or the next posting would
    // bring the old name back as a new row.
    static const QList<NameList> lists = {
        {.id = Income,
         .windowClass = "TfrmIn_Manage",
         .caption = "收入类别",
         .table = "InD",
         .nameColumn = "IName",
         .groupCaption = "收入类别信息",
         .emptyMessage = "收入类别不能为空！请重新录入！",
         .duplicateMessage = "收入类别添加重复！",
         .writesZeroCount = false,
         .refreshAfterModify = false,
         .sortsByTitle = false,
         .renameTargets = {{.table = "InTable", .column = "IName"}, {.table = "UPlan", .column = "PName", .kind = "收入"}, {.table = "SMRX", .column = "IName"}, {.table = "SBillRule", .column = "theName", .kind = "收入", .kindColumn = "theType"}}},
        {.id = Expense,
         .windowClass = "TfrmOut_Manage",
         .caption = "支出类别",
         .table = "OutD",
         .nameColumn = "OName",
         .groupCaption = "支出类别信息",
         .emptyMessage = "支出类别不能为空！请重新录入！",
         .duplicateMessage = "支出类别添加重复！",
         .writesZeroCount = false,
         .refreshAfterModify = false,
         .sortsByTitle = false,
         .renameTargets = {{.table = "OutTable", .column = "OName"}, {.table = "UPlan", .column = "PName", .kind = "支出"}, {.table = "SMRX", .column = "OName"}, {.table = "SBillRule", .column = "theName", .kind = "支出", .kindColumn = "theType"}}},
        {.id = Investment,
         .windowClass = "TfrmT_Manage",
         .caption = "投资类别",
         .table = "TD",
         .nameColumn = "TName",
         .groupCaption = "投资类别信息",
         .emptyMessage = "投资类别不能为空！请重新录入！",
         .duplicateMessage = "投资类别添加重复！",
         .writesZeroCount = false,
         .refreshAfterModify = true,
         .sortsByTitle = false,
         .renameTargets = {{.table = "TTable", .column = "TName"}, {.table = "UPlan", .column = "PName", .kind = "投资"}, {.table = "SMRX", .column = "TName"}}},
        {.id = Contacts,
         .windowClass = "TfrmP_Manage",
         .caption = "往来人员",
         .table = "PD",
         .nameColumn = "PName",
         .groupCaption = "往来人员信息",
         .emptyMessage = "往来人员不能为空！请重新录入！",
         .duplicateMessage = "往来人员添加重复！",
         .writesZeroCount = true,
         .refreshAfterModify = false,
         .sortsByTitle = true,
         .renameTargets = {{.table = "Debt", .column = "DPro"}, {.table = "Borrow", .column = "BPro"}, {.table = "UPlan", .column = "PName", .kind = "债务"}, {.table = "UPlan", .column = "PName", .kind = "债权"}, {.table = "SMRX", .column = "PName"}}},
    };
    // The reference stays valid until the program ends, which lets NameListEditor keep a reference
    // to one entry instead of a copy.
    return lists;
}

// Every Id needs an entry in all(). A new Id without one would run into Q_UNREACHABLE, which is
// undefined behaviour and not an error a caller could catch.
const NameList &NameList::get(Id id)
{
    for (const NameList &list : all())
        if (list.id == id)
            return list;
    Q_UNREACHABLE();
}

const QList<RenameTarget> &accountRenameTargets()
{
    // The lambda fills the list once, on the first call; later calls return the same list of 18
    // targets, 14 from the posting tables and 4 added here.
    static const QList<RenameTarget> targets = [] {
        QList<RenameTarget> t = postingTargets("AName");
        // A ChangeT row names two accounts, and the renamed one may stand in either column, so
        // each column is a target of its own.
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
        // ChangeT has a single member column, unlike its two account columns, so one target is
        // enough here.
        t.append(RenameTarget{"ChangeT", "FName"});
        t.append(RenameTarget{"SAccount", "FName"});
        t.append(RenameTarget{"UWarn", "FName"});
        t.append(RenameTarget{"SBillAccount", "FName"});
        return t;
    }();
    return targets;
}

} // namespace orvalo
