#include "reports/ExportCommand.h"

#include "BuildSettings.h"
#include "core/ui/Desktop.h"
#include "core/ui/Messages.h"
#include "core/ui/RowProgress.h"
#include "reports/logic/WorkbookWriter.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace orvalo {

namespace {

QString exportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isWritable())
        return documents;
    return QDir::tempPath();
}

// Writes through write() to a new file in the export folder and opens it; a failure shows its message,
// a database error while the rows are read the standard error box.
bool writeAndOpen(QWidget *parent, const std::function<QString(const QString &stamp)> &name,
                  const std::function<void(const QString &path)> &write)
{
    bool written = false;
    guarded(parent, [&] {
        try {
            const QString path = name(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
            write(path);
            written = true;
            // The workbook is written; without a program to open it, say where it is.
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))
                && Messages::ask(parent, QStringLiteral("已导出到：\n") + QDir::toNativeSeparators(path)
                                             + QStringLiteral("\n没有可以打开它的程序。要打开它所在的文件夹吗？"),
                                 QStringLiteral("Excel")))
                Desktop::showInFolder(path);
        } catch (const ExportError &e) {
            Messages::error(parent, e.message + QLatin1Char('\n') + e.reason);
        }
    });
    return written;
}

} // namespace

bool exportAndOpen(QWidget *parent, const ListExport &list)
{
    return writeAndOpen(
        parent, [&](const QString &stamp) { return WorkbookWriter::newFileName(exportFolder(), list, stamp); },
        [&](const QString &path) {
            ListExport shown = list;
            shown.nextRow = withProgress(parent, QStringLiteral("正在导出Excel……"), list.rowCount, list.nextRow);
            WorkbookWriter::write(shown, path, QString::fromUtf8(build::WebSite));
        });
}

bool exportAndOpen(QWidget *parent, const SheetExport &sheet)
{
    return writeAndOpen(
        parent, [&](const QString &stamp) { return WorkbookWriter::newFileName(exportFolder(), sheet, stamp); },
        [&](const QString &path) { WorkbookWriter::write(sheet, path, QString::fromUtf8(build::WebSite)); });
}

} // namespace orvalo
