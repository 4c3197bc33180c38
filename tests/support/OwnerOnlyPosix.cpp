/*
 * Judges access by the permission bits that stat reports, so a symbolic link is judged by its
 * target.
 */
#include "tests/support/OwnerOnly.h"

#include <QFile>
#include <sys/stat.h>

namespace orvalo::test {

QString othersWithAccess(const QString &path)
{
    const std::optional<unsigned> mode = unixMode(path);
    if (!mode)
        return QStringLiteral("missing");
    // Mode 0600 & 077 is 0 and gives an empty text; 0640 leaves 040 and gives "mode 0640".
    return (*mode & 077) == 0 ? QString() : QStringLiteral("mode %1").arg(*mode, 4, 8, QLatin1Char('0'));
}

std::optional<unsigned> unixMode(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

} // namespace orvalo::test
