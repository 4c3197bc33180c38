#pragma once

#include <QString>

namespace orvalo {

// What differs between debts, credits and investments: rows that keep an open amount, lowered by
// records of their own (repayments, collections, returns) and changed by signed amount changes.
struct OpenAmountKind
{
    enum Id { Debt, Credit, Investment };
    Id id;
    QString word;          // "债务" / "债权" / "投资": captions, the reminder kind, the log type of the row
    QString table;         // Borrow / Debt / TTable
    QString dateColumn;    // BDate / DDate / TDate
    QString nameColumn;    // BPro / DPro / TName: the counterparty or the investment category
    QString nameTable;     // PD / PD / TD: where that name is kept
    QString nameTableColumn;
    QString moneyColumn;   // BMoney / DMoney / TMoney: the open amount
    QString recordTable;   // BorrowR / DebtR / TTableR
    QString changeTable;   // BList / DList / TList
    QString keyColumn;     // BID / DID / TID: the parent's ID in records and changes
    // +1: the row's money arrives in its account (a debt); -1: it leaves it (credit, investment).
    int sign;

    QString nameTitle;         // "债权人" / "债务人" / "投资类别": list title
    QString amountTitle;       // "债务金额" / "债权金额" / "投资金额"
    QString recordTotalTitle;  // "已还金额" / "已收金额" / "收益金额"
    QString emptyName;         // save: counterparty or category empty
    QString emptyAmountNew, emptyAmountModify;
    QString deleteBlocked;     // delete refused while records exist

    QString recordWord;        // "还债" / "收债" / "收益": the record's log type and dialog caption
    QString recordNoAccount;   // "请选择 帐户名称！" / "请选择 账户名称！"
    QString settled;           // a record refused on a settled row (the windows offer none)
    QString increaseType, decreaseType; // "增加债务" / "减少债务" ...

    // The log type of the row itself: the kind's word, or for investments the category.
    QString rowLogType(const QString &name) const { return id == Investment ? name : word; }

    static const OpenAmountKind &debt();
    static const OpenAmountKind &credit();
    static const OpenAmountKind &investment();
    static const OpenAmountKind &get(Id id);
};

} // namespace orvalo
