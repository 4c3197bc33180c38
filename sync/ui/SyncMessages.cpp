/*
 * Turns refusals into the Chinese messages that the sync windows show. An exception is tried by
 * type first; when neither type fits, its text goes to the second overload, which looks it up by
 * prefix in a fixed table and otherwise shows the text itself. The check of a new password uses
 * none of this.
 */
#include "sync/ui/SyncMessages.h"

#include "sync/exchange/FolderExchange.h"

namespace orvalo {

QString syncRefusalText(const std::exception &refusal)
{
    if (dynamic_cast<const sync::CopiedProgramFolder *>(&refusal))
        return QStringLiteral("这个程序文件夹是从另一台电脑复制来的，请用“加入家庭账簿…”重新加入。");
    if (dynamic_cast<const sync::NotJoined *>(&refusal))
        return QStringLiteral("这台电脑还没有加入家庭账簿。");
    return syncRefusalText(QString::fromUtf8(refusal.what()));
}

QString syncRefusalText(const QString &what)
{
    // The engine's reasons, by how they begin.
    static const struct
    {
        // Compared case-sensitively with the start of the reason, so it has to follow the
        // thrower's wording letter for letter; whatever comes after the prefix is ignored.
        const char *starts;
        const char *text;
    } known[] = {
        {"no such folder", "同步文件夹不存在。"},
        {"the folder holds a household already", "这个文件夹里已经有家庭账簿，请用“加入家庭账簿…”加入。"},
        {"a book of this database syncs already", "这台电脑已经有一个账簿在同步。"},
        {"another book of this database syncs already", "这台电脑已经有另一个账簿在同步。"},
        {"no household in", "这个文件夹里没有家庭账簿。"},
        {"more than one household", "这个文件夹里有不止一个家庭账簿。"},
        {"wrong sync password", "同步密码错误，请重新录入！"},
        {"the household's key is protected too weakly", "家庭账簿的密钥保护太弱，不能使用。"},
        {"the household's key file", "家庭账簿的密钥文件还没有完整同步过来，请稍后再试。"},
        {"the household's book has not arrived", "家庭账簿还没有完整同步过来，请稍后再试。"},
        {"the record of the household's first device", "家庭账簿还没有完整同步过来，请稍后再试。"},
        {"a book of that name is here already", "这台电脑上已有同名的账簿，请先改名后再加入。"},
        {"this database holds books of its own",
         "这台电脑上已经有自己的账簿。家庭账簿只能加入到还没有账簿的程序文件夹：请把 Orvalo 装到一个新文件夹，"
         "在那里单击“加入家庭账簿…”。"},
        {"no device waiting to be admitted", "没有等待加入的电脑显示这个加入码。"},
        {"this device is not admitted itself", "这台电脑自己还没有被允许加入。"},
    };
    // The first match wins, so a prefix that begins another one would have to stand after the
    // longer one.
    for (const auto &k : known)
        if (what.startsWith(QLatin1String(k.starts)))
            return QString::fromUtf8(k.text);
    return QStringLiteral("无法同步：") + what;
}

// Length is tested before equality: "abc" with "abd" reports the length. size() counts UTF-16
// units, so an emoji can count as two.
QString newSyncPasswordProblem(const QString &password, const QString &confirmation)
{
    // The folder may be anyone's to copy: the password is all that guards the household's key.
    if (password.size() < 8)
        return QStringLiteral("同步密码至少要 8 个字符！");
    if (password != confirmation)
        return QStringLiteral("同步密码与确认密码不一致！");
    return {};
}

} // namespace orvalo
