/*
 * Sets up the query dialog for one kind, with a date and three name conditions, and passes the
 * resulting filter to the entry window.
 */
#include "debts/TfrmOpenAmounts_Q.h"

#include "entries/EntryWindow.h"

namespace orvalo {

// The callback holds the window by reference, so the window must outlive this dialog, which is
// also its child.
TfrmOpenAmounts_Q::TfrmOpenAmounts_Q(TfrmDM &dm, const OpenAmountWindowKind &kind, EntryWindow &window)
    : EntryQueryDialog(
          dm, kind.kind.word + QStringLiteral("查询"), kind.queryDateTick,
          {{QStringLiteral("category"), kind.queryNameTick, kind.names, kind.kind.nameTableColumn, kind.kind.nameTable},
           {QStringLiteral("account"), QStringLiteral("账户名称"), LookupKind::Accounts, QStringLiteral("AName"),
            QStringLiteral("SAccount")},
           {QStringLiteral("member"), QStringLiteral("家庭成员"), LookupKind::FamilyMembers, QStringLiteral("FName"),
            QStringLiteral("SFamily")}},
          [&window](const EntryFilter &filter) { window.setFilter(filter); }, &window)
{
}

} // namespace orvalo
