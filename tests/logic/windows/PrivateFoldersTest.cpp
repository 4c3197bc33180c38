// The Windows side of private folders: a protected access list naming only the user and the system.
#include "core/BackupRestore.h"
#include "core/ProgramFolder.h"
#include "core/TfrmDM.h"
#include "tests/support/CliRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

using namespace orvalo;

namespace {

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
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size]);
    QString sid;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        sid = sidText(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid);
    CloseHandle(token);
    return sid;
}

// The SIDs the path's access list allows, or nothing when it is not protected from inheritance.
QStringList allowedAndProtected(const QString &path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {QStringLiteral("unreadable")};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    QStringList allowed;
    if (!(control & SE_DACL_PROTECTED))
        allowed << QStringLiteral("inherits");
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (GetAce(dacl, i, &ace) && static_cast<ACE_HEADER *>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            allowed << sidText(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart);
    }
    LocalFree(descriptor);
    allowed.removeDuplicates();
    return allowed;
}

} // namespace

TEST(Backup, DataAndBackupFoldersAndTheBookAreTheUsersAlone)
{
    QTemporaryDir home;
    const test::CliRun r = test::cli({"--home", home.path(), "init"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    {
        RunTimeValues values;
        TfrmDM dm(values);
        dm.openDatabase(ProgramFolder(home.path()).databasePath());
        BackupRestore::keepCopy(dm.db(), ProgramFolder(home.path()).backupFolder());
    }
    const QStringList owner{currentUser(), QStringLiteral("S-1-5-18")}; // the user, then the system
    ASSERT_FALSE(owner.first().isEmpty());
    for (const char *name : {"Data", "Backup", "Data/db.hbq"})
        EXPECT_EQ(allowedAndProtected(home.filePath(name)), owner) << name;
}
