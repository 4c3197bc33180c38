#include "plans/logic/ReminderKind.h"

namespace orvalo {

const QList<ReminderKind> &ReminderKind::all()
{
    // For debts, credits and investments the amount column is the amount still open.
    static const QList<ReminderKind> kinds = {
        {"收入", "InTable", "IMoney", "IDate"},
        {"支出", "OutTable", "OMoney", "ODate"},
        {"债务", "Borrow", "BMoney", "BDate"},
        {"债权", "Debt", "DMoney", "DDate"},
        {"投资", "TTable", "TMoney", "TDate"},
    };
    return kinds;
}

const ReminderKind *ReminderKind::find(const QString &kind)
{
    for (const ReminderKind &k : all())
        if (k.name() == kind)
            return &k;
    return nullptr;
}

} // namespace orvalo
