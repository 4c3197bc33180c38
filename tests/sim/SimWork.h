#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvalo {
class Database;
class TfrmDM;
}

namespace orvalo::sim {

// One random operation of the household on a device, through the program's use cases; false when
// the use case refused it (nothing recorded then). Three in ten edits and deletes aim at rows another
// device changed last.
bool work(TfrmDM &dm, quint64 choice, qint64 now);

// The balances a small model of the money moves gives, folding every op as replay took it, against
// the book's: the first account that differs.
std::optional<QString> modelDifference(Database &db);

} // namespace orvalo::sim
