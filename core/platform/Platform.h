#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

namespace orvalo::platform {

// The few things the operating system does its own way. Each has one implementation per system
// (PlatformPosix.cpp, PlatformWindows.cpp); the build picks one.

// The file name of one of the program's executables ("Account" or "Account.exe").
QString executableName(const QString &base);

// Text in GB18030 (bills saved by Chinese Windows programs), strictly: nothing when a byte sequence
// is not GB18030. Linux's Qt decodes it through ICU, Windows through its own code page 54936.
std::optional<QString> decodeGb18030(QByteArrayView bytes);

// The bytes for path that a library opening files with the C library's fopen() takes (FreeXL).
QByteArray fopenPath(const QString &path);

// The bytes for path that libzip and libxlsxwriter take (UTF-8 on Windows, the file system's
// encoding elsewhere).
QByteArray zipPath(const QString &path);

// True where programs receive their arguments and environment as bytes, which must then be UTF-8;
// Windows hands them over as UTF-16, which Qt reads itself.
bool argumentsAreBytes();

// Makes standard output and error carry exactly the bytes written: a line ends in "\n" on Windows
// too, so a program's output reads the same on both systems.
void writeStandardStreamsAsBytes();

// The Qt platform that paints reports in a program that shows no window: "offscreen" takes the
// desktop's fonts on Linux; on Windows only the system's own platform sees the system's fonts.
QByteArray windowlessQtPlatform();

// True when anything is at path: a file, a folder, or a link, even one that points nowhere.
bool anythingAt(const QString &path);

// True when the system refuses path's last part as longer than a name may be.
bool nameTooLong(const QString &path);

// Moves from to to, which must be free; false when anything is there (nothing is replaced).
bool moveWithoutReplacing(const QString &from, const QString &to);

// Gives the file from a second name to, which must be free; both names stay.
bool linkWithoutReplacing(const QString &from, const QString &to);

// Moves from to to in one step, replacing what is there.
bool moveReplacing(const QString &from, const QString &to);

// Makes one folder that only the current user may enter; false when it could not be made.
bool makePrivateFolder(const QString &path);

// Writes the file's buffered bytes and asks the system to put them on the disk.
bool flushToDisk(QFile &file);

// Asks the system to put a closed file, or a folder's entries, on the disk; quietly nothing when
// the system cannot.
void flushPathToDisk(const QString &path);

// A new file only the current user may read, made exclusively (an existing file fails), held open
// and locked while this object lives, so another process can tell it is still being written.
class LockedNewFile
{
public:
    // Throws std::runtime_error with the system's reason when the file cannot be made.
    explicit LockedNewFile(const QString &path);
    ~LockedNewFile();
    LockedNewFile(const LockedNewFile &) = delete;
    LockedNewFile &operator=(const LockedNewFile &) = delete;

private:
    qintptr m_handle;
};

// Makes an empty file only the current user may read; an existing file fails. Throws
// std::runtime_error with the system's reason.
void createPrivateFile(const QString &path);

// True when a file exists and no process holds it locked as a LockedNewFile.
bool isUnlocked(const QString &path);

} // namespace orvalo::platform
