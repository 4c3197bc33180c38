/*
 * Fixes the shared query dialog to the income kind; all behaviour is the base's.
 */
#pragma once

#include "entries/TfrmPostings_Q.h"

namespace orvalo {

// "收入查询".
class TfrmInTable_Q : public TfrmPostings_Q
{
    Q_OBJECT
public:
    TfrmInTable_Q(TfrmDM &dm, EntryWindow &window) : TfrmPostings_Q(dm, PostingWindowKind::income(), window) {}
};

} // namespace orvalo
