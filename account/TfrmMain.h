#pragma once

#include "account/MenuCommand.h"
#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"
#include "core/ui/WindowContext.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class QToolBar;

namespace orvalo {

class DashboardView;
class SyncDriver;
class SoundPlayer;
class TfrmDM;

// The main window: the frame of all work, its dashboard and its command dispatch.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(const ProgramFolder &folder, TfrmDM &dm, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence; false when the program must end (no database).
    bool FormCreate();
    void FormShow();
    void mySum();
    // Closes every working window.
    void myfrmClose();
    // The open book has no member / no account: asks for one and answers true.
    bool myCheckF();
    bool myCheckA();

    QAction *command(MenuCommand id) const { return m_byId.value(id); }
    // Commands by their menu caption (toolbar-only commands by the button's caption), as a person finds them.
    QAction *command(const QString &caption) const { return m_commands.value(caption); }
    QMenu *menu(const QString &caption) const { return m_menus.value(caption); }
    QToolBar *toolBar() const { return m_toolBar; }
    DashboardView *dashboard() const { return m_dashboard; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QLabel *statusPanel(int index) const;
    SoundPlayer *soundPlayer() const { return m_sound; }
    SyncDriver *syncDriver() const { return m_sync; }
    QPrinter *printer();

    // Opens a working window as a maximised child, after closing the others.
    void showChild(QWidget *window);
    // Enables a command and runs the handler when it is chosen (after closing working windows).
    void bind(MenuCommand id, std::function<void()> handler, bool closesChildren = true);
    WindowContext &context() { return m_context; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    bool disableIfEmpty(QMenu *menu);
    void buildStatusBar();
    bool requireRow(const char *table, const QString &command, const QString &message);
    void onBookMenusVisible(bool visible);
    void closeBook();
    // The open working window reads its rows again (other computers' changes came in).
    void refreshOpenWindow();
    void startUpdater();
    void N_PrintSetup();

    ProgramFolder m_folder;
    TfrmDM &m_dm;
    RunTimeValues &m_values;
    WindowContext m_context;
    QMdiArea *m_mdi = nullptr;
    DashboardView *m_dashboard = nullptr;
    QToolBar *m_toolBar = nullptr;
    QList<QLabel *> m_statusPanels;
    QHash<QString, QAction *> m_commands;
    QHash<MenuCommand, QAction *> m_byId;
    QHash<QString, QMenu *> m_menus;
    QList<QAction *> m_bookItems; // items of "账簿" hidden while no book is open
    SoundPlayer *m_sound = nullptr;
    SyncDriver *m_sync = nullptr;
    QPrinter *m_printer = nullptr;
    bool m_shown = false;
};

} // namespace orvalo
