/*
 * Writes the family members of the open book and journals each write as an op. Every public call
 * follows one path: validate where there is input, open the transaction, open the op scope, write,
 * finish the op with its arguments, commit. The order matters, because an exception before the
 * commit leaves the call uncommitted. A changed name is also carried into the tables that store it
 * as text.
 */
#include "masterdata/logic/FamilyMembers.h"

#include "core/QuickCode.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "masterdata/logic/MasterRows.h"
#include "masterdata/logic/MemberOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("SFamily");
const QString NameColumn = QStringLiteral("FName");

void requireName(const MemberInput &input)
{
    TextLimits::requireName(input.name, NameColumn, QStringLiteral("姓名不能为空！请重新录入！"), QStringLiteral("姓名"));
}

// Create and modify share these arguments; modify adds "row" and "was". The keys must stay those
// that inputOf in MemberOps.cpp reads.
QCborMap opArgs(const MemberInput &input)
{
    return {{QStringLiteral("name"), input.name},
            {QStringLiteral("relation"), input.relation},
            {QStringLiteral("birthday"), input.birthday},
            {QStringLiteral("remark"), input.remark}};
}

} // namespace

qint64 FamilyMembers::create(const MemberInput &input)
{
    requireName(input);
    // Checked before the transaction opens, so a duplicate is refused without an op having been
    // started.
    if (MasterRows::nameTaken(m_dm, Table, NameColumn, input.name))
        throw ValidationError(NameColumn, QStringLiteral("姓名添加重复！"));
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(MemberOps::Create));
    m_dm.db().run(QStringLiteral("INSERT INTO SFamily (FName, BName, thePY, theGX, BirDate, Remark) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  input.name, m_dm.book(), quickCode(input.name), input.relation, input.birthday, input.remark);
    // Read straight after the insert: a later insert on the same connection would replace the
    // value.
    const qint64 id = m_dm.db().lastInsertId();
    m_dm.db().touch(Table);
    op.finish([&] { return opArgs(input); });
    tx.commit();
    return id;
}

void FamilyMembers::modify(qint64 id, const MemberInput &input)
{
    requireName(input);
    // The old name has to be read before the update below, since the cascade finds its rows by
    // that text and the op records it as "was".
    const QString oldName = m_dm.db().scalarText(QStringLiteral("SELECT FName FROM SFamily WHERE ID = ? AND BName = ?"),
                                                 id, m_dm.book());
    // An unchanged name skips the check. The row's own id is excluded, so changing only the case,
    // "anna" to "Anna", does not clash with itself.
    if (input.name != oldName && MasterRows::nameTaken(m_dm, Table, NameColumn, input.name, id))
        throw ValidationError(NameColumn, QStringLiteral("姓名已存在，不能重名！请重新录入！"));
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(MemberOps::Modify));
    op.edited(Table, id);
    // Rewrites the tables that refer to the member by name. SFamily is not among those targets;
    // the update below changes the member's own row.
    if (input.name != oldName)
        MasterRows::rename(m_dm, memberRenameTargets(), oldName, input.name);
    m_dm.db().run(QStringLiteral("UPDATE SFamily SET FName = ?, thePY = ?, theGX = ?, BirDate = ?, Remark = ? "
                                 "WHERE ID = ? AND BName = ?"),
                  input.name, quickCode(input.name), input.relation, input.birthday, input.remark, id, m_dm.book());
    m_dm.db().touch(Table);
    op.finish([&] {
        QCborMap args = opArgs(input);
        args.insert(QStringLiteral("row"), op.rowRef(Table, id));
        args.insert(QStringLiteral("was"), oldName);
        return args;
    });
    tx.commit();
}

// Deletes only the member's row; unlike modify, it runs no cascade over the tables that store the
// name.
void FamilyMembers::remove(qint64 id)
{
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(MemberOps::Delete));
    op.edited(Table, id);
    // The reference is taken while the row still exists, because finish runs after the delete. An
    // inactive op needs none, so the lookup is skipped.
    const QCborValue row = op.active() ? op.rowRef(Table, id) : QCborValue();
    MasterRows::remove(m_dm, Table, id);
    op.finish([&] { return QCborMap{{QStringLiteral("row"), row}}; });
    tx.commit();
}

} // namespace orvalo
