#include "plans/logic/ReminderSound.h"

#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/ValidationError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace orvalo::ReminderSound {

void replace(const ProgramFolder &folder, const QString &newPath)
{
    const QString field = QStringLiteral("newSound");
    if (newPath.isEmpty())
        throw ValidationError(field, QStringLiteral("请打开声音文件！"));
    const QFileInfo source(newPath);
    if (!source.isFile())
        throw ValidationError(field, QStringLiteral("声音文件不存在！请重新打开！"));
    const QString target = folder.soundPath();
    // Choosing the current sound itself: nothing to copy (copying would truncate it first).
    if (QFileInfo(target).exists() && source.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile in(source.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        throw DbError("cannot read " + newPath.toStdString() + ": " + in.errorString().toStdString());
    // Written beside the target and renamed into place, so a failed copy keeps the old sound.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw DbError("cannot write " + target.toStdString() + ": " + out.errorString().toStdString());
}

} // namespace orvalo::ReminderSound
