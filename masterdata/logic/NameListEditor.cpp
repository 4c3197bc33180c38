/*
 * Edits the rows of whichever category or contact list it was constructed with; the NameList entry
 * supplies the table, name column, messages and rename targets, so one set of statements serves
 * all four. Each public call checks the name where there is one, then opens the transaction and
 * the op scope, writes, finishes the op and commits. If something throws before the commit, the
 * call's changes are not committed.
 */
#include "masterdata/logic/NameListEditor.h"

#include "core/QuickCode.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "masterdata/logic/MasterRows.h"
#include "masterdata/logic/NameListOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

// The column name goes along so that the error can point at the field to correct.
void NameListEditor::requireName(const QString &name) const
{
    TextLimits::requireName(name, QLatin1String(m_list.nameColumn), QString::fromUtf8(m_list.emptyMessage),
                            QString::fromUtf8(m_list.caption));
}

qint64 NameListEditor::create(const QString &name, const QString &remark)
{
    requireName(name);
    const QString table = QLatin1String(m_list.table);
    const QString column = QLatin1String(m_list.nameColumn);
    // The comparison ignores ASCII case, so "Food" is refused when the list has "food".
    if (MasterRows::nameTaken(m_dm, table, column, name))
        throw ValidationError(column, QString::fromUtf8(m_list.duplicateMessage));
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(NameListOps::Create));
    // For contacts the statement becomes "INSERT INTO PD (PName, BName, thePY, Remark, theState,
    // theCount) VALUES (?, ?, ?, ?, ?, 0)". The other lists leave theCount out, so it takes the
    // column's default. Both fragments depend on the same flag, which keeps columns and values
    // equal in number.
    const QString countColumn = m_list.writesZeroCount ? QStringLiteral(", theCount") : QString();
    const QString countValue = m_list.writesZeroCount ? QStringLiteral(", 0") : QString();
    m_dm.db().run(QStringLiteral("INSERT INTO %1 (%2, BName, thePY, Remark, theState%3) VALUES (?, ?, ?, ?, ?%4)")
                      .arg(table, column, countColumn, countValue),
                  name, m_dm.book(), quickCode(name), remark, QStringLiteral("启用"));
    // Must be read before anything else inserts on this connection, or it would return another
    // row's ID.
    const qint64 id = m_dm.db().lastInsertId();
    m_dm.db().touch(table);
    op.finish([&] {
        return QCborMap{{QStringLiteral("table"), table}, {QStringLiteral("name"), name}, {QStringLiteral("remark"), remark}};
    });
    tx.commit();
    return id;
}

void NameListEditor::modify(qint64 id, const QString &name, const QString &remark)
{
    requireName(name);
    const QString table = QLatin1String(m_list.table);
    const QString column = QLatin1String(m_list.nameColumn);
    // Read before any write: the cascade searches for this text, and the comparison with the new
    // name decides whether there is a rename at all.
    const QString oldName = m_dm.db().scalarText(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ? AND BName = ?").arg(column, table), id, m_dm.book());
    if (name != oldName && MasterRows::nameTaken(m_dm, table, column, name, id))
        throw ValidationError(column, m_list.renameClashMessage());
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(NameListOps::Modify));
    // Reported before the row changes, as in remove. create makes no such call, since its row is
    // new.
    op.edited(table, id);
    // A change of the remark alone skips the cascade and leaves the name's other tables untouched.
    if (name != oldName)
        MasterRows::rename(m_dm, m_list.renameTargets, oldName, name);
    // The quick code is derived again from the name on every modify, even an unchanged one, so a
    // code set through setQuickCode is overwritten.
    m_dm.db().run(QStringLiteral("UPDATE %1 SET %2 = ?, thePY = ?, Remark = ? WHERE ID = ? AND BName = ?")
                      .arg(table, column),
                  name, quickCode(name), remark, id, m_dm.book());
    m_dm.db().touch(table);
    op.finish([&] {
        return QCborMap{{QStringLiteral("table"), table}, {QStringLiteral("row"), op.rowRef(table, id)},
                        {QStringLiteral("was"), oldName}, {QStringLiteral("name"), name},
                        {QStringLiteral("remark"), remark}};
    });
    tx.commit();
}

void NameListEditor::remove(qint64 id)
{
    const QString table = QLatin1String(m_list.table);
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(NameListOps::Delete));
    op.edited(table, id);
    // Once the row is deleted there is nothing left to look its reference up from, so it is taken
    // first and kept for finish.
    const QCborValue row = op.active() ? op.rowRef(table, id) : QCborValue();
    MasterRows::remove(m_dm, table, id);
    op.finish([&] { return QCborMap{{QStringLiteral("table"), table}, {QStringLiteral("row"), row}}; });
    tx.commit();
}

} // namespace orvalo
