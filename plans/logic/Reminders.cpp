/*
 * Keeps the UWarn rows of the open book and records each change as an op for replay. The writing
 * methods share one course: check the input where there is any, open a transaction and an op
 * scope, change the row, finish the op with its arguments, commit. modify, remove and setEnabled
 * first call edited(), and finish the op only when a row was really changed.
 */
#include "plans/logic/Reminders.h"

#include "core/AmountInput.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "plans/logic/ReminderKind.h"
#include "plans/logic/ReminderOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UWarn");
const QString AmountField = QStringLiteral("WMoney");
const QString HintField = QStringLiteral("Remark");
const QString HintLabel = QStringLiteral("提醒提示");

} // namespace

ListQuery Reminders::list(TfrmDM &dm)
{
    using Kind = ListQuery::Kind;
    ListQuery q;
    q.table = Table;
    q.columns = {{"theType", "提醒类别"},
                 {"FName", "家庭成员", Kind::Name},
                 {"WMoney", "提醒金额", Kind::Money},
                 {"Remark", "提醒提示"},
                 {"BName", "账薄名称", Kind::Text, true},
                 {"theState", "状态"},
                 {"ID", "ID", Kind::Integer, true}};
    q.where = QStringLiteral("BName = ?");
    q.parameters = {dm.book()};
    // ID comes last so that rows with equal kind and member keep a fixed order.
    q.orderBy = QStringLiteral(" ORDER BY theType, FName COLLATE PINYIN, ID");
    return q;
}

// The amount is checked for emptiness by the caller (its message differs by place);
// what is left is to refuse text that is no amount at all.
Money Reminders::requireAmount(const QString &amount)
{
    const QString notAnAmount = QStringLiteral("提醒金额 只能是不小于0的数字！请重新录入！");
    const Money money = readAmount(amount.trimmed(), AmountField, notAnAmount);
    // Zero passes; a negative number is refused with the same message as unreadable text.
    if (money < Money())
        throw ValidationError(AmountField, notAnAmount);
    return money;
}

qint64 Reminders::create(const ReminderInput &input)
{
    // Member and hint are trimmed once here, so the checks, the duplicate search, the stored row
    // and the op all use the same text. The checks run in sequence and the first failure decides
    // the message.
    const QString member = input.member.trimmed();
    const QString hint = input.hint.trimmed();
    if (member.isEmpty())
        throw ValidationError(QStringLiteral("FName"), QStringLiteral("请选择 家庭成员！"));
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(AmountField, QStringLiteral("提醒金额 不能为空！请重新录入！"));
    const Money amount = requireAmount(input.amount);
    if (hint.isEmpty())
        throw ValidationError(HintField, QStringLiteral("提醒提示  不能为空！请重新录入！"));
    TextLimits::requireAtMost(hint, TextLimits::ShortRemark, HintField, HintLabel);
    // The kind is compared untrimmed and must be in the ReminderKind table, because
    // ReminderCheck::myTX throws for a word it cannot find there.
    if (!ReminderKind::find(input.kind))
        throw ValidationError(QStringLiteral("theType"), QStringLiteral("请选择 提醒类别！"));

    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(ReminderOps::Create));
    // The state is not part of the condition, so a disabled reminder for the same member and kind
    // also counts as a duplicate. The error names no field, since the combination is at fault.
    if (db.scalarInt(QStringLiteral("SELECT 1 FROM UWarn WHERE BName = ? AND FName = ? AND theType = ? LIMIT 1"),
                     m_dm.book(), member, input.kind))
        throw ValidationError(QString(), QStringLiteral("提醒 添加重复！"));
    db.run(QStringLiteral("INSERT INTO UWarn (BName, theType, FName, WMoney, Remark, theState) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           m_dm.book(), input.kind, member, amount, hint, QStringLiteral("启用"));
    // Read straight after the INSERT, before a later call can insert something else and change it.
    const qint64 id = db.lastInsertId();
    db.touch(Table);
    // These keys are what ReminderOps::applyCreate reads. The amount travels as integer units and
    // the member as a name reference instead of bare text.
    op.finish([&] {
        return QCborMap{{QStringLiteral("kind"), input.kind},
                        {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), member)},
                        {QStringLiteral("amount"), amount.units()},
                        {QStringLiteral("hint"), hint}};
    });
    tx.commit();
    return id;
}

void Reminders::modify(qint64 id, const QString &amount, const QString &hint)
{
    if (amount.trimmed().isEmpty())
        throw ValidationError(AmountField, QStringLiteral("提醒金额 不能为空！请重新录入！"));
    const Money money = requireAmount(amount);
    const QString trimmedHint = hint.trimmed();
    if (trimmedHint.isEmpty())
        throw ValidationError(HintField, QStringLiteral("提醒提示 不能为空！请重新录入！"));
    // The limit applies to the trimmed hint, which is what gets stored, so surrounding blanks do
    // not count.
    TextLimits::requireAtMost(trimmedHint, TextLimits::ShortRemark, HintField, HintLabel);
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(ReminderOps::Modify));
    const QCborValue row = edited(op, id);
    m_dm.db().run(QStringLiteral("UPDATE UWarn SET WMoney = ?, Remark = ? WHERE ID = ? AND BName = ?"), money,
                  trimmedHint, id, m_dm.book());
    // An ID that is not in the open book changes no row, and then no op is finished. The count has
    // to be read before another statement replaces it.
    if (m_dm.db().changes() > 0)
        op.finish([&] {
            return QCborMap{{QStringLiteral("row"), row},
                            {QStringLiteral("amount"), money.units()},
                            {QStringLiteral("hint"), trimmedHint}};
        });
    m_dm.db().touch(Table);
    tx.commit();
}

void Reminders::remove(qint64 id)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(ReminderOps::Delete));
    // The reference must be taken before the DELETE, while the row it points to still exists.
    const QCborValue row = edited(op, id);
    m_dm.db().run(QStringLiteral("DELETE FROM UWarn WHERE ID = ? AND BName = ?"), id, m_dm.book());
    if (m_dm.db().changes() > 0)
        op.finish([&] { return QCborMap{{QStringLiteral("row"), row}}; });
    m_dm.db().touch(Table);
    tx.commit();
}

void Reminders::setEnabled(qint64 id, bool enabled)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(ReminderOps::SetEnabled));
    const QCborValue row = edited(op, id);
    m_dm.myState(Table, enabled ? QStringLiteral("启用") : QStringLiteral("停用"), id);
    if (m_dm.db().changes() > 0)
        op.finish([&] { return QCborMap{{QStringLiteral("row"), row}, {QStringLiteral("enabled"), enabled}}; });
    tx.commit();
}

QCborValue Reminders::edited(sync::SyncOpScope &op, qint64 id)
{
    op.edited(Table, id);
    // Without an active op no reference is looked up, and the caller gets an undefined value.
    return op.active() ? op.rowRef(Table, id) : QCborValue();
}

} // namespace orvalo
