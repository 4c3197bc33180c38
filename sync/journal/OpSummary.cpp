/*
 * Turns an op into the two strings a person reads, without touching the database. The first splits
 * the op's kind at its first dot and looks up both halves in static tables, where the op's table
 * argument takes precedence over the family. The second walks a fixed list of argument keys and
 * renders each through text, or through Money for the amount. Words the tables do not hold are
 * shown as they are.
 */
#include "sync/journal/OpSummary.h"

#include "core/Money.h"

#include <QCborArray>
#include <QHash>

namespace orvalo::sync::OpSummary {

namespace {

// What the op's kind is about; a posting by its table.
QString subject(const OpRecord &op, const QString &family)
{
    static const QHash<QString, QString> tables = {
        {QStringLiteral("InTable"), QStringLiteral("收入")},  {QStringLiteral("OutTable"), QStringLiteral("支出")},
        {QStringLiteral("Borrow"), QStringLiteral("债务")},   {QStringLiteral("Debt"), QStringLiteral("债权")},
        {QStringLiteral("TTable"), QStringLiteral("投资")},
    };
    static const QHash<QString, QString> families = {
        {QStringLiteral("transfer"), QStringLiteral("账户转账")}, {QStringLiteral("account"), QStringLiteral("账户")},
        {QStringLiteral("member"), QStringLiteral("家庭成员")},   {QStringLiteral("namelist"), QStringLiteral("类别")},
        {QStringLiteral("plan"), QStringLiteral("计划")},         {QStringLiteral("reminder"), QStringLiteral("提醒")},
        {QStringLiteral("log"), QStringLiteral("资金流动日志")},  {QStringLiteral("book"), QStringLiteral("账簿")},
        {QStringLiteral("import"), QStringLiteral("导入")},       {QStringLiteral("conflict"), QStringLiteral("冲突")},
    };
    // Without a table argument toString gives an empty string, which tables does not hold, so the
    // family decides.
    const QString table = op.args.value(QStringLiteral("table")).toString();
    if (tables.contains(table))
        return tables.value(table);
    return families.value(family, family);
}

QString text(const QCborValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isArray()) // a name: its GID and the text typed
        return v.toArray().last().toString();
    if (v.isInteger())
        return QString::number(v.toInteger());
    // Booleans, maps and other types have no text here; values drops the empty result.
    return {};
}

} // namespace

QString what(const OpRecord &op)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("save"), QStringLiteral("新增")},         {QStringLiteral("create"), QStringLiteral("新增")},
        {QStringLiteral("modify"), QStringLiteral("修改")},       {QStringLiteral("delete"), QStringLiteral("删除")},
        {QStringLiteral("deleteListed"), QStringLiteral("删除所列")}, {QStringLiteral("rename"), QStringLiteral("改名")},
        {QStringLiteral("execute"), QStringLiteral("执行")},      {QStringLiteral("repay"), QStringLiteral("还款")},
        {QStringLiteral("resolve"), QStringLiteral("处理")},
    };
    const QString family = op.kind.section(QLatin1Char('.'), 0, 0);
    // Everything after the first dot: conflict.resolve gives family conflict and action resolve,
    // shown as "处理 冲突".
    const QString action = op.kind.section(QLatin1Char('.'), 1);
    return actions.value(action, action) + QLatin1Char(' ') + subject(op, family);
}

QString values(const OpRecord &op)
{
    // The fields people type, in the order the entry windows show them; amounts in yuan.
    static const char *const order[] = {"date",  "category", "amount",  "account", "from", "to",
                                        "member", "name",    "newName", "remark"};
    QStringList parts;
    for (const char *key : order) {
        const QCborValue v = op.args.value(QLatin1String(key));
        // A key the op does not have reads as undefined; that and an explicit null leave no gap in
        // the line.
        if (v.isUndefined() || v.isNull())
            continue;
        // Only an integer amount goes through Money; an amount of another type falls to text like
        // the other fields.
        const QString shown = QLatin1String(key) == QLatin1String("amount") && v.isInteger()
                                  ? Money::fromUnits(v.toInteger()).toDisplay()
                                  : text(v);
        if (!shown.isEmpty())
            parts << shown;
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace orvalo::sync::OpSummary
