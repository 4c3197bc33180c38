/*
 * Holds the two fixed descriptions, income and expense, that let the posting code work without a
 * branch per kind. Each is a function-local static, built at the first call and shared afterwards,
 * so the references handed out stay good for as long as the program runs.
 */
#include "entries/logic/PostingKind.h"

namespace orvalo {

const PostingKind &PostingKind::income()
{
    // Designated initializers must follow the order in which PostingKind declares its members.
    static const PostingKind kind{.word = QStringLiteral("收入"),
                                  .table = QStringLiteral("InTable"),
                                  .dateColumn = QStringLiteral("IDate"),
                                  .nameColumn = QStringLiteral("IName"),
                                  .moneyColumn = QStringLiteral("IMoney"),
                                  .categoryTable = QStringLiteral("InD"),
                                  .categoryTitle = QStringLiteral("收入类别"),
                                  .sign = +1,
                                  .missingCategory = QStringLiteral("请选择 收入类别！"),
                                  .emptyAmountNew = QStringLiteral("金额不能为空！请重新录入！"),
                                  .emptyAmountModify = QStringLiteral("金额不能为空！请重新录入！")};
    return kind;
}

const PostingKind &PostingKind::expense()
{
    // Table and column names are formatted into the SQL text, because identifiers cannot be bound
    // as parameters. They must stay fixed texts like these and never come from input.
    static const PostingKind kind{.word = QStringLiteral("支出"),
                                  .table = QStringLiteral("OutTable"),
                                  .dateColumn = QStringLiteral("ODate"),
                                  .nameColumn = QStringLiteral("OName"),
                                  .moneyColumn = QStringLiteral("OMoney"),
                                  .categoryTable = QStringLiteral("OutD"),
                                  .categoryTitle = QStringLiteral("支出类别"),
                                  .sign = -1,
                                  .missingCategory = QStringLiteral("请选择 支出类别！"),
                                  .emptyAmountNew = QStringLiteral("金额不能为空！请重新录入！"),
                                  .emptyAmountModify = QStringLiteral("金额 不能为空！请重新录入！")};
    return kind;
}

} // namespace orvalo
