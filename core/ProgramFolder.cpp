#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace orvalo {

ProgramFolder::ProgramFolder(QString root) : m_root(QDir(root).absolutePath())
{
}

ProgramFolder ProgramFolder::ofDatabase(const QString &databasePath)
{
    QDir dir = QFileInfo(databasePath).absoluteDir();
    dir.cdUp();
    return ProgramFolder(dir.path());
}

QString ProgramFolder::path(const QString &relative) const
{
    return QDir(m_root).filePath(relative);
}

bool ProgramFolder::makePrivateFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // mkdir(2) with 0700 rather than QDir::mkpath, whose mode follows the umask (world-writable under 000).
    QString made;
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (!QFileInfo(made).isDir())
            ::mkdir(QFile::encodeName(made).constData(), 0700);
    }
    return QFileInfo(absolute).isDir();
}

void ProgramFolder::tidyUpdaterLeftovers() const
{
    // The updater is the file "Update"; a folder cannot share that name, so its downloads go to "Update.d/".
    const QString fresh = path(QStringLiteral("Update.d/Update"));
    if (QFileInfo(fresh).isFile()) {
        const QString target = updaterPath();
        const QString staging = target + QStringLiteral(".new");
        QFile::remove(staging);
        if (QFile::copy(fresh, staging)) {
            QFile::setPermissions(staging, QFile(fresh).permissions());
            if (QFileInfo(target).isFile())
                QFile::remove(target);
            QFile::rename(staging, target);
        }
    }
    for (const char *leftover : {"Update.d/Update", "Update.d/Update.zip", "Update.d/Account.zip",
                                 "Update.d/InDate.zip", "Update.d/AccountUp.zip", "AccountUp", "AccountUp.zip"}) {
        const QString file = path(QLatin1String(leftover));
        if (QFileInfo(file).isFile())
            QFile::remove(file);
    }
}

} // namespace orvalo
