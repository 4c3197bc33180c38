/*
 * Reads and writes the open book's sort orders in SBook and its default items in SMRX. Both save
 * functions make the change and describe it as a sync op inside one transaction, with finish()
 * before commit(). Saved sort orders go to the database only, while saved default items also
 * replace the copy in the run-time values, unless an op is being replayed.
 */
#include "masterdata/logic/BookSettings.h"

#include "core/TfrmDM.h"
#include "masterdata/logic/BookSettingsOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo::BookSettings {

namespace {

// The default items as their op carries them, under their column names; names by GID and text.
QCborMap itemArgs(sync::SyncOpScope &op, const DefaultItems &d)
{
    struct Name
    {
        const char *table, *column;
        // Refers to the caller's DefaultItems, so a Name must not outlive the call.
        const QString &text;
    };
    const Name names[] = {{"SFamily", "FName", d.FName}, {"SAccount", "AName", d.AName}, {"InD", "IName", d.IName},
                          {"OutD", "OName", d.OName},    {"TD", "TName", d.TName},       {"PD", "PName", d.PName}};
    QCborMap args;
    // The column name serves twice, as the column to look the name up in and as the key in the op.
    for (const Name &n : names)
        args.insert(QLatin1String(n.column), op.nameRef(QLatin1String(n.table), QLatin1String(n.column), n.text));
    const std::pair<const char *, bool> flags[] = {{"D_I", d.D_I}, {"D_O", d.D_O}, {"D_C", d.D_C}, {"D_B", d.D_B},
                                                   {"D_D", d.D_D}, {"D_T", d.D_T}, {"TX_M", d.TX_M}, {"TX_T", d.TX_T}};
    for (const auto &[key, on] : flags)
        args.insert(QLatin1String(key), on);
    return args;
}

} // namespace

SortOrders sortOrders(TfrmDM &dm)
{
    Statement st = dm.db().prepare(QStringLiteral("SELECT thePX, theJZPX FROM SBook WHERE BName = ?"));
    st.bind(1, dm.book());
    // If the book has no row, the struct's own defaults of 5 and 3 are returned.
    SortOrders orders;
    if (st.next()) {
        orders.listOrder = int(st.integer(0));
        orders.entryOrder = int(st.integer(1));
    }
    return orders;
}

void saveSortOrders(TfrmDM &dm, SortOrders orders)
{
    Transaction tx(dm.db());
    sync::SyncOpScope op(dm, QLatin1String(BookSettingsOps::SortOrders));
    // The row id is needed only for the op, so the lookup is skipped when none is active; a book
    // without a row gives 0.
    if (op.active())
        op.edited(QStringLiteral("SBook"), dm.db().scalarInt(QStringLiteral("SELECT ID FROM SBook WHERE BName = ?"), dm.book()).value_or(0));
    dm.db().run(QStringLiteral("UPDATE SBook SET thePX = ?, theJZPX = ? WHERE BName = ?"), orders.listOrder,
                orders.entryOrder, dm.book());
    dm.db().touch(QStringLiteral("SBook"));
    op.finish([&] {
        return QCborMap{{QStringLiteral("list"), orders.listOrder}, {QStringLiteral("entry"), orders.entryOrder}};
    });
    tx.commit();
}

std::optional<DefaultItems> defaultItems(TfrmDM &dm)
{
    return dm.storedDefaultItems(dm.book());
}

void saveDefaultItems(TfrmDM &dm, const DefaultItems &d)
{
    Transaction tx(dm.db());
    // Only the items travel; the row's remembered password stays here.
    sync::SyncOpScope op(dm, QLatin1String(BookSettingsOps::DefaultItems));
    // Adds a bare row first when the book has none, so the single UPDATE below serves new and
    // existing rows alike.
    if (!dm.db().scalarInt(QStringLiteral("SELECT 1 FROM SMRX WHERE BName = ? LIMIT 1"), dm.book()))
        dm.db().run(QStringLiteral("INSERT INTO SMRX (BName) VALUES (?)"), dm.book());
    Statement st = dm.db().prepare(
        QStringLiteral("UPDATE SMRX SET FName = ?, AName = ?, IName = ?, OName = ?, TName = ?, PName = ?, D_I = ?, "
                       "D_O = ?, D_C = ?, D_B = ?, D_D = ?, D_T = ?, TX_M = ?, TX_T = ? WHERE BName = ?"));
    // The values must follow the order of the placeholders: six names, eight flags stored as 0 or
    // 1, and the book last for the WHERE clause.
    st.bindAll(d.FName, d.AName, d.IName, d.OName, d.TName, d.PName, int(d.D_I), int(d.D_O), int(d.D_C), int(d.D_B),
               int(d.D_D), int(d.D_T), int(d.TX_M), int(d.TX_T), dm.book());
    st.run();
    dm.db().touch(QStringLiteral("SMRX"));
    op.finish([&] { return itemArgs(op, d); });
    tx.commit();
    // A replayed op's book need not be the open one; the open book's copy follows the commit.
    if (!op.replaying())
        dm.values().DefaultItems = d;
}

} // namespace orvalo::BookSettings
