#include "entries/logic/PostingKind.h"

namespace orvalo {

const PostingKind &PostingKind::income()
{
    static const PostingKind kind{QStringLiteral("收入"), QStringLiteral("InTable"), QStringLiteral("IDate"),
                                  QStringLiteral("IName"), QStringLiteral("IMoney"), QStringLiteral("InD"),
                                  QStringLiteral("收入类别"), +1, QStringLiteral("请选择 收入类别！"),
                                  QStringLiteral("金额不能为空！请重新录入！"), QStringLiteral("金额不能为空！请重新录入！")};
    return kind;
}

const PostingKind &PostingKind::expense()
{
    static const PostingKind kind{QStringLiteral("支出"), QStringLiteral("OutTable"), QStringLiteral("ODate"),
                                  QStringLiteral("OName"), QStringLiteral("OMoney"), QStringLiteral("OutD"),
                                  QStringLiteral("支出类别"), -1, QStringLiteral("请选择 支出类别！"),
                                  QStringLiteral("金额不能为空！请重新录入！"), QStringLiteral("金额 不能为空！请重新录入！")};
    return kind;
}

} // namespace orvalo
