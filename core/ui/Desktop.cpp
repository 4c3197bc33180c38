/*
 * Hands pages, folders and programs over to the desktop, without waiting for what it starts.
 */
#include "core/ui/Desktop.h"

#include "BuildSettings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orvalo::Desktop {

void openWebPage(const QString &path)
{
    // A relative path is joined to the configured site; a full address would replace it.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(build::WebSite)).resolved(QUrl(path)));
}

bool startCalculator()
{
    // Linux desktops' calculators, then Windows' own.
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc", "calc.exe"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        // A program that is found but fails to start does not end the search; the next name is
        // tried.
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return true;
    }
    return false;
}

bool showInFolder(const QString &file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

bool startProgram(const QString &path)
{
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

} // namespace orvalo::Desktop
