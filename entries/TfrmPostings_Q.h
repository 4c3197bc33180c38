#pragma once

#include "entries/EntryQueryDialog.h"
#include "entries/PostingWindowKind.h"

namespace orvalo {

class EntryWindow;

// The income or expense query dialog: date, category, account, member and remark.
class TfrmPostings_Q : public EntryQueryDialog
{
    Q_OBJECT
public:
    TfrmPostings_Q(TfrmDM &dm, const PostingWindowKind &kind, EntryWindow &window);
};

} // namespace orvalo
