#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace orvalo {
class ProgramFolder;
}

namespace orvalo::update {

struct UpdaterSettings
{
    QUrl server;          // the update server; the descriptor is at "qvx/update/update.html" on it
    QByteArray publicKey; // the maker's Ed25519 key, raw; packages signed by no other key are refused
    // The release date of the program installed here ("yyyy-MM-dd"): nothing older is offered, so a
    // replayed old signed package cannot take an installation back. Empty: no floor.
    QString buildDate;
    // Limits of every transfer: silence, the whole transfer's time, and the least rate over a window.
    int stallMilliseconds = 30'000;
    int descriptorDeadlineMilliseconds = 120'000; // the descriptor and each signature
    int packageDeadlineMilliseconds = 3'600'000;
    qint64 minimumBytesPerSecond = 1024;
    int rateWindowMilliseconds = 30'000;
    // A descriptor names four packages in a few hundred bytes.
    qint64 maxDescriptorBytes = qint64(64) << 10;
    qint64 maxPackageBytes = qint64(512) << 20;

    QUrl descriptorUrl() const { return server.resolved(QUrl(QStringLiteral("qvx/update/update.html"))); }

    // The build's settings (its address, key and date); the server address may be overridden by
    // "Server" in Update.conf beside the program (an http or https address).
    static UpdaterSettings forFolder(const ProgramFolder &folder);
};

} // namespace orvalo::update
