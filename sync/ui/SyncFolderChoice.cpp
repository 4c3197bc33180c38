/*
 * Adds a folder dialog to the path picker and converts between the platform's separators, shown to
 * the user, and the forward slashes that callers get.
 */
#include "sync/ui/SyncFolderChoice.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace orvalo {

SyncFolderChoice::SyncFolderChoice(QWidget *parent)
    : PathPicker(QStringLiteral("同步文件夹（由同步软件在各台电脑间保持一致的文件夹）："), parent)
{
    choose = [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("选择同步文件夹"), path->text());
        // Cancelling gives an empty string; the current text is then handed back.
        return chosen.isEmpty() ? path->text() : QDir::toNativeSeparators(chosen);
    };
}

QString SyncFolderChoice::place() const
{
    return QDir::fromNativeSeparators(path->text().trimmed());
}

} // namespace orvalo
