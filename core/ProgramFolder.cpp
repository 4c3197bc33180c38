/*
 * Resolves paths below the program's root folder and does the file work needed there: making
 * private folders, creating the first database and installing a downloaded updater. Databases and
 * updaters are both prepared under a ".new" name beside their target, so an interrupted write
 * leaves the incomplete file under that name. A leftover of this kind is removed before the next
 * attempt writes its own.
 */
#include "core/ProgramFolder.h"

#include "BuildSettings.h"
#include "core/Database.h"
#include "core/DbError.h"
#include "core/platform/Platform.h"

#include <QDir>
#include <QFile>

namespace orvalo {

ProgramFolder::ProgramFolder(QString root) : m_root(QDir(root).absolutePath())
{
}

ProgramFolder ProgramFolder::ofDatabase(const QString &databasePath)
{
    // Goes up two levels from the file: "/opt/app/Data/db.hbq" gives the folder "/opt/app/Data",
    // then the root "/opt/app".
    QDir dir = QFileInfo(databasePath).absoluteDir();
    dir.cdUp();
    return ProgramFolder(dir.path());
}

QString ProgramFolder::path(const QString &relative) const
{
    return QDir(m_root).filePath(relative);
}

QString ProgramFolder::updaterPath() const
{
    return path(platform::executableName(QStringLiteral("Update")));
}

bool ProgramFolder::isFresh() const
{
    return !platform::anythingAt(path(QStringLiteral("Data")));
}

bool ProgramFolder::createDatabase() const
{
    const QString target = databasePath();
    // An existing database gives false as well, so true means that this call made one.
    if (QFile::exists(target) || !makePrivateFolder(QFileInfo(target).absolutePath()))
        return false;
    // Written beside and moved, so a half-made file never stands in the database's place.
    const QString staging = target + QStringLiteral(".new");
    QFile::remove(staging);
    try {
        Database db;
        db.create(staging, QString::fromUtf8(build::DatabasePassword));
    } catch (const DbError &) {
        QFile::remove(staging);
        return false;
    }
    return platform::moveWithoutReplacing(staging, target);
}

bool ProgramFolder::makePrivateFolder(const QString &path)
{
    // Each missing folder on the way is made private, not left to QDir::mkpath's default rights.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs until a folder exists, putting each missing one in front so that parents are made
    // first: with only /a present, /a/b/c gives the list /a/b, /a/b/c. The top folder is its own
    // parent, which ends the climb if nothing exists.
    for (QString at = absolute; !QFileInfo(at).isDir();) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString &folder : std::as_const(missing))
        platform::makePrivateFolder(folder);
    // The results of the single steps are not used; what counts is whether the whole path is a
    // folder now.
    return QFileInfo(absolute).isDir();
}

void ProgramFolder::tidyUpdaterLeftovers() const
{
    // The updater is the file "Update"; a folder cannot share that name, so its downloads go to "Update.d/".
    const QString fresh = path(QStringLiteral("Update.d/") + platform::executableName(QStringLiteral("Update")));
    if (QFileInfo(fresh).isFile()) {
        const QString target = updaterPath();
        const QString staging = target + QStringLiteral(".new");
        // Neither QFile::copy nor QFile::rename overwrites an existing file, so the staging name
        // is cleared here and the old updater is removed before the rename. The old one goes only
        // after the copy has succeeded.
        QFile::remove(staging);
        if (QFile::copy(fresh, staging)) {
            QFile::setPermissions(staging, QFile(fresh).permissions());
            if (QFileInfo(target).isFile())
                QFile::remove(target);
            QFile::rename(staging, target);
        }
    }
    const QString updater = platform::executableName(QStringLiteral("Update"));
    const QString followUp = platform::executableName(QStringLiteral("AccountUp"));
    // The downloaded updater is itself on this list, so the clean-up must come after the copying
    // above.
    for (const QString &leftover : {QStringLiteral("Update.d/") + updater, QStringLiteral("Update.d/Update.zip"),
                                    QStringLiteral("Update.d/Account.zip"), QStringLiteral("Update.d/InDate.zip"),
                                    QStringLiteral("Update.d/AccountUp.zip"), followUp, QStringLiteral("AccountUp.zip")}) {
        const QString file = path(leftover);
        if (QFileInfo(file).isFile())
            QFile::remove(file);
    }
}

} // namespace orvalo
