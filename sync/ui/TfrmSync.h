#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orvalo {

class SyncFolderChoice;

// 同步设置: starts syncing the open book, or joins a household; once in, this computer, the
// household's computers with their last contact, and letting a waiting computer in by its code.
class TfrmSync : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSync(WindowContext &ctx, QWidget *parent = nullptr);

    // Starting (the open book does not sync, nor does any other here).
    QGroupBox *startGroup = nullptr;
    SyncFolderChoice *folder = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *confirm = nullptr;
    QLineEdit *computerName = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *joinButton = nullptr;
    // The household.
    QGroupBox *householdGroup = nullptr;
    QLabel *thisDevice = nullptr;
    QTableWidget *devices = nullptr;
    QLabel *code = nullptr; // the selected waiting computer's code
    QPushButton *admitButton = nullptr;
    QPushButton *syncButton = nullptr;
    QPushButton *quitButton = nullptr;

    // Called after syncing started or the computer joined, and by 立即同步.
    std::function<void()> changed;
    std::function<void()> syncNow;

    void refresh();
    // Starts the household off the window's thread; busy() until it is done.
    void start();
    bool busy() const { return m_busy; }
    void admitSelected();

protected:
    void reject() override;

private:
    void showSelected();

    WindowContext &m_ctx;
    bool m_admitted = false;
    bool m_busy = false;
};

} // namespace orvalo
