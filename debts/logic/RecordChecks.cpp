/*
 * Turns the raw text of a record dialog into checked input, throwing ValidationError with the
 * field's key and message at the first rule broken. changeInput tests for blanks, then has
 * requireKnownNames respell and look up both names, then limits the remark. The amount stays text
 * there; changeAmount parses it separately.
 */
#include "debts/logic/RecordChecks.h"

#include "core/AmountInput.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"

namespace orvalo::RecordChecks {

namespace {

// A row found gives a value and no row gives none, so has_value answers the question. Table and
// column are spliced into the SQL because identifiers cannot be bound, so pass only fixed names
// here; the book and the name are bound.
bool known(TfrmDM &dm, const QString &table, const QString &column, const QString &name)
{
    return dm.db()
        .scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? AND %2 = ? LIMIT 1").arg(table, column), dm.book(),
                   name)
        .has_value();
}

} // namespace

void requireKnownNames(TfrmDM &dm, RecordInput &input, const QString &noAccount, const QString &noMember)
{
    // Respelling comes before the lookup, so the name that is tested is also the one left in the
    // caller's input.
    input.account = dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), input.account.trimmed());
    input.member = dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member.trimmed());
    if (input.account.isEmpty() || !known(dm, QStringLiteral("SAccount"), QStringLiteral("AName"), input.account))
        throw ValidationError(QStringLiteral("account"), noAccount);
    if (input.member.isEmpty() || !known(dm, QStringLiteral("SFamily"), QStringLiteral("FName"), input.member))
        throw ValidationError(QStringLiteral("member"), noMember);
}

RecordInput changeInput(TfrmDM &dm, RecordInput input)
{
    const QString noAccount = QStringLiteral("账户名称 不能为空！请选择 账户名称！");
    const QString noMember = QStringLiteral("家庭成员 不能为空！请选择 家庭成员！");
    // requireKnownNames tests the account again, but testing it here reports a blank account
    // before a blank amount.
    if (input.account.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("account"), noAccount);
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("amount"), QStringLiteral("金额 不能为空！请录入 金额！"));
    requireKnownNames(dm, input, noAccount, noMember);
    TextLimits::requireAtMost(input.remark, TextLimits::ShortRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    return input;
}

Money changeAmount(const QString &text)
{
    const QString notANumber = QStringLiteral("金额 必须是数字！请重新录入！");
    const Money amount = readAmount(text, QStringLiteral("amount"), notANumber);
    // The amount box takes digits and a point only; a sign belongs to the command, not the amount.
    if (amount < Money())
        throw ValidationError(QStringLiteral("amount"), notANumber);
    return amount;
}

qint64 recordCount(TfrmDM &dm, const OpenAmountKind &kind, qint64 id)
{
    return dm.db()
        .scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE BName = ? AND %2 = ?").arg(kind.recordTable, kind.keyColumn),
                   dm.book(), id)
        .value_or(0);
}

} // namespace orvalo::RecordChecks
