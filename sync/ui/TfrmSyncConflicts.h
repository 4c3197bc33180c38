#pragma once

#include "core/ui/WindowContext.h"
#include "sync/journal/SyncConflicts.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace orvalo {

// 同步冲突: every change that replay did not simply apply, with both versions, their computers and
// times; keeping, using the other version or applying again is itself a change that every computer
// takes, so the entry leaves the list everywhere.
class TfrmSyncConflicts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSyncConflicts(WindowContext &ctx, QWidget *parent = nullptr);

    QTableWidget *list = nullptr;
    QLabel *note = nullptr; // why the selected one is listed
    QPushButton *keepButton = nullptr;
    QPushButton *otherButton = nullptr;
    QPushButton *againButton = nullptr;
    QPushButton *quitButton = nullptr;

    // Called after a choice was recorded (the book changed).
    std::function<void()> resolved;

    void refresh();
    void choose(sync::SyncConflicts::Choice choice);

private:
    void showSelected();
    const sync::SyncConflicts::Conflict *selected() const;

    WindowContext &m_ctx;
    QList<sync::SyncConflicts::Conflict> m_conflicts;
};

} // namespace orvalo
