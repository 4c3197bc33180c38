/*
 * Creates, changes, adjusts and deletes the SAccount rows of the open book. The writing methods
 * follow one pattern: check the input, open a Transaction and a SyncOpScope, make the change,
 * describe it in op.finish(), and commit last. adjust() only turns a typed balance into a
 * difference for adjustBy(), and both ways of deleting end in erase(). AccountOps enters through
 * the same public methods at replay, so a changed check or side effect here also changes how
 * recorded ops replay.
 */
#include "masterdata/logic/Accounts.h"

#include "core/AmountInput.h"
#include "core/QuickCode.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "masterdata/logic/AccountOps.h"
#include "masterdata/logic/MasterRows.h"
#include "sync/journal/SyncOpScope.h"
#include "sync/journal/Tombstones.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("SAccount");

struct AccountRow
{
    QString name, owner;
    Money balance;
};

// Matches the book as well as the id, so a row of another book counts as missing.
std::optional<AccountRow> readRow(TfrmDM &dm, qint64 id)
{
    Statement st = dm.db().prepare(QStringLiteral("SELECT AName, FName, AMoney FROM SAccount WHERE ID = ? AND BName = ?"));
    st.bindAll(id, dm.book());
    if (!st.next())
        return std::nullopt;
    return AccountRow{st.text(0), st.text(1), st.money(2)};
}

AccountRow requireRow(TfrmDM &dm, qint64 id)
{
    auto row = readRow(dm, id);
    if (!row)
        throw ValidationError(QStringLiteral("AName"), QStringLiteral("该账户已不存在！"));
    return *row;
}

Money parseAmount(const QString &text, const QString &field, const QString &label)
{
    return readAmount(text, field, label + QStringLiteral("必须是数字！请重新录入！"));
}

} // namespace

QString Accounts::nonZeroBalanceMessage()
{
    return QStringLiteral("账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！");
}

// What an account's op carries of the input; the owner by GID and text.
QCborMap Accounts::opArgs(sync::SyncOpScope &op, const AccountInput &input) const
{
    return {{QStringLiteral("type"), input.type},
            {QStringLiteral("owner"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), input.owner)},
            {QStringLiteral("name"), input.name},
            {QStringLiteral("remark"), input.remark}};
}

// Looks only at the input, never at the database, and stops at the first failure, so the order of
// the tests decides which message the user sees.
void Accounts::validate(const AccountInput &input) const
{
    if (input.type.isEmpty())
        throw ValidationError(QStringLiteral("theType"), QStringLiteral("请选择 账户分类！"));
    if (input.owner.isEmpty())
        throw ValidationError(QStringLiteral("FName"), QStringLiteral("请选择 家庭成员！"));
    TextLimits::requireName(input.name, QStringLiteral("AName"), QStringLiteral("账户名称不能为空！请重新录入！"),
                            QStringLiteral("账户名称"));
    TextLimits::requireAtMost(input.remark, TextLimits::ShortRemark, QStringLiteral("Remark"), QStringLiteral("备注"));
}

qint64 Accounts::create(const AccountInput &input, const QString &amountLabel)
{
    validate(input);
    // Tested apart from parsing so that a blank amount gets its own message instead of the "must
    // be a number" one.
    if (input.amountText.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("AMoney"), amountLabel + QStringLiteral("不能为空！请重新录入！"));
    const Money amount = parseAmount(input.amountText, QStringLiteral("AMoney"), amountLabel);
    if (MasterRows::nameTaken(m_dm, Table, QStringLiteral("AName"), input.name))
        throw ValidationError(QStringLiteral("AName"), QStringLiteral("账户名称添加重复！"));

    Transaction tx(m_dm.db());
    // Declared after the transaction and therefore destroyed before it. finish() likewise has to
    // come before commit().
    sync::SyncOpScope op(m_dm, QLatin1String(AccountOps::Create));
    m_dm.db().run(QStringLiteral("INSERT INTO SAccount (AName, BName, thePY, theState, Remark, AMoney, theType, FName) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  input.name, m_dm.book(), quickCode(input.name), QStringLiteral("启用"), input.remark, amount,
                  input.type, input.owner);
    // Read straight after the INSERT, before List_Add() or another insert could change the last
    // id. The log entry needs it to point at the new account.
    const qint64 id = m_dm.db().lastInsertId();
    m_dm.db().touch(Table);
    m_dm.List_Add({m_dm.values().TodayText, QStringLiteral("开户"), input.remark, amount, Money(), input.name,
                   input.owner, Table, id, QStringLiteral("新增")});
    op.finish([&] {
        QCborMap args = opArgs(op, input);
        // Travels as integer units, which applyCreate() reads back with Money::fromUnits().
        args.insert(QStringLiteral("amount"), amount.units());
        return args;
    });
    tx.commit();
    return id;
}

void Accounts::modify(qint64 id, const AccountInput &input)
{
    validate(input);
    const AccountRow old = requireRow(m_dm, id);
    // Saving under an unchanged name skips the duplicate test.
    if (input.name != old.name && MasterRows::nameTaken(m_dm, Table, QStringLiteral("AName"), input.name, id))
        throw ValidationError(QStringLiteral("AName"), QStringLiteral("账户名称已存在，不能重名！请重新录入！"));

    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(AccountOps::Modify));
    op.edited(Table, id);
    // The rename works from the old name to the new one, so it relies on old having been read
    // before the UPDATE below overwrites it.
    if (input.name != old.name)
        MasterRows::rename(m_dm, accountRenameTargets(), old.name, input.name);
    // The balance is left alone. The quick code is computed afresh from the name and replaces the
    // stored one, even when only the remark has changed.
    m_dm.db().run(QStringLiteral("UPDATE SAccount SET theType = ?, FName = ?, AName = ?, Remark = ?, thePY = ? "
                                 "WHERE ID = ? AND BName = ?"),
                  input.type, input.owner, input.name, input.remark, quickCode(input.name), id, m_dm.book());
    m_dm.db().touch(Table);
    op.finish([&] {
        QCborMap args = opArgs(op, input);
        args.insert(QStringLiteral("row"), op.rowRef(Table, id));
        args.insert(QStringLiteral("was"), old.name);
        return args;
    });
    tx.commit();
}

// Typing "120" against a balance of 100 gives a difference of 20, which adjustBy() adds and logs;
// typing "70" gives -30.
void Accounts::adjust(qint64 id, const QString &realText)
{
    if (realText.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("real"), QStringLiteral("实际余额 不能为空！请重新录入！"));
    const Money real = parseAmount(realText, QStringLiteral("real"), QStringLiteral("实际余额 "));
    const AccountRow row = requireRow(m_dm, id);
    // The subtraction yields no value when the result is out of range, which is reported as an
    // error on the same field.
    const auto moved = Money::checkedSubtract(real, row.balance);
    if (!moved)
        throw ValidationError(QStringLiteral("real"), Money::outOfRangeMessage());
    adjustBy(id, *moved);
}

void Accounts::adjustBy(qint64 id, Money difference)
{
    // Read again although adjust() has done so, because replay calls this method directly. The
    // name and owner are needed for the log.
    const AccountRow row = requireRow(m_dm, id);
    // Compared as amounts: "100.00" against a balance of 100 is no change either.
    if (difference.isZero())
        throw ValidationError(QStringLiteral("real"), QStringLiteral("实际余额 不能等于 账户余额！请重新录入！"));
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(AccountOps::Adjust));
    // Both amounts start at zero and exactly one is filled below. With a difference of -30,
    // AccountDown() gets 30 and entry.out becomes 30, so neither ever holds a negative amount.
    LogEntry entry{m_dm.values().TodayText, QStringLiteral("调账"), QStringLiteral("调整账户余额"), Money(), Money(),
                   row.name, row.owner, Table, id, QStringLiteral("新增")};
    if (difference > Money()) {
        m_dm.AccountUp(difference, row.name);
        entry.in = difference;
    } else {
        m_dm.AccountDown(-difference, row.name);
        entry.out = -difference;
    }
    m_dm.List_Add(entry);
    op.finish([&] {
        return QCborMap{{QStringLiteral("row"), op.rowRef(Table, id)}, {QStringLiteral("difference"), difference.units()}};
    });
    tx.commit();
}

void Accounts::remove(qint64 id)
{
    const AccountRow row = requireRow(m_dm, id);
    if (!row.balance.isZero())
        throw ValidationError(QStringLiteral("AMoney"), nonZeroBalanceMessage());
    erase(id, false);
}

void Accounts::removeAnyway(qint64 id)
{
    erase(id, true);
}

// Does not test the balance itself; remove() does that before calling, and removeAnyway() skips it
// on purpose.
void Accounts::erase(qint64 id, bool anyway)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(AccountOps::Delete));
    op.edited(Table, id);
    // The reference and the copy must be taken while the row still exists, since finish() runs
    // after the delete. Without an active op neither is needed, so both stay empty.
    const QCborValue row = op.active() ? op.rowRef(Table, id) : QCborValue();
    // As it was, so that a posting to it made meanwhile on another computer brings it back.
    const QCborMap tomb = op.active() ? sync::Tombstones::of(m_dm.db(), Table, id) : QCborMap();
    MasterRows::remove(m_dm, Table, id);
    op.finish([&] {
        // Recording the flag lets applyDelete() choose the same way of deleting.
        return QCborMap{{QStringLiteral("row"), row}, {QStringLiteral("anyway"), anyway},
                        {QLatin1String(sync::Tombstones::Key), tomb}};
    });
    tx.commit();
}

} // namespace orvalo
