#pragma once

#include "core/BulkLedger.h"
#include "core/Database.h"
#include "entries/logic/PostingInput.h"
#include "entries/logic/PostingKind.h"

#include <functional>

namespace orvalo {

class TfrmDM;

// One use case that books many rows: sheet imports, bills, statements, plan runs. It is the use
// case's transaction; while it is open every engine (Postings, Transfers, OpenAmounts) books through
// a BulkLedger, under its own rules, with the same refusals and in the same order as one row at a
// time, and the running totals and aggregates are written once per key when it commits. Left without
// commit() (refused, cancelled, failed), nothing of it stays.
class BulkBooking
{
public:
    explicit BulkBooking(TfrmDM &dm);
    BulkBooking(const BulkBooking &) = delete;
    BulkBooking &operator=(const BulkBooking &) = delete;

    // An income or expense row as an import books it (Postings::importRow: names typed new are
    // created, use counts stay, the log's event is "导入"); its ID.
    qint64 importPosting(const PostingKind &kind, const PostingInput &input);
    // Writes what the run kept once per key, checks it, and commits. Last runs between (a use case's
    // op is recorded there: numbering a replayed row may give it back an older ID, which the check of
    // the rows the run wrote must not see).
    void commit(const std::function<void()> &last = {});

private:
    TfrmDM &m_dm;
    Transaction m_tx;
    BulkLedger m_ledger;
};

} // namespace orvalo
