#pragma once

#include <QString>
#include <optional>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// Rebuilds the synced book from its genesis snapshot and its ops in a database of its own in a
// temporary folder, and compares it with the book: the first difference, or nothing when the book is
// exactly what its ops make. A row changed behind the program's back, or written by a use case that
// records no op, shows here. Throws std::logic_error for a book that does not sync.
class ReplayCheck
{
public:
    static std::optional<QString> run(Database &db, const QString &book);
};

} // namespace orvalo::sync
