#include "cli/Cli.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isUtf8(const char *bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    return !decoder.hasError();
}

} // namespace

int main(int argc, char *argv[])
{
    // Text that is not UTF-8 would reach the book changed (as U+FFFD); it is refused instead.
    for (int i = 1; i < argc; ++i) {
        if (!isUtf8(argv[i])) {
            std::fprintf(stderr, "orvalo-cli: argument %d is not valid UTF-8\n", i);
            return 2;
        }
    }
    if (const char *password = std::getenv("ORVALO_PASSWORD"); password && !isUtf8(password)) {
        std::fprintf(stderr, "orvalo-cli: ORVALO_PASSWORD is not valid UTF-8\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList args = app.arguments();
    args.removeFirst();
    return orvalo::runCli(args, QCoreApplication::applicationDirPath(), out, err);
}
