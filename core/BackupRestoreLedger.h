#pragma once

#include <QString>
#include <QStringList>

namespace orvalo {

class Database;

// The ledger of a book being restored, before it replaces anything: whether its rows agree with each
// other, and the rebuilding of what follows from them when the household asks for it.
namespace BackupRestoreLedger {

// Empty when every book of the database passes the ledger check; otherwise the first disagreement
// (and how many more there are).
QString problem(Database &db);

// In one transaction: log rows written again for postings that lost theirs (where the posting says
// what moved), kept totals of debts, credits and investments made the sums of their records, and
// account balances made the sums of their log rows. Returns one line per change, in the household's
// words.
QStringList repair(Database &db);

} // namespace BackupRestoreLedger
} // namespace orvalo
