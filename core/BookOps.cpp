#include "core/BookOps.h"

#include "core/Books.h"
#include "core/TfrmDM.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

void BookOps::applyRename(sync::ReplayContext &op)
{
    // A copy: the open book's name changes under the rename.
    const QString book = op.dm().book();
    Books(op.dm()).rename(book, op.text("name"));
}

void BookOps::applyPassword(sync::ReplayContext &op)
{
    Books(op.dm()).storePasswordHash(op.text("hash"));
}

} // namespace orvalo
