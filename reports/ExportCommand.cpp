#include "reports/ExportCommand.h"

#include "BuildSettings.h"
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
    bool opened = false;
    guarded(parent, [&] {
        try {
            const QString path = name(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
            write(path);
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
                throw ExportError(WorkbookWriter::failureMessage(), QStringLiteral("没有可以打开 ") + path + QStringLiteral(" 的程序"));
            opened = true;
        } catch (const ExportError &e) {
            Messages::error(parent, e.message + QLatin1Char('\n') + e.reason);
        }
    });
    return opened;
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
