#pragma once

#include "entries/EntryQueryDialog.h"

namespace orvalo {

class EntryWindow;

// "帐户转账查询": transfer date, member and remark.
class TfrmChangeT_Q : public EntryQueryDialog
{
    Q_OBJECT
public:
    TfrmChangeT_Q(TfrmDM &dm, EntryWindow &window);
};

} // namespace orvalo
