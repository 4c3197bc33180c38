#include "entries/logic/PostingInput.h"

#include "core/AmountInput.h"

namespace orvalo {

Money requireAmount(const QString &text)
{
    return readAmount(text, QStringLiteral("amount"), QStringLiteral("金额 必须是数字！请重新录入！"));
}

} // namespace orvalo
