// The maker's tool: makes the signing key pair and signs packages for the updater.
#include "update/logic/PackageSignature.h"
#include "update/logic/PackageTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace orvalo::update;

namespace {

const char *Usage =
    "orvalo-release keygen SECRET-KEY-FILE\n"
    "    makes a key pair: the secret key goes into a new file (mode 0600, never over an existing one),\n"
    "    the public key (Base64, the build setting ORVALO_UPDATE_PUBLIC_KEY) is printed\n"
    "orvalo-release sign SECRET-KEY-FILE PACKAGE DATE\n"
    "    writes PACKAGE.sig for the package released on DATE (yyyy-MM-dd); the file's name is the\n"
    "    package's name and must be one the updater knows\n"
    "orvalo-release verify PUBLIC-KEY PACKAGE DATE\n"
    "    checks PACKAGE.sig against the public key (Base64)\n";

// Exit code 2 marks a malformed command line, keeping it apart from the 1 that fail() returns for
// a well-formed command that did not succeed.
int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

// The calendar is checked as well as the shape: "2024-02-29" passes, while "2023-02-29" has ten
// characters but names no real day.
bool isDate(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

int keygen(const QString &secretFile)
{
    const PackageSignature::KeyPair pair = PackageSignature::generateKeyPair();
    QFile file(secretFile);
    // The key is tested before the file is opened, so a failed generation creates no file. NewOnly
    // makes the open fail on an existing file, which keeps an earlier secret key from being
    // overwritten.
    if (pair.secretKey.isEmpty()
        || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return fail(QStringLiteral("cannot create %1 (it must not exist yet)").arg(secretFile));
    // The flush comes before the public key is printed, so a write error reported here ends the
    // command without giving out a public key whose secret was not stored.
    if (file.write(pair.secretKey.toBase64() + '\n') < 0 || !file.flush())
        return fail(QStringLiteral("cannot write %1").arg(secretFile));
    std::printf("%s\n", pair.publicKey.toBase64().constData());
    return 0;
}

// Reads at most 1024 bytes. A file that cannot be opened gives an empty array, which sign()
// reports just like a file without a usable key.
QByteArray readKey(const QString &path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? PackageSignature::decodeKey(file.read(1024), bytes) : QByteArray();
}

int sign(const QString &secretFile, const QString &package, const QString &date)
{
    // Only the last path component is signed as the name: "out/x" gives "x". verify() derives it
    // the same way, so the package may move to another directory but must keep its name.
    const QString name = QFileInfo(package).fileName();
    if (!packageKind(name))
        return fail(QStringLiteral("%1 is not a package the updater takes").arg(name));
    if (!isDate(date))
        return fail(QStringLiteral("%1 is not a date (yyyy-MM-dd)").arg(date));
    const QByteArray secret = readKey(secretFile, PackageSignature::SecretKeyBytes);
    if (secret.isEmpty())
        return fail(QStringLiteral("%1 holds no secret key").arg(secretFile));
    QFile in(package);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(package));
    const QByteArray signature = PackageSignature::sign(secret, name, date, in);
    QFile out(package + QStringLiteral(".sig"));
    // The order matters: an empty signature stops the chain before Truncate can wipe an existing
    // .sig file. A short write counts as failure too.
    if (signature.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(signature) != signature.size() || !out.flush())
        return fail(QStringLiteral("cannot sign %1").arg(package));
    return 0;
}

// Needs the same date that was given to sign(), since it is passed to the check along with the
// name and the contents.
int verify(const QString &publicKey, const QString &package, const QString &date)
{
    const QByteArray key = PackageSignature::decodeKey(publicKey.toLatin1(), PackageSignature::PublicKeyBytes);
    if (key.isEmpty())
        return fail(QStringLiteral("not a public key"));
    QFile sig(package + QStringLiteral(".sig"));
    if (!sig.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1.sig").arg(package));
    if (!PackageSignature::verifyFile(key, QFileInfo(package).fileName(), date, package, sig.read(4096)))
        return fail(QStringLiteral("%1: the signature does not match").arg(package));
    std::puts("ok");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The count includes the command word, the program's own name having been dropped above. It is
    // tested first, so args[0] is not touched when the list is empty; a wrong count falls through
    // to usage().
    if (args.size() == 2 && args[0] == QLatin1String("keygen"))
        return keygen(args[1]);
    if (args.size() == 4 && args[0] == QLatin1String("sign"))
        return sign(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == QLatin1String("verify"))
        return verify(args[1], args[2], args[3]);
    return usage();
}
