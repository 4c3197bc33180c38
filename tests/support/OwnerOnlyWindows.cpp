/*
 * Walks a file's access list and reports the SIDs, other than the current user's and the system's,
 * that an allow entry grants something. Failing to read the list gives a text of its own, so it
 * cannot pass for an empty result.
 */
#include "tests/support/OwnerOnly.h"

#include <QDir>
#include <QStringList>
#include <memory>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace orvalo::test {

namespace {

// Gives an empty text when the SID cannot be converted. Windows allocates the string, so it is
// copied and then freed.
QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

QString currentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // The first call has no buffer and only reports the size needed, as the SID's length varies.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size]);
    QString sid;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        sid = sidText(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid);
    CloseHandle(token);
    return sid;
}

} // namespace

QString othersWithAccess(const QString &path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("unreadable");
    // A null list grants everyone full access, unlike a list with no entries, which grants nobody
    // any.
    if (!dacl) {
        LocalFree(descriptor);
        return QStringLiteral("everyone (no access list)");
    }
    const QStringList owners{currentUser(), QStringLiteral("S-1-5-18")}; // the user and the system
    QStringList others;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER *>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
        // The SID lies inside the entry itself, starting at SidStart, so that field's address is
        // the SID.
        const QString sid = sidText(const_cast<DWORD *>(&allowed->SidStart));
        if (allowed->Mask != 0 && !owners.contains(sid))
            others << sid;
    }
    // The list points into the descriptor, so this must wait until the loop is done.
    LocalFree(descriptor);
    return others.join(QLatin1Char(' '));
}

std::optional<unsigned> unixMode(const QString &)
{
    return std::nullopt;
}

} // namespace orvalo::test
