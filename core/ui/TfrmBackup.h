#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QPushButton;

namespace orvalo {

class PathPicker;

// Backs the whole database up into a chosen folder, as "yyyy-mm-dd.hbq".
class TfrmBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBackup(WindowContext &ctx, QWidget *parent = nullptr);

    PathPicker *picker = nullptr;
    QPushButton *backupButton = nullptr;
    QPushButton *quitButton = nullptr;
    void BitBtn1Click();

private:
    WindowContext &m_ctx;
};

// Restores the database from a backup file. A backup refused because it contradicts itself can then
// be restored with what follows from its rows rebuilt ("恢复并修复", shown only after such a refusal).
class TfrmRecover : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRecover(WindowContext &ctx, QWidget *parent = nullptr);

    PathPicker *picker = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *repairButton = nullptr;
    QPushButton *quitButton = nullptr;
    void BitBtn1Click();
    void repairClick();

private:
    void restoreChosen(bool repair);
    WindowContext &m_ctx;
};

} // namespace orvalo
