#pragma once

#include "sync/logic/OpRecord.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

class ReplayContext;

// The household's conflicts: every op replay did not simply apply (a later version that won over a
// concurrent one, a stale edit skipped, an op the engine refused), derived by replay and so the same
// on every device, until a device resolves it by an op of its own.
class SyncConflicts
{
public:
    static constexpr const char *Resolve = "conflict.resolve";

    struct Conflict
    {
        OpRecord op;
        QString state;             // won, skipped or refused
        std::optional<OpId> lost;  // won: the version it replaced; skipped: the one that moved the row on
        QString note;              // refused: why
    };
    static QList<Conflict> list(TfrmDM &dm);
    // An op this book holds (the version a conflict's op replaced, say).
    static std::optional<OpRecord> recordOf(TfrmDM &dm, const OpId &id);

    enum class Choice { Keep, Other, Again };
    static std::optional<Choice> choiceNamed(const QString &word);
    // Keep: the book stays as it is. Other: the version that lost is applied again, as a new change.
    // Again: a skipped or refused op is applied again, as a new op. Either way the entry is cleared
    // on every device by the op this records. Throws std::invalid_argument for an op not listed, or a
    // choice that does not fit it.
    static void resolve(TfrmDM &dm, const OpId &op, Choice choice);

    static void applyResolve(ReplayContext &op);
};

} // namespace orvalo::sync
