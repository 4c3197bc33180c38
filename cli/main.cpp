/*
 * Checks the raw arguments, picks the kind of Qt application the command needs, then hands the
 * arguments and two UTF-8 streams to runCli, whose result is the exit code. The checks and the
 * choice read argv before Qt exists, because constructing the application settles its platform
 * plugin. Text that is not UTF-8 ends the run with code 2.
 */
#include "cli/Cli.h"
#include "core/platform/Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isUtf8(const char *bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    return !decoder.hasError();
}

// Painting a report needs fonts, hence a GUI application; it never shows a window.
bool paints(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        // The word after --home is its value, never the command: in "--home print list" the
        // command is list, so this returns false.
        if (std::strcmp(argv[i], "--home") == 0) {
            ++i;
            continue;
        }
        if (std::strncmp(argv[i], "--", 2) != 0)
            return std::strcmp(argv[i], "print") == 0;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Text that is not UTF-8 would reach the book changed (as U+FFFD); it is refused instead.
    for (int i = 1; orvalo::platform::argumentsAreBytes() && i < argc; ++i) {
        if (!isUtf8(argv[i])) {
            std::fprintf(stderr, "orvalo-cli: argument %d is not valid UTF-8\n", i);
            return 2;
        }
    }
    if (const char *password = std::getenv("ORVALO_PASSWORD");
        orvalo::platform::argumentsAreBytes() && password && !isUtf8(password)) {
        std::fprintf(stderr, "orvalo-cli: ORVALO_PASSWORD is not valid UTF-8\n");
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    if (paints(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", orvalo::platform::windowlessQtPlatform());
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    orvalo::platform::writeStandardStreamsAsBytes();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return orvalo::runCli(args, QCoreApplication::applicationDirPath(), out, err);
}
