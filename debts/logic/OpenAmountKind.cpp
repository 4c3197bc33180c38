/*
 * Describes debts, credits and investments as three constant records of table names, columns,
 * money direction and messages, so that shared code can serve them all. Each record is a local
 * static, built on first use and returned by reference to the same object afterwards, which is why
 * windows and dialogs can hold plain references to it. The designated initialisers must keep the
 * order in which the struct declares its members.
 */
#include "debts/logic/OpenAmountKind.h"

namespace orvalo {

// Borrowing 1000 brings 1000 into the account, hence sign +1. The messages are spelled out in full
// because they do not follow one pattern: here the empty-amount text for a new row differs from
// the one for a modified row, while the other two kinds repeat the same text.
const OpenAmountKind &OpenAmountKind::debt()
{
    static const OpenAmountKind kind{
        .id = Debt,
        .word = QStringLiteral("债务"),
        .table = QStringLiteral("Borrow"),
        .dateColumn = QStringLiteral("BDate"),
        .nameColumn = QStringLiteral("BPro"),
        .nameTable = QStringLiteral("PD"),
        .nameTableColumn = QStringLiteral("PName"),
        .moneyColumn = QStringLiteral("BMoney"),
        .recordTable = QStringLiteral("BorrowR"),
        .changeTable = QStringLiteral("BList"),
        .keyColumn = QStringLiteral("BID"),
        .sign = +1,
        .nameTitle = QStringLiteral("债权人"),
        .amountTitle = QStringLiteral("债务金额"),
        .recordTotalTitle = QStringLiteral("已还金额"),
        .emptyName = QStringLiteral("债权人 不能为空！请重新录入！"),
        .emptyAmountNew = QStringLiteral("金额 不能为空！请重新录入！"),
        .emptyAmountModify = QStringLiteral("债务金额 不能为空！请重新录入！"),
        .deleteBlocked = QStringLiteral("该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。"),
        .recordWord = QStringLiteral("还债"),
        .recordNoAccount = QStringLiteral("请选择 帐户名称！"),
        .settled = QStringLiteral("该债务已还清，不能再还债！"),
        .increaseType = QStringLiteral("增加债务"),
        .decreaseType = QStringLiteral("减少债务"),
    };
    return kind;
}

// Lending 1000 takes 1000 out of the account, hence sign -1. Counterparty names come from the same
// PD table and column as for debts, so both kinds draw on one list of names.
const OpenAmountKind &OpenAmountKind::credit()
{
    static const OpenAmountKind kind{
        .id = Credit,
        .word = QStringLiteral("债权"),
        .table = QStringLiteral("Debt"),
        .dateColumn = QStringLiteral("DDate"),
        .nameColumn = QStringLiteral("DPro"),
        .nameTable = QStringLiteral("PD"),
        .nameTableColumn = QStringLiteral("PName"),
        .moneyColumn = QStringLiteral("DMoney"),
        .recordTable = QStringLiteral("DebtR"),
        .changeTable = QStringLiteral("DList"),
        .keyColumn = QStringLiteral("DID"),
        .sign = -1,
        .nameTitle = QStringLiteral("债务人"),
        .amountTitle = QStringLiteral("债权金额"),
        .recordTotalTitle = QStringLiteral("已收金额"),
        .emptyName = QStringLiteral("债务人 不能为空！请重新录入！"),
        .emptyAmountNew = QStringLiteral("债权金额 不能为空！请重新录入！"),
        .emptyAmountModify = QStringLiteral("债权金额 不能为空！请重新录入！"),
        .deleteBlocked = QStringLiteral("该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。"),
        .recordWord = QStringLiteral("收债"),
        .recordNoAccount = QStringLiteral("请选择 账户名称！"),
        .settled = QStringLiteral("该债权已收清，不能再收债！"),
        .increaseType = QStringLiteral("增加债权"),
        .decreaseType = QStringLiteral("减少债权"),
    };
    return kind;
}

// The name is a category kept in TD, not a counterparty. TName is a column of both TTable and TD,
// so a query joining the two has to qualify it. rowLogType returns this category for investments
// instead of the word.
const OpenAmountKind &OpenAmountKind::investment()
{
    static const OpenAmountKind kind{
        .id = Investment,
        .word = QStringLiteral("投资"),
        .table = QStringLiteral("TTable"),
        .dateColumn = QStringLiteral("TDate"),
        .nameColumn = QStringLiteral("TName"),
        .nameTable = QStringLiteral("TD"),
        .nameTableColumn = QStringLiteral("TName"),
        .moneyColumn = QStringLiteral("TMoney"),
        .recordTable = QStringLiteral("TTableR"),
        .changeTable = QStringLiteral("TList"),
        .keyColumn = QStringLiteral("TID"),
        .sign = -1,
        .nameTitle = QStringLiteral("投资类别"),
        .amountTitle = QStringLiteral("投资金额"),
        .recordTotalTitle = QStringLiteral("收益金额"),
        .emptyName = QStringLiteral("请选择 投资类别！"),
        .emptyAmountNew = QStringLiteral("投资金额 不能为空！请重新录入！"),
        .emptyAmountModify = QStringLiteral("投资金额 不能为空！请重新录入！"),
        .deleteBlocked = QStringLiteral("该 投资 已有收益记录，不能删除！"),
        .recordWord = QStringLiteral("收益"),
        .recordNoAccount = QStringLiteral("请选择 账户名称！"),
        .settled = QStringLiteral("该投资已全部收回，不能再收益！"),
        .increaseType = QStringLiteral("增加投资"),
        .decreaseType = QStringLiteral("减少投资"),
    };
    return kind;
}

const OpenAmountKind &OpenAmountKind::get(Id id)
{
    switch (id) {
    case Debt:
        return debt();
    case Credit:
        return credit();
    case Investment:
        // Leaves the switch for the final return, which also catches values outside the enum. An
        // Id added without its own case would come back as investment.
        break;
    }
    return investment();
}

} // namespace orvalo
