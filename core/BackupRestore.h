#pragma once

#include <QDate>
#include <QString>

namespace orvalo {

class Database;
class ProgramFolder;

namespace BackupRestore {

// "<folder>/yyyy-mm-dd.hbq"
QString backupFileName(const QString &folder, const QString &todayText);

// Writes a consistent, still-encrypted copy of the open database (mode 0600) to the target, checked
// before it replaces anything there; staging files of killed backups in the folder are removed first
// (not those still being written). Throws DbError when the folder does not exist or the copy cannot
// be made or does not check out.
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

// Replaces the database with the backup file. The backup is checked on a private copy (never
// changed itself); the current database is kept in Backup/ (returned path); an older version is
// upgraded; then the copy replaces the database and the connection is reopened. Throws DbError,
// leaving the current database byte for byte as it was, when anything before the replacement fails.
QString restore(Database &db, const ProgramFolder &folder, const QString &backupFile);

} // namespace BackupRestore
} // namespace orvalo
