#include "entries/TfrmChangeT_Q.h"

#include "entries/EntryWindow.h"

namespace orvalo {

// The member is a plain choice list here: the transfer query offers no typing.
TfrmChangeT_Q::TfrmChangeT_Q(TfrmDM &dm, EntryWindow &window)
    : EntryQueryDialog(dm, QStringLiteral("帐户转账查询"), QStringLiteral("转账日期"),
                       {{QStringLiteral("member"), QStringLiteral("家庭成员"), LookupKind::FamilyMembers, {}, {}}},
                       [&window](const EntryFilter &filter) { window.setFilter(filter); }, &window)
{
}

} // namespace orvalo
