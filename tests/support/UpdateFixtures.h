#pragma once

#include "tests/support/LocalHttpServer.h"
#include "update/logic/PackageSignature.h"
#include "update/logic/UnixMode.h"
#include "update/logic/UpdaterSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvalo::test {

struct ZipEntry
{
    QString name;
    QByteArray content;
    unsigned mode = update::UnixMode::File | 0644; // type and permission bits as a Unix packer stores them
};

QByteArray makeZip(const QList<ZipEntry> &entries);

// A local update server with a fresh key pair: packages are published signed (or not quite).
class ReleaseServer
{
public:
    ReleaseServer();

    LocalHttpServer http;
    update::PackageSignature::KeyPair keys = update::PackageSignature::generateKeyPair();

    // Settings that fetch from this server and trust its key; tests of a stalling server shorten the silence.
    update::UpdaterSettings settings(int stallMilliseconds = 10'000) const;

    // Serves the package at /files/<name> with a signature over (signedName, signedDate) at .sig.
    QString publish(const QString &name, const QString &date, const QByteArray &bytes, QString signedName = {},
                    QString signedDate = {}, QByteArray secretKey = {});
    // The descriptor served at qvx/update/update.html.
    void describe(const QByteArray &ini);
    // One descriptor section of a package published here.
    QByteArray section(const QString &name, const QString &date) const;
};

QByteArray signBytes(const QByteArray &secretKey, const QString &name, const QString &date, const QByteArray &bytes);

} // namespace orvalo::test
