#pragma once

#include "debts/OpenAmountWindowKind.h"
#include "entries/EntryQueryDialog.h"

namespace orvalo {

class EntryWindow;

// "债务查询" (TfrmBorrow_Q), "债权查询" (TfrmDebt_Q), "投资查询" (TfrmTZ_Q): the query replaces the
// window's filter, an open-rows-only filter included.
class TfrmOpenAmounts_Q : public EntryQueryDialog
{
    Q_OBJECT
public:
    TfrmOpenAmounts_Q(TfrmDM &dm, const OpenAmountWindowKind &kind, EntryWindow &window);
};

} // namespace orvalo
