#include "core/BackupRestore.h"

#include "BuildSettings.h"
#include "core/Database.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orvalo::BackupRestore {

namespace {

QString key()
{
    return QString::fromUtf8(build::DatabasePassword);
}

QMap<QString, qint64> rowCounts(Database &db, const QString &schema = QStringLiteral("main"))
{
    QMap<QString, qint64> counts;
    for (const Schema::Table &table : Schema::tables())
        counts.insert(QLatin1String(table.name),
                      db.scalarInt(QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, QLatin1String(table.name)))
                          .value_or(-1));
    return counts;
}

bool quickCheckOk(Database &db)
{
    return db.scalarText(QStringLiteral("PRAGMA quick_check")) == QLatin1String("ok");
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// rename(2) replaces the target in one step; QFile::rename refuses an existing target.
void replaceFile(const QString &from, const QString &to)
{
    syncFile(from);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError("cannot move " + from.toStdString() + " to " + to.toStdString());
    syncFile(QFileInfo(to).absolutePath());
}

// An encrypted copy of the open database at a new path (which must not exist), checked row by row.
void exportCopy(Database &db, const QString &path)
{
    QFile::remove(path);
    db.run(QStringLiteral("ATTACH DATABASE ? AS backup KEY ?"), path, key());
    try {
        db.exec(QStringLiteral("SELECT sqlcipher_export('backup')"));
        db.exec(QStringLiteral("PRAGMA backup.user_version = %1").arg(db.userVersion()));
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE backup"));
        QFile::remove(path);
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE backup"));

    const QMap<QString, qint64> expected = rowCounts(db);
    Database copy;
    copy.open(path, key());
    const bool good = quickCheckOk(copy) && rowCounts(copy) == expected && copy.userVersion() == db.userVersion();
    copy.close();
    if (!good) {
        QFile::remove(path);
        throw DbError("the copy of the database did not check out");
    }
}

} // namespace

QString backupFileName(const QString &folder, const QString &todayText)
{
    return QDir(folder).filePath(todayText + QStringLiteral(".hbq"));
}

void backup(Database &db, const QString &target)
{
    const QString staging = target + QStringLiteral(".part");
    exportCopy(db, staging);
    replaceFile(staging, target);
}

bool isUsableBackup(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    try {
        Database candidate;
        candidate.open(path, key());
        if (!quickCheckOk(candidate))
            return false;
        for (const Schema::Table &table : Schema::tables())
            if (!candidate.scalarInt(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                     QLatin1String(table.name)))
                return false;
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QString restore(Database &db, const ProgramFolder &folder, const QString &backupFile)
{
    if (!isUsableBackup(backupFile))
        throw DbError("not a usable backup: " + backupFile.toStdString());
    const QString current = db.path();

    // Keep what is replaced, so a mistaken restore can be undone.
    QDir().mkpath(folder.backupFolder());
    const QString kept = QDir(folder.backupFolder())
                             .filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                       + QStringLiteral("-db.hbq"));
    exportCopy(db, kept);

    const QString staging = current + QStringLiteral(".restore");
    QFile::remove(staging);
    if (!QFile::copy(backupFile, staging)) {
        QFile::remove(staging);
        throw DbError("cannot copy " + backupFile.toStdString());
    }
    db.close();
    try {
        replaceFile(staging, current);
        db.open(current, key());
    } catch (const DbError &) {
        QFile::remove(staging);
        if (!db.isOpen())
            db.open(current, key());
        throw;
    }
    for (const Schema::Table &table : Schema::tables())
        db.touch(QLatin1String(table.name));
    return kept;
}

} // namespace orvalo::BackupRestore
