#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvalo {

class SyncFolderChoice;

// This computer takes part in a household book that another computer keeps: the household's
// folder and its sync password, then the code to compare on a computer that is in already.
class TfrmSyncJoin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSyncJoin(WindowContext &ctx, QWidget *parent = nullptr);

    SyncFolderChoice *folder = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *computerName = nullptr;
    QLabel *result = nullptr; // the code, once joined
    QPushButton *joinButton = nullptr;
    QPushButton *quitButton = nullptr;

    // The household's book, now kept here too; empty until joined.
    QString joinedBook() const { return m_book; }
    QString code() const { return m_code; }

    // Starts joining; the dialog stays usable meanwhile (busy() until it is done).
    void join();
    bool busy() const { return m_busy; }

protected:
    void reject() override;

private:
    void setBusy(bool busy);
    void showJoined();

    WindowContext &m_ctx;
    QString m_book, m_code;
    bool m_busy = false;
};

} // namespace orvalo
