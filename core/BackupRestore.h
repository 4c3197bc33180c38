#pragma once

#include "core/Progress.h"

#include "core/DbError.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace orvalo {

class Database;
class ProgramFolder;

namespace BackupRestore {

// "<folder>/yyyy-mm-dd.hbq"
QString backupFileName(const QString &folder, const QString &todayText);

// Writes a consistent, still-encrypted copy of the open database (mode 0600) to the target, checked
// before it replaces anything there; staging files of killed backups in the folder are removed first
// (not those still being written), and a failed backup leaves none. Throws DbError when the folder does
// not exist, a folder stands at the target, or the copy cannot be made or does not check out.
void backup(Database &db, const QString &target);

// Keeps a checked copy of the open database in the folder under a name no other file has
// ("yyyyMMdd-HHmmss-zzz-db.hbq", with "-2", "-3"... when taken), mode 0600; it is written under a
// staging name and then linked, so it never overwrites a file and is never seen half made.
// Returns its path; throws DbError when it cannot be made.
QString keepCopy(Database &db, const QString &folder);

// Empty when the file opens with the database password, passes quick_check, has every table with
// exactly its columns and a version no newer than ours; otherwise why not. The file is not changed.
QString backupProblem(const QString &path);
inline bool isUsableBackup(const QString &path) { return backupProblem(path).isEmpty(); }

// A backup whose rows disagree with each other (a balance with its log, a kept total with its records,
// a posting without its log row): restoring it as it is would leave a book that fails the check for ever.
class ContradictoryBackup : public DbError
{
public:
    using DbError::DbError;
};

enum class RestoreMode {
    AsIs,   // a backup that contradicts itself is refused (ContradictoryBackup)
    Repair, // what follows from the rows is rebuilt from them first (balances from the log, kept totals
            // from their records, log rows of postings that lost theirs), and said
};

struct Restored
{
    QString kept;        // the copy of the book as it was, in Backup/
    QStringList repairs; // what the repair changed, one line each, in the household's words
};

// Replaces the book database's rows with those of the backup file. The backup is data: its checked
// rows are copied into a new database made with our schema (tables a later version brought start
// empty, derived tables are rebuilt by our triggers), never its triggers, constraints or types; every
// value is held to the rules of this program's writers and the book to the ledger check. Then a copy
// of the current database is made durable under its own name in Backup/ (returned) while no other
// program can write the book, and only then, the book held exclusively (after the busy wait: DbError
// with BusyMessage) and unchanged since the copy, are the rows replaced in one transaction, so the
// connection, and any other program's, stays on the one file, and at every moment either the old book
// is the book or its whole copy is in Backup/. AUTOINCREMENT counters only rise. Throws DbError (the
// reason), leaving the database as it was, when anything fails. The progress is told of every table
// copied and replaced (its answer is not asked: a restore runs to its end).
Restored restore(Database &db, const ProgramFolder &folder, const QString &backupFile, RestoreMode mode,
                 const Progress &progress = {});
inline QString restore(Database &db, const ProgramFolder &folder, const QString &backupFile, const Progress &progress = {})
{
    return restore(db, folder, backupFile, RestoreMode::AsIs, progress).kept;
}

} // namespace BackupRestore
} // namespace orvalo
