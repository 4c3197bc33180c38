#include "core/BackupRestore.h"

#include "BuildSettings.h"
#include "core/Database.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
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
    // An older book being copied before its upgrade lacks the tables later versions add.
    const int version = db.scalarInt(QStringLiteral("PRAGMA %1.user_version").arg(schema)).value_or(0);
    for (const Schema::Table &table : Schema::tables())
        if (table.since <= version)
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

// An encrypted copy of the open database into a file just made for it (empty, mode 0600), checked
// row by row. A copy that fails is removed: it is ours and half made.
void exportCopy(Database &db, const QString &path)
{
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

// Copies a file's bytes into a new private file (mode 0600), synced.
void copyPrivately(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw DbError("cannot read " + from.toStdString());
    createPrivateFile(to);
    QFile target(to);
    bool ok = target.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    ok = ok && target.flush();
    target.close();
    if (!ok) {
        QFile::remove(to);
        throw DbError("cannot copy " + from.toStdString());
    }
}

// A staging file being written: made exclusively with mode 0600 and locked (flock) while this object
// lives, so a later run can tell a file whose writer was killed from one still being written.
class Staging
{
public:
    explicit Staging(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(),
                                                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            throw DbError("cannot create " + path.toStdString() + ": " + std::strerror(errno));
        ::flock(m_fd, LOCK_EX);
    }
    ~Staging() { ::close(m_fd); }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

private:
    int m_fd;
};

bool isStale(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return stale;
}

// What a backup or kept copy killed half way leaves in its folder; files still being written stay.
void removeStaleStaging(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.hbq.part")}, QDir::Files | QDir::Hidden)) {
        if (isStale(dir.filePath(name))) {
            dir.remove(name);
            dir.remove(name + QStringLiteral("-journal"));
        }
    }
    for (const QString &name : dir.entryList({QStringLiteral("*.hbq.part-journal")}, QDir::Files | QDir::Hidden))
        if (!dir.exists(name.chopped(int(qstrlen("-journal")))))
            dir.remove(name);
}

} // namespace

QString backupFileName(const QString &folder, const QString &todayText)
{
    return QDir(folder).filePath(todayText + QStringLiteral(".hbq"));
}

void backup(Database &db, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw DbError("the folder does not exist: " + folder.toStdString());
    removeStaleStaging(folder);
    const QString staging = target + QStringLiteral(".part");
    const Staging claim(staging);
    exportCopy(db, staging);
    replaceFile(staging, target);
}

QString keepCopy(Database &db, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DbError("cannot make the folder " + folder.toStdString());
    removeStaleStaging(folder);
    static std::atomic<int> copies{0};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString staging = QDir(folder).filePath(
        QStringLiteral("%1-%2-%3.hbq.part").arg(stamp).arg(QCoreApplication::applicationPid()).arg(++copies));
    const Staging claim(staging);
    exportCopy(db, staging);
    // link(2) never replaces a file: a name another copy took is skipped, never overwritten.
    for (int n = 1; n < 1000; ++n) {
        const QString kept = QDir(folder).filePath(stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n))
                                                   + QStringLiteral("-db.hbq"));
        if (::link(QFile::encodeName(staging).constData(), QFile::encodeName(kept).constData()) == 0) {
            QFile::remove(staging);
            syncFile(folder);
            return kept;
        }
        if (errno != EEXIST)
            break;
    }
    QFile::remove(staging);
    throw DbError("cannot keep a copy in " + folder.toStdString());
}

QString backupProblem(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no such file");
    // Checked on a private copy: opening a file may write to it (a journal left behind is rolled back).
    const QString probe = QDir::temp().filePath(
        QStringLiteral("orvalo-probe-%1-%2.hbq").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch()));
    try {
        copyPrivately(path, probe);
        Database candidate;
        candidate.open(probe, key());
        QString problem = quickCheckOk(candidate) ? Schema::shapeProblem(candidate) : QStringLiteral("quick_check failed");
        candidate.close();
        QFile::remove(probe);
        return problem;
    } catch (const std::exception &e) {
        QFile::remove(probe);
        return QString::fromStdString(e.what());
    }
}

QString restore(Database &db, const ProgramFolder &folder, const QString &backupFile)
{
    const QString current = db.path();
    const QString staging = current + QStringLiteral(".restore");
    QFile::remove(staging); // ours, left by a restore that was killed
    try {
        copyPrivately(backupFile, staging);
        Database candidate;
        candidate.open(staging, key());
        const QString problem = quickCheckOk(candidate) ? Schema::shapeProblem(candidate) : QStringLiteral("quick_check failed");
        if (!problem.isEmpty())
            throw DbError("not a usable backup: " + backupFile.toStdString() + ": " + problem.toStdString());
        // Keep what is replaced, so a mistaken restore can be undone; then bring the copy up to date.
        const QString kept = keepCopy(db, folder.backupFolder());
        Schema::upgrade(candidate);
        if (!quickCheckOk(candidate))
            throw DbError("the restored database did not check out");
        candidate.close();

        db.close();
        try {
            replaceFile(staging, current);
        } catch (const DbError &) {
            db.open(current, key());
            throw;
        }
        db.open(current, key());
        for (const Schema::Table &table : Schema::tables())
            db.touch(QLatin1String(table.name));
        return kept;
    } catch (...) {
        QFile::remove(staging);
        QFile::remove(staging + QStringLiteral("-journal"));
        throw;
    }
}

} // namespace orvalo::BackupRestore
