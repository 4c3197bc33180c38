/*
 * Puts the platform layer on POSIX calls. Paths go through QFile::encodeName before a system call
 * sees them, and results come back as plain booleans, except that creating a file throws with the
 * text of errno. Locking works between processes: a LockedNewFile holds a flock for its lifetime,
 * and isUnlocked probes for it from elsewhere.
 */
#include "core/platform/Platform.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalo::platform {

namespace {

// Reads errno, so it must be called straight after the failed call.
std::runtime_error failure(const char *what, const QString &path)
{
    return std::runtime_error(std::string(what) + " " + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace

QString executableName(const QString &base)
{
    return base;
}

bool argumentsAreBytes()
{
    return true;
}

void writeStandardStreamsAsBytes()
{
}

QByteArray windowlessQtPlatform()
{
    return QByteArrayLiteral("offscreen");
}

std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    QStringDecoder gb("GB18030");
    if (!gb.isValid())
        return std::nullopt;
    // Decoding happens in this conversion to QString, so hasError() has an answer only afterwards.
    QString text = gb(bytes);
    if (gb.hasError())
        return std::nullopt;
    return text;
}

QByteArray fopenPath(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray zipPath(const QString &path)
{
    return QFile::encodeName(path);
}

bool anythingAt(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as something. Errors such as EACCES
    // count too: only a proven absence gives false.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool nameTooLong(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENAMETOOLONG;
}

bool moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks and renames in one step, so no other process can take the name in between.
    // An existing target gives EEXIST, which returns false without trying the fallback.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: a hard link is just as exclusive.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

bool linkWithoutReplacing(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool moveReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool makePrivateFolder(const QString &path)
{
    // Mode 0700 whatever the umask (QDir::mkpath's mode follows it: world-writable under 000).
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

bool flushToDisk(QFile &file)
{
    // Qt's own buffer has to reach the kernel first, or fsync would miss it.
    return file.flush() && ::fsync(file.handle()) == 0;
}

void flushPathToDisk(const QString &path)
{
    // Read-only access also opens a folder, whose entries fsync then writes out.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

LockedNewFile::LockedNewFile(const QString &path)
    : m_handle(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600))
{
    // A throwing constructor runs no destructor, and there is no descriptor to close.
    if (m_handle < 0)
        throw failure("cannot create", path);
    ::flock(int(m_handle), LOCK_EX);
}

LockedNewFile::~LockedNewFile()
{
    ::close(int(m_handle));
}

void createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw failure("cannot create", path);
    ::close(fd);
}

bool isUnlocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // This open has its own lock state, so a lock held in this same process also refuses it. A
    // lock gained here ends with close(), and the answer holds only for that moment.
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

} // namespace orvalo::platform
