#pragma once

#include "import/logic/ImportOpArgs.h"
#include "import/logic/SheetImport.h"

#include <QCborArray>

namespace orvalo {

namespace sync {
class ReplayContext;
class SyncOpScope;
} // namespace sync

// The op of a sheet import: one per run, carrying the rows as checked and booked, never the file.
// Args: kind (the import's word), names ([GID or null, text], each once), rows ([sheet row number,
// date, name's place, amount in units, account's place, member's place, remark] each).
struct SheetImportOps
{
    static constexpr const char *Run = "import.sheet";

    // The rows of a run gathered as they are booked; nothing at all in a book that does not sync.
    class Rows
    {
    public:
        Rows(TfrmDM &dm, const ImportKind &kind, sync::SyncOpScope &op);
        // Refused (ValidationError) when an op of this many rows could not number them (a book that
        // syncs only).
        void requireFits(qsizetype rows) const;
        // The same for one row more.
        void add(const SheetImport::Row &row);
        // Stores the op; right before the run commits.
        void finish();

    private:
        TfrmDM &m_dm;
        const ImportKind &m_kind;
        sync::SyncOpScope &m_op;
        ImportOpArgs m_names;
        QCborArray m_rows;
    };

    static void applyRun(sync::ReplayContext &op);
};

} // namespace orvalo
