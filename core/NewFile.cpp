/*
 * Gets a new file onto disk under a hidden temporary name first and gives it its final name last.
 * A caller can ask refusal() early for a message, writes to the name stagingBeside() returns, and
 * ends with place(). That last move tests the path again, because something may have appeared
 * there since the first check.
 */
#include "core/NewFile.h"

#include "core/platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace orvalo::NewFile {

bool taken(const QString &path)
{
    return platform::anythingAt(path);
}

QString refusal(const QString &path)
{
    if (platform::nameTooLong(path))
        return QStringLiteral("the file name is too long");
    return taken(path) ? QStringLiteral("the file exists already") : QString();
}

namespace {

// A writer still at work writes on; one untouched this long was killed.
constexpr qint64 StaleSeconds = 3600;

void removeStale(const QString &folder, const QString &suffix)
{
    static const QRegularExpression ours(QStringLiteral("^\\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleSeconds);
    QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral(".*") + suffix}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = file.fileName();
        // The pattern is anchored only at the front, so the length closes it: one dot and 36 UUID
        // characters make 37, and the suffix must follow at once.
        if (!file.isSymLink() && name.size() == 37 + suffix.size() && ours.match(name).hasMatch()
            && file.lastModified().toUTC() < before)
            dir.remove(name);
    }
}

} // namespace

QString stagingBeside(const QString &path, const QString &suffix)
{
    removeStale(QFileInfo(path).absolutePath(), suffix);
    return QFileInfo(path).absolutePath() + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + suffix;
}

bool place(const QString &staging, const QString &path)
{
    return platform::moveWithoutReplacing(staging, path);
}

} // namespace orvalo::NewFile
