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

void BulkBooking::commit()
{
    m_ledger.finish();
    m_tx.commit();
}

} // namespace orvalo
