/*
 * Starts the program in a fixed order: translations and look, the instance lock, the data module,
 * then the main window, which keeps a reference to that module. start returns false when the lock
 * is already held or when FormCreate does not succeed.
 */
#include "account/AccountApp.h"

#include "account/TfrmMain.h"
#include "core/TfrmDM.h"
#include "core/ui/Icons.h"
#include "core/ui/Messages.h"
#include "core/ui/QtTranslations.h"
#include "core/ui/platform/Look.h"

#include <QApplication>
#include <QDir>

namespace orvalo {

AccountApp::AccountApp(const QString &programFolder) : m_folder(programFolder), m_lock(lockPath())
{
}

AccountApp::~AccountApp()
{
    // The window refers to the data module, so it has to go first.
    m_main.reset();
    m_dm.reset();
}

QString AccountApp::lockPath()
{
    // One copy per user session, as the named system mutex "Account" did.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Orvalo-Account.lock"));
}

bool AccountApp::start()
{
    installQtTranslations();
    useCommonLook();
    // Age alone never makes the lock stale, so a copy left running for days keeps it.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        Messages::warning(nullptr, QStringLiteral("Orvalo 已经打开了！"), QStringLiteral("警告"));
        return false;
    }
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Orvalo记账软件"));
    QApplication::setWindowIcon(Icons::icon(QStringLiteral("账"), QColor(0x16, 0xA0, 0x85)));
    m_dm = std::make_unique<TfrmDM>(m_values);
    m_main = std::make_unique<TfrmMain>(m_folder, *m_dm);
    bool started = false;
    guarded(m_main.get(), [&] { started = m_main->FormCreate(); });
    if (!started)
        return false;
    m_main->show();
    return true;
}

} // namespace orvalo
