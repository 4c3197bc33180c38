#include "masterdata/logic/BookSettings.h"

#include "core/TfrmDM.h"

namespace orvalo::BookSettings {

SortOrders sortOrders(TfrmDM &dm)
{
    Statement st = dm.db().prepare(QStringLiteral("SELECT thePX, theJZPX FROM SBook WHERE BName = ?"));
    st.bind(1, dm.book());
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
    dm.db().run(QStringLiteral("UPDATE SBook SET thePX = ?, theJZPX = ? WHERE BName = ?"), orders.listOrder,
                orders.entryOrder, dm.book());
    dm.db().touch(QStringLiteral("SBook"));
    tx.commit();
}

std::optional<DefaultItems> defaultItems(TfrmDM &dm)
{
    return dm.storedDefaultItems(dm.book());
}

void saveDefaultItems(TfrmDM &dm, const DefaultItems &d)
{
    Transaction tx(dm.db());
    if (!dm.db().scalarInt(QStringLiteral("SELECT 1 FROM SMRX WHERE BName = ? LIMIT 1"), dm.book()))
        dm.db().run(QStringLiteral("INSERT INTO SMRX (BName) VALUES (?)"), dm.book());
    Statement st = dm.db().prepare(
        QStringLiteral("UPDATE SMRX SET FName = ?, AName = ?, IName = ?, OName = ?, TName = ?, PName = ?, D_I = ?, "
                       "D_O = ?, D_C = ?, D_B = ?, D_D = ?, D_T = ?, TX_M = ?, TX_T = ? WHERE BName = ?"));
    st.bindAll(d.FName, d.AName, d.IName, d.OName, d.TName, d.PName, int(d.D_I), int(d.D_O), int(d.D_C), int(d.D_B),
               int(d.D_D), int(d.D_T), int(d.TX_M), int(d.TX_T), dm.book());
    st.run();
    dm.db().touch(QStringLiteral("SMRX"));
    tx.commit();
    dm.values().DefaultItems = d;
}

} // namespace orvalo::BookSettings
