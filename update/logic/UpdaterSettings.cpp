/*
 * Builds the updater's settings from the values compiled in, then lets Update.conf replace the
 * server address alone.
 */
#include "update/logic/UpdaterSettings.h"

#include "BuildSettings.h"
#include "core/ProgramFolder.h"
#include "update/logic/Fetch.h"
#include "update/logic/PackageSignature.h"

#include <QSettings>

namespace orvalo::update {

UpdaterSettings UpdaterSettings::forFolder(const ProgramFolder &folder)
{
    UpdaterSettings settings;
    settings.server = QUrl(QString::fromUtf8(build::UpdateServer));
    settings.publicKey = PackageSignature::decodeKey(build::UpdatePublicKey, PackageSignature::PublicKeyBytes);
    settings.buildDate = QString::fromUtf8(build::BuildDate);
    const QSettings conf(folder.path(QStringLiteral("Update.conf")), QSettings::IniFormat);
    const QUrl server(conf.value(QStringLiteral("Server")).toString(), QUrl::StrictMode);
    // A missing or malformed entry fails this test, so the built-in server stays.
    if (Fetch::isWebAddress(server))
        settings.server = server;
    // Resolving replaces whatever follows the last slash: "/a" would lose "a", while "/a/" gives
    // "/a/qvx/update/update.html".
    if (!settings.server.path().endsWith(u'/')) // so the descriptor's path is resolved below it
        settings.server.setPath(settings.server.path() + u'/');
    return settings;
}

} // namespace orvalo::update
