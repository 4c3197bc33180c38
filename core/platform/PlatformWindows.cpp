#include "core/platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <climits>
#include <io.h>
#include <memory>
#include <stdexcept>
#include <windows.h>
#include <sddl.h> // after windows.h, which it needs

namespace orvalo::platform {

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

std::runtime_error failure(const char *what, const QString &path)
{
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString reason = text ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    LocalFree(text);
    return std::runtime_error(std::string(what) + " " + path.toStdString() + ": " + reason.toStdString());
}

// The security of a file or folder only the current user (and the system) may open: a protected
// list naming the user's own account, inherited by what is made inside a folder.
class OwnerOnly
{
public:
    OwnerOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::unique_ptr<char[]> buffer(new char[size]);
        wchar_t *sid = nullptr;
        if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size)
            && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &sid)) {
            const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
            LocalFree(sid);
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &m_descriptor, nullptr);
        }
        CloseHandle(token);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    ~OwnerOnly() { LocalFree(m_descriptor); }
    OwnerOnly(const OwnerOnly &) = delete;
    OwnerOnly &operator=(const OwnerOnly &) = delete;

    // Null (the folder's inherited security) only when the user's account could not be read.
    SECURITY_ATTRIBUTES *attributes() { return m_descriptor ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

// Far past any byte a book holds, so the lock never stands in the way of the database's own writes
// (Windows locks are binding, not advisory).
constexpr DWORD LockOffsetHigh = 0x7ffffff0;

bool lockMarker(HANDLE file, DWORD flags)
{
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    return LockFileEx(file, flags, 0, 1, 0, &at);
}

HANDLE openShared(const QString &path, DWORD access, DWORD creation, SECURITY_ATTRIBUTES *security)
{
    return CreateFileW(native(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

QString executableName(const QString &base)
{
    return base + QStringLiteral(".exe");
}

bool argumentsAreBytes()
{
    return false;
}

void writeStandardStreamsAsBytes()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

QByteArray windowlessQtPlatform()
{
    return QByteArrayLiteral("windows");
}

std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    constexpr UINT Gb18030 = 54936;
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    const int units = MultiByteToWideChar(Gb18030, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    MultiByteToWideChar(Gb18030, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(text.data()), units);
    return text;
}

QByteArray fopenPath(const QString &path)
{
    // fopen() takes the ANSI code page; the short name reaches a file whose name it cannot spell.
    const std::wstring full = native(path);
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(full.c_str(), shortName.data(), DWORD(shortName.size()));
    if (length > 0 && length < shortName.size())
        return QString::fromWCharArray(shortName.c_str(), int(length)).toLocal8Bit();
    return QDir::toNativeSeparators(path).toLocal8Bit();
}

QByteArray zipPath(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

bool anythingAt(const QString &path)
{
    if (GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool nameTooLong(const QString &path)
{
    // NTFS and FAT take at most 255 UTF-16 units in one name.
    return QFileInfo(path).fileName().size() > 255;
}

bool moveWithoutReplacing(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything has the name.
    return MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool linkWithoutReplacing(const QString &from, const QString &to)
{
    return CreateHardLinkW(native(to).c_str(), native(from).c_str(), nullptr);
}

bool moveReplacing(const QString &from, const QString &to)
{
    return MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool makePrivateFolder(const QString &path)
{
    OwnerOnly security;
    return CreateDirectoryW(native(path).c_str(), security.attributes());
}

bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    const intptr_t handle = _get_osfhandle(file.handle());
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
}

void flushPathToDisk(const QString &path)
{
    // A folder's entries cannot be flushed on Windows; the move itself was written through.
    const HANDLE file = openShared(path, GENERIC_WRITE, OPEN_EXISTING, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file);
        CloseHandle(file);
    }
}

LockedNewFile::LockedNewFile(const QString &path)
{
    OwnerOnly security;
    const HANDLE file = openShared(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, security.attributes());
    if (file == INVALID_HANDLE_VALUE)
        throw failure("cannot create", path);
    lockMarker(file, LOCKFILE_EXCLUSIVE_LOCK);
    m_handle = reinterpret_cast<qintptr>(file);
}

LockedNewFile::~LockedNewFile()
{
    CloseHandle(reinterpret_cast<HANDLE>(m_handle)); // closing lets go of the lock
}

void createPrivateFile(const QString &path)
{
    OwnerOnly security;
    const HANDLE file = openShared(path, GENERIC_WRITE, CREATE_NEW, security.attributes());
    if (file == INVALID_HANDLE_VALUE)
        throw failure("cannot create", path);
    CloseHandle(file);
}

bool isUnlocked(const QString &path)
{
    const HANDLE file = openShared(path, GENERIC_READ, OPEN_EXISTING, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool unlocked = lockMarker(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
    CloseHandle(file);
    return unlocked;
}

} // namespace orvalo::platform
