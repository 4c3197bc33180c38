/*
 * Puts a previewed bill line into one short string that tests can compare; only lines to be booked
 * also show accounts and member.
 */
#include "tests/support/BillLines.h"

namespace orvalo::test {

QString describe(const BillLine &line)
{
    // Indexed by status, so the order must follow the enum's values.
    static const char *const words[] = {"booked", "skipped", "already", "linked", "ask"};
    QStringList parts{QLatin1String(words[line.status]), line.reason, line.amount.toPlain()};
    if (line.status == BillLine::Book && line.kind == BillMovement::Transfer)
        parts << line.account + QStringLiteral("->") + line.destination << line.member;
    else if (line.status == BillLine::Book)
        parts << line.category << line.account << line.member;
    return parts.join(QLatin1Char(' ')).simplified();
}

} // namespace orvalo::test
