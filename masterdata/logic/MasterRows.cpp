/*
 * Holds the row steps shared by the master-data lists, with table and column names passed in as
 * text. Names cannot be bound as SQL parameters, so most steps have Schema check them before they
 * are put into a statement; values are bound. nameTaken, rename and remove open no transaction and
 * record no op, leaving both to the calling editor. The three setters do both themselves and
 * commit last.
 */
#include "masterdata/logic/MasterRows.h"

#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "masterdata/logic/MasterRowOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo::MasterRows {

namespace {

// A correction's op: the row by table and GID, and the value set.
QCborMap rowArgs(sync::SyncOpScope &op, const QString &table, qint64 id, const std::pair<QString, QCborValue> &value)
{
    return {{QStringLiteral("table"), table}, {QStringLiteral("row"), op.rowRef(table, id)}, {value.first, value.second}};
}

} // namespace

// The default exceptId of 0 is for a new row, which has no ID to exclude yet; a modify passes its
// own row's ID.
bool nameTaken(TfrmDM &dm, const QString &table, const QString &nameColumn, const QString &name, qint64 exceptId)
{
    Schema::requireColumn(table, nameColumn);
    // SELECT 1 yields a value only when a row matches, so having a value is the answer itself.
    return dm.db()
        .scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? AND %2 = ? COLLATE NOCASE AND ID <> ? LIMIT 1")
                       .arg(table, nameColumn),
                   dm.book(), name, exceptId)
        .has_value();
}

// Runs one update per target, so a table listed twice, for two columns or two kinds, is updated
// twice. It must run in the caller's transaction, or a failure midway would leave the old name in
// some tables and the new one in others.
void rename(TfrmDM &dm, const QList<RenameTarget> &targets, const QString &oldName, const QString &newName)
{
    for (const RenameTarget &target : targets) {
        const QString table = QLatin1String(target.table);
        const QString column = QLatin1String(target.column);
        Schema::requireColumn(table, column);
        QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE BName = ? AND %2 = ?").arg(table, column);
        // A kind narrows the update to its own rows. For UPlan with kind "收入" the statement ends
        // in "AND PName = ? AND PType = ?", so an expense plan with the same name keeps it.
        if (target.kind) {
            const QString kindColumn = QLatin1String(target.kindColumn);
            Schema::requireColumn(table, kindColumn);
            dm.db().run(sql + QStringLiteral(" AND %1 = ?").arg(kindColumn), newName, dm.book(), oldName,
                        QString::fromUtf8(target.kind));
        } else {
            dm.db().run(sql, newName, dm.book(), oldName);
        }
        dm.db().touch(table);
    }
}

void remove(TfrmDM &dm, const QString &table, qint64 id)
{
    // The ID column is checked mainly for the table's sake: its name goes into the statement
    // below.
    Schema::requireColumn(table, QStringLiteral("ID"));
    dm.db().run(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND BName = ?").arg(table), id, dm.book());
    dm.db().touch(table);
}

void setQuickCode(TfrmDM &dm, const QString &table, qint64 id, const QString &code)
{
    // Only the test trims: a code of nothing but spaces is refused, but a code with outer spaces
    // is stored as given.
    if (code.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("thePY"), QStringLiteral("拼音码 不能为空！"));
    Schema::requireColumn(table, QStringLiteral("thePY"));
    Transaction tx(dm.db());
    sync::SyncOpScope op(dm, QLatin1String(MasterRowOps::QuickCode));
    op.edited(table, id);
    dm.db().run(QStringLiteral("UPDATE %1 SET thePY = ? WHERE ID = ? AND BName = ?").arg(table), code, id, dm.book());
    dm.db().touch(table);
    op.finish([&] { return rowArgs(op, table, id, {QStringLiteral("code"), code}); });
    tx.commit();
}

void setUseCount(TfrmDM &dm, const QString &table, qint64 id, const QString &countText)
{
    if (countText.isEmpty())
        throw ValidationError(QStringLiteral("theCount"), QStringLiteral("记账次数 不能为空！"));
    bool ok = false;
    const int count = countText.toInt(&ok);
    // The length limit applies to the text, not the value: "999999" passes, "1000000" is refused,
    // and so is "0000012" although it means 12.
    if (!ok || count < 0 || countText.size() > 6)
        throw ValidationError(QStringLiteral("theCount"), QStringLiteral("记账次数 只能是数字！"));
    Schema::requireColumn(table, QStringLiteral("theCount"));
    Transaction tx(dm.db());
    // A use count is no content the user typed: the op moves no version.
    sync::SyncOpScope op(dm, QLatin1String(MasterRowOps::UseCount));
    dm.db().run(QStringLiteral("UPDATE %1 SET theCount = ? WHERE ID = ? AND BName = ?").arg(table), count, id,
                dm.book());
    dm.db().touch(table);
    op.finish([&] { return rowArgs(op, table, id, {QStringLiteral("count"), count}); });
    tx.commit();
}

// The row gets the state's text, while the op carries the boolean; replay comes back through this
// function and so writes the same text.
void setState(TfrmDM &dm, const QString &table, qint64 id, bool enabled)
{
    Transaction tx(dm.db());
    sync::SyncOpScope op(dm, QLatin1String(MasterRowOps::State));
    op.edited(table, id);
    dm.myState(table, enabled ? QStringLiteral("启用") : QStringLiteral("停用"), id);
    op.finish([&] { return rowArgs(op, table, id, {QStringLiteral("enabled"), enabled}); });
    tx.commit();
}

} // namespace orvalo::MasterRows
