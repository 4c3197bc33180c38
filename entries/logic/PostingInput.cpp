#include "entries/logic/PostingInput.h"

#include "core/ValidationError.h"

namespace orvalo {

Money requireAmount(const QString &text)
{
    const auto amount = Money::parse(text);
    if (!amount)
        throw ValidationError(QStringLiteral("amount"), QStringLiteral("金额 必须是数字！请重新录入！"));
    return *amount;
}

} // namespace orvalo
