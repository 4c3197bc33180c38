#pragma once

#include <QDate>
#include <QString>

namespace orvalo {

class Database;
class ProgramFolder;

namespace BackupRestore {

// "<folder>/yyyy-mm-dd.hbq"
QString backupFileName(const QString &folder, const QString &todayText);

// Writes a consistent, still-encrypted copy of the open database to the target, checked before
// it replaces anything there. Throws DbError when the copy cannot be made or does not check out.
void backup(Database &db, const QString &target);

// True when the file opens with the database password, passes quick_check and holds the book tables.
bool isUsableBackup(const QString &path);

// Replaces the database with the backup file. The current database is first kept in Backup/
// (returned path); the connection is closed and reopened. Throws DbError, leaving the current
// database in place, when the backup is not usable or the replacement fails.
QString restore(Database &db, const ProgramFolder &folder, const QString &backupFile);

} // namespace BackupRestore
} // namespace orvalo
