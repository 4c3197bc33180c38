#pragma once

#include <QByteArray>
#include <QUrl>

namespace orvalo {
class ProgramFolder;
}

namespace orvalo::update {

struct UpdaterSettings
{
    QUrl server;          // the update server; the descriptor is at "qvx/update/update.html" on it
    QByteArray publicKey; // the maker's Ed25519 key, raw; packages signed by no other key are refused
    int stallMilliseconds = 30'000;
    qint64 maxDescriptorBytes = qint64(1) << 20;
    qint64 maxPackageBytes = qint64(512) << 20;

    QUrl descriptorUrl() const { return server.resolved(QUrl(QStringLiteral("qvx/update/update.html"))); }

    // The build's settings; the server address may be overridden by "Server" in Update.conf beside the
    // program (an http or https address).
    static UpdaterSettings forFolder(const ProgramFolder &folder);
};

} // namespace orvalo::update
