/*
 * Input checks shared by the booking code, each naming the field at fault. The account is checked
 * before the member, so when both are missing the account is reported.
 */
#include "entries/logic/PostingInput.h"

#include "core/AmountInput.h"
#include "core/TextLimits.h"

namespace orvalo {

Money requireAmount(const QString &text)
{
    return readAmount(text, QStringLiteral("amount"), QStringLiteral("金额 必须是数字！请重新录入！"));
}

void requireAccountAndMember(const QString &account, const QString &member)
{
    TextLimits::requireName(account, QStringLiteral("account"), QStringLiteral("请选择 账户名称！"), QStringLiteral("账户名称"));
    TextLimits::requireName(member, QStringLiteral("member"), QStringLiteral("请选择 家庭成员！"), QStringLiteral("家庭成员"));
}

} // namespace orvalo
