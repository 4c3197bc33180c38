/*
 * Fixes the shared query dialog to the expense kind and adds nothing else.
 */
#pragma once

#include "entries/TfrmPostings_Q.h"

namespace orvalo {

// "支出查询".
class TfrmOutTable_Q : public TfrmPostings_Q
{
    Q_OBJECT
public:
    TfrmOutTable_Q(TfrmDM &dm, EntryWindow &window) : TfrmPostings_Q(dm, PostingWindowKind::expense(), window) {}
};

} // namespace orvalo
