#include "core/NewFile.h"

#include "core/platform/Platform.h"

#include <QFileInfo>
#include <QUuid>

namespace orvalo::NewFile {

bool taken(const QString &path)
{
    return platform::anythingAt(path);
}

QString stagingBeside(const QString &path, const QString &suffix)
{
    return QFileInfo(path).absolutePath() + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + suffix;
}

bool place(const QString &staging, const QString &path)
{
    return platform::moveWithoutReplacing(staging, path);
}

} // namespace orvalo::NewFile
