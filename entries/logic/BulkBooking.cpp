/*
 * Keeps one transaction and one ledger open across many rows; commit() writes the ledger out
 * first, since nothing can join the transaction after it closes.
 */
#include "entries/logic/BulkBooking.h"

#include "core/TfrmDM.h"
#include "entries/logic/Postings.h"

namespace orvalo {

BulkBooking::BulkBooking(TfrmDM &dm) : m_dm(dm), m_tx(dm.db()), m_ledger(dm)
{
}

qint64 BulkBooking::importPosting(const PostingKind &kind, const PostingInput &input)
{
    return Postings(m_dm, kind).importRow(input);
}

void BulkBooking::commit(const std::function<void()> &last)
{
    m_ledger.finish();
    if (last)
        last();
    m_tx.commit();
}

} // namespace orvalo
