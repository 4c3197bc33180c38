#pragma once

#include "update/logic/Updater.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace orvalo {

// The updater's window: the packages offered by the server with tick boxes and states, the two
// progress bars, "检测", "升级", "退出" and "取消" (stops a check or the downloads). The work itself is
// the Updater's.
class TfrmUpdate : public QWidget
{
    Q_OBJECT
public:
    TfrmUpdate(const ProgramFolder &folder, update::UpdaterSettings settings, QWidget *parent = nullptr);

    update::Updater &updater() { return m_updater; }
    QTreeWidget *packageList() const { return m_list; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *exitButton() const { return m_exit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QProgressBar *downloadBar() const { return m_downloadBar; }
    QProgressBar *packagesBar() const { return m_packagesBar; }
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList();
    void checked(update::Updater::CheckOutcome outcome);
    void updated();
    void idle(); // buttons and list as between runs

    update::Updater m_updater;
    QTreeWidget *m_list;
    QProgressBar *m_downloadBar;
    QProgressBar *m_packagesBar;
    QPushButton *m_check;
    QPushButton *m_update;
    QPushButton *m_exit;
    QPushButton *m_cancel;
    QStatusBar *m_status;
    bool m_updating = false;
};

} // namespace orvalo
