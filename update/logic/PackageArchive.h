#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace orvalo::update {

enum class ReplaceAnswer { Yes, No, YesToAll, NoToAll };

struct UnpackLimits
{
    qint64 maxEntries = 20000;
    qint64 maxFileBytes = qint64(512) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct UnpackResult
{
    bool ok = false;
    QString problem;     // why nothing (or, when renaming failed midway, not all) was unpacked
    QStringList written; // relative paths of the files put in place
};

// Unpacks a ZIP package into the destination folder. Every entry is checked first: an absolute path,
// a "." or ".." component, a path under Data/ or Backup/ or through a *.hbq* name (in any case, as
// Windows would resolve it), a symbolic link, a device or other special file, an encrypted entry or
// sizes beyond the limits refuse the whole package before anything is written. For an existing file `ask` decides
// (a "to all" answer holds for the rest of the package), except for `replacedWithoutAsking`, which is
// replaced silently. Every file is written beside its target and renamed into place once all of them
// were written, keeping its permission bits (never set-user-ID and the like).
UnpackResult unpackPackage(const QString &zipPath, const QString &destination, const QString &replacedWithoutAsking,
                           const std::function<ReplaceAnswer(const QString &relativePath)> &ask,
                           const UnpackLimits &limits = {});

} // namespace orvalo::update
