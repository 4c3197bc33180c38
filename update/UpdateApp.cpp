/*
 * Starts the updater: start() takes a lock file in the temporary folder, then creates and shows
 * the window. The lock is a member, so it is held as long as this object lives.
 */
#include "update/UpdateApp.h"

#include "core/ui/Icons.h"
#include "core/ui/Messages.h"
#include "core/ui/QtTranslations.h"
#include "core/ui/platform/Look.h"
#include "update/TfrmUpdate.h"

#include <QApplication>
#include <QDir>

namespace orvalo {

UpdateApp::UpdateApp(const QString &programFolder) : m_folder(programFolder), m_lock(lockPath())
{
}

// Defined here, where TfrmUpdate is a complete type, as the unique_ptr needs to delete it.
UpdateApp::~UpdateApp() = default;

QString UpdateApp::lockPath()
{
    // One updater per user session, as the named system mutex "Update" did.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Orvalo-Update.lock"));
}

bool UpdateApp::start()
{
    installQtTranslations();
    useCommonLook();
    // Zero turns off expiry by age; otherwise a window left open long enough could lose its lock
    // to a second copy.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        Messages::warning(nullptr, QStringLiteral("Orvalo升级程序 已经打开了！"), QStringLiteral("警告"));
        return false;
    }
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Orvalo升级程序"));
    QApplication::setWindowIcon(Icons::icon(QStringLiteral("升"), QColor(0x16, 0xA0, 0x85)));
    m_window = std::make_unique<TfrmUpdate>(m_folder, update::UpdaterSettings::forFolder(m_folder));
    m_window->show();
    return true;
}

} // namespace orvalo
