#include "account/TfrmMain.h"

#include "account/DashboardView.h"
#include "account/TfrmAbout.h"
#include "account/WindowCommands.h"
#include "core/Dashboard.h"
#include "core/LunarCalendar.h"
#include "core/TfrmDM.h"
#include "core/ui/Desktop.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/Icons.h"
#include "core/ui/Messages.h"
#include "core/ui/OwnMnemonics.h"
#include "plans/SoundPlayer.h"
#include "plans/TfrmPlan_Now.h"
#include "plans/logic/Plans.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace orvalo {

namespace {

// A window just opened takes the keyboard: its list, or its first input when it opens on one.
void focusFirst(QWidget *window)
{
    const auto usable = [window](QWidget *w) {
        return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    for (QAbstractItemView *list : window->findChildren<QAbstractItemView *>())
        if (usable(list)) {
            list->setFocus(Qt::OtherFocusReason);
            return;
        }
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// When a modal box or dialog closes, the window under it takes the keyboard back (and with it
// the widget that had the focus there): without a window manager nobody else would give it.
class ReturnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto *closing = static_cast<QWidget *>(watched);
        if (!closing->isWindow() || !closing->isModal() || !closing->parentWidget())
            return false;
        QPointer<QWidget> owner = closing->parentWidget()->window();
        QTimer::singleShot(0, this, [owner] {
            if (owner && owner->isVisible() && !QApplication::activeModalWidget())
                owner->activateWindow();
        });
        return false;
    }
};

// The status bar's panels (program name, date, figures) share its width: the figures first, then
// the date, and the name takes what is left. Every panel can shrink to a few characters, elided,
// so no width makes them overlap.
void shareStatusWidth(const QList<QLabel *> &panels)
{
    int room = 0; // what the bar's layout gives the three together
    for (const QLabel *panel : panels)
        room += panel->width();
    const auto want = [&](int i) { return panels[i]->sizeHint().width(); };
    const auto least = [&](int i) { return panels[i]->minimumSizeHint().width(); };
    const int figures = std::min(want(2), room - least(0) - least(1));
    const int date = std::clamp(room - figures - least(0), least(1), std::max(least(1), want(1)));
    const int name = std::clamp(room - figures - date, least(0), std::max(least(0), want(0)));
    panels[1]->setMaximumWidth(date);
    panels[0]->setMaximumWidth(name);
}

void setPanelText(QLabel *panel, const QString &text)
{
    static_cast<ElidedLabel *>(panel)->setText(text);
}

// Shares the width again whenever the status bar changes size, once its layout has placed the panels.
class StatusWidth : public QObject
{
public:
    StatusWidth(const QList<QLabel *> &panels, QObject *parent)
        : QObject(parent)
        , m_panels(panels)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { shareStatusWidth(m_panels); });
        return false;
    }

private:
    QList<QLabel *> m_panels;
};

// One row of the menu table: top-level menu, optional submenu, caption, Ctrl shortcut, toolbar button.
struct MenuRow
{
    const char *menu;
    const char *submenu;
    const char *caption; // "-" for a separator
    char ctrl;
    const char *toolbar;
};

constexpr const char *BookMenu = "账簿【&Z】";

const MenuRow MenuTable[] = {
    {BookMenu, "", "新建账簿 &N", 0, ""},
    {BookMenu, "", "打开账簿 &O", 0, ""},
    {BookMenu, "", "关闭账簿 &C", 0, ""},
    {BookMenu, "", "账簿管理 &B", 0, ""},
    {BookMenu, "", "修改密码 &S", 0, ""},
    {BookMenu, "", "-", 0, ""},
    {BookMenu, "", "打印设置 &P", 0, ""},
    {BookMenu, "", "-", 0, ""},
    {BookMenu, "", "备份数据 &D", 0, ""},
    {BookMenu, "", "数据恢复 &R", 0, ""},
    {BookMenu, "", "-", 0, ""},
    {BookMenu, "", "退出 &X", 0, ""},
    {"基础设置【&B】", "", "家庭成员 &F", 0, "家庭成员"},
    {"基础设置【&B】", "", "往来人员 &P", 0, ""},
    {"基础设置【&B】", "", "账户管理 &A", 0, "账户管理"},
    {"基础设置【&B】", "", "-", 0, ""},
    {"基础设置【&B】", "", "收入类别 &I", 0, ""},
    {"基础设置【&B】", "", "支出类别 &O", 0, ""},
    {"基础设置【&B】", "", "投资分类 &T", 0, ""},
    {"基础设置【&B】", "", "-", 0, ""},
    {"基础设置【&B】", "", "提醒设置 &W", 0, ""},
    {"基础设置【&B】", "", "排序设置 &X", 0, ""},
    {"基础设置【&B】", "", "默认项设置 &M", 0, ""},
    {"记账【&W】", "", "收入 &I", 'I', "收入"},
    {"记账【&W】", "", "支出 &O", 'O', "支出"},
    {"记账【&W】", "", "账户转账 &A", 'A', "转账"},
    {"记账【&W】", "", "-", 0, ""},
    {"记账【&W】", "", "债务 &B", 'B', "债务"},
    {"记账【&W】", "", "债权 &D", 'D', "债权"},
    {"记账【&W】", "", "投资 &T", 'T', "投资"},
    {"计划【&P】", "", "新建计划 &N", 0, "新建计划"},
    {"计划【&P】", "", "查看计划 &V", 0, "查看计划"},
    {"计划【&P】", "", "执行计划 &M", 0, ""},
    {"计划【&P】", "", "今日计划 &D", 0, "今日计划"},
    {"导入【&D】", "", "收入导入 &I", 0, ""},
    {"导入【&D】", "", "支出导入 &O", 0, ""},
    {"导入【&D】", "", "账户转账导入 &A", 0, ""},
    {"导入【&D】", "", "债务导入 &B", 0, ""},
    {"导入【&D】", "", "债权导入 &D", 0, ""},
    {"导入【&D】", "", "投资导入 &T", 0, ""},
    {"导入【&D】", "", "账单导入 &Z", 0, ""},
    {"导入【&D】", "", "银行流水导入 &Y", 0, ""},
    {"报表中心【&R】", "", "账户查询 &X", 0, ""},
    {"报表中心【&R】", "收支报表 &F", "月报表 &M", 0, ""},
    {"报表中心【&R】", "收支报表 &F", "年报表 &Y", 0, ""},
    {"报表中心【&R】", "", "收支统计表 &R", 0, "收支统计"},
    {"报表中心【&R】", "收支分析 &E", "收入分析 &I", 0, ""},
    {"报表中心【&R】", "收支分析 &E", "支出分析 &Q", 0, ""},
    {"报表中心【&R】", "", "债务债权统计表 &Z", 0, ""},
    {"报表中心【&R】", "", "-", 0, ""},
    {"报表中心【&R】", "", "收入查询 &I", 0, ""},
    {"报表中心【&R】", "", "支出查询 &O", 0, ""},
    {"报表中心【&R】", "", "转账查询 &A", 0, ""},
    {"报表中心【&R】", "", "债务查询 &B", 0, ""},
    {"报表中心【&R】", "", "还债记录查询 &H", 0, ""},
    {"报表中心【&R】", "", "债权查询 &D", 0, ""},
    {"报表中心【&R】", "", "收债记录查询 &S", 0, ""},
    {"报表中心【&R】", "", "投资查询 &T", 0, ""},
    {"报表中心【&R】", "", "收益记录查询 &Y", 0, ""},
    {"报表中心【&R】", "", "-", 0, ""},
    {"报表中心【&R】", "收入月报表 &C", "按收入类别 &T", 0, ""},
    {"报表中心【&R】", "收入月报表 &C", "按账户名称 &A", 0, ""},
    {"报表中心【&R】", "收入月报表 &C", "按家庭成员 &F", 0, ""},
    {"报表中心【&R】", "支出月报表 &G", "按支出类别 &T", 0, ""},
    {"报表中心【&R】", "支出月报表 &G", "按账户名称 &A", 0, ""},
    {"报表中心【&R】", "支出月报表 &G", "按家庭成员 &F", 0, ""},
    {"报表中心【&R】", "", "-", 0, ""},
    {"报表中心【&R】", "", "资金流动日志 &L", 0, ""},
    {"工具【&T】", "", "计算器 &P", 0, ""},
    {"工具【&T】", "", "提醒声音设置 &S", 0, ""},
    {"帮助【&H】", "", "帮助 &H", 0, "帮助"},
    {"帮助【&H】", "", "Orvalo网站 &W", 0, ""},
    {"帮助【&H】", "", "软件升级 &U", 0, ""},
    {"帮助【&H】", "", "-", 0, ""},
    {"帮助【&H】", "", "关于... &A", 0, ""},
};

// Menus hidden while no book is open.
const char *const BookMenus[] = {"基础设置【&B】", "记账【&W】", "计划【&P】", "导入【&D】", "报表中心【&R】", "工具【&T】"};
// Items of "账簿" from "关闭账簿" to "数据恢复".
const char *const BookItems[] = {"关闭账簿 &C", "账簿管理 &B", "修改密码 &S", "打印设置 &P", "备份数据 &D", "数据恢复 &R"};

// Toolbar buttons in their order; "" is a separator. "主界面" has no menu item.
const char *const ToolbarOrder[] = {"家庭成员", "账户管理", "", "收入", "支出", "转账", "债务", "债权", "投资", "",
                                    "新建计划", "查看计划", "今日计划", "", "收支统计", "", "主界面", "帮助"};

QString menuKey(const char *submenu, const char *caption)
{
    // Submenu items share captions ("按账户名称 &A"), so they are keyed with their submenu.
    return *submenu ? QString::fromUtf8(submenu) + QStringLiteral(" ▸ ") + QString::fromUtf8(caption)
                    : QString::fromUtf8(caption);
}

QColor toolColour(int index)
{
    static const QColor colours[] = {QColor(0x16, 0xA0, 0x85), QColor(0x27, 0x80, 0xB9), QColor(0x8E, 0x44, 0xAD),
                                     QColor(0xD3, 0x54, 0x00), QColor(0xC0, 0x39, 0x2B), QColor(0x2C, 0x3E, 0x50)};
    return colours[index % 6];
}

} // namespace

TfrmMain::TfrmMain(const ProgramFolder &folder, TfrmDM &dm, QWidget *parent)
    : QMainWindow(parent), m_folder(folder), m_dm(dm), m_values(dm.values()),
      m_context{dm, dm.values(), folder, [this] { mySum(); }, [this](QWidget *w) { showChild(w); },
                [this](bool visible) { m_dm.myShow(visible); },
                [this](const QString &caption) { setWindowTitle(caption); }, [] { QApplication::exit(0); },
                [this] { return printer(); }}
{
    setWindowTitle(QStringLiteral("Orvalo记账软件"));
    QCoreApplication::instance()->installEventFilter(new ReturnFocus(this));
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(0xEE, 0xF3, 0xF8));
    setCentralWidget(m_mdi);
    m_dashboard = new DashboardView(m_mdi->viewport());
    m_dashboard->move(40, 30);
    m_dashboard->adjustSize();
    m_sound = new SoundPlayer(this);
    buildMenus();
    buildStatusBar();
    connect(&m_dm, &TfrmDM::bookMenusVisible, this, &TfrmMain::onBookMenusVisible);
}

TfrmMain::~TfrmMain()
{
    delete m_printer;
}

void TfrmMain::buildMenus()
{
    QMenu *current = nullptr;
    QString currentName;
    int toolIndex = 0;
    QHash<QString, QAction *> toolActions;
    for (const MenuRow &row : MenuTable) {
        const QString menuName = QString::fromUtf8(row.menu);
        if (menuName != currentName) {
            current = menuBar()->addMenu(menuName);
            m_menus.insert(menuName, current);
            currentName = menuName;
        }
        QMenu *target = current;
        if (*row.submenu) {
            const QString subName = QString::fromUtf8(row.submenu);
            target = m_menus.value(subName);
            if (!target) {
                target = current->addMenu(subName);
                m_menus.insert(subName, target);
            }
        }
        if (QLatin1String(row.caption) == QLatin1String("-")) {
            target->addSeparator();
            continue;
        }
        QAction *action = target->addAction(QString::fromUtf8(row.caption));
        if (row.ctrl)
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(QChar::fromLatin1(row.ctrl))));
        if (*row.toolbar) {
            action->setIconText(QString::fromUtf8(row.toolbar));
            action->setIcon(Icons::icon(QString::fromUtf8(row.toolbar).left(1), toolColour(toolIndex++)));
            toolActions.insert(QString::fromUtf8(row.toolbar), action);
        }
        action->setEnabled(false); // until its window exists
        m_commands.insert(menuKey(row.submenu, row.caption), action);
    }
    for (const char *item : BookItems)
        m_bookItems << m_commands.value(QString::fromUtf8(item));

    auto *home = new QAction(Icons::icon(QStringLiteral("主"), toolColour(5)), QStringLiteral("主界面"), this);
    home->setEnabled(false);
    m_commands.insert(QStringLiteral("主界面"), home);
    toolActions.insert(QStringLiteral("主界面"), home);

    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    for (const char *button : ToolbarOrder) {
        if (!*button) {
            m_toolBar->addSeparator();
            continue;
        }
        m_toolBar->addAction(toolActions.value(QString::fromUtf8(button)));
    }

    bind(QStringLiteral("关闭账簿 &C"), [this] { closeBook(); }, false);
    bind(QStringLiteral("打印设置 &P"), [this] { N_PrintSetup(); });
    bind(QStringLiteral("退出 &X"), [this] { close(); }, false);
    bind(QStringLiteral("计算器 &P"), [this] {
        if (!Desktop::startCalculator())
            Messages::info(this, QStringLiteral("没有找到计算器程序！"));
    });
    bind(QStringLiteral("帮助 &H"), [] { Desktop::openWebPage(QStringLiteral("help/qvxyhsc.htm")); }, false);
    bind(QStringLiteral("Orvalo网站 &W"), [] { Desktop::openWebPage(QStringLiteral("qvx/")); }, false);
    bind(QStringLiteral("软件升级 &U"), [this] { startUpdater(); }, false);
    bind(QStringLiteral("关于... &A"), [this] {
        TfrmAbout about(this);
        about.exec();
    });
    bind(QStringLiteral("主界面"), [] {});
    bindWindowCommands(*this);
    bindDashboardPictures(*this);
    for (QAction *top : menuBar()->actions())
        disableIfEmpty(top->menu());
}

// A menu none of whose commands can run yet is disabled itself, submenus first.
bool TfrmMain::disableIfEmpty(QMenu *menu)
{
    bool any = false;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu *sub = action->menu())
            any = disableIfEmpty(sub) || any;
        else
            any = action->isEnabled() || any;
    }
    menu->menuAction()->setEnabled(any);
    return any;
}

void TfrmMain::bind(const QString &caption, std::function<void()> handler, bool closesChildren)
{
    QAction *action = m_commands.value(caption);
    Q_ASSERT(action);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler), closesChildren] {
        if (closesChildren)
            myfrmClose();
        guarded(this, handler);
    });
}

void TfrmMain::buildStatusBar()
{
    for (int i = 0; i < 3; ++i) {
        auto *panel = new ElidedLabel(this);
        statusBar()->addWidget(panel, i == 2 ? 1 : 0); // the figures take the spare width
        m_statusPanels << panel;
    }
    setPanelText(m_statusPanels[0], QStringLiteral("Orvalo记账软件"));
    statusBar()->installEventFilter(new StatusWidth(m_statusPanels, this));
}

QLabel *TfrmMain::statusPanel(int index) const
{
    return m_statusPanels.value(index);
}

bool TfrmMain::FormCreate()
{
    if (m_values.TodayText.isEmpty()) // tests fix the day beforehand
        m_values.TodayText = RunTimeValues::dateText(QDate::currentDate());
    if (m_folder.isFresh())
        m_folder.createDatabase();
    if (!QFile::exists(m_folder.databasePath())) {
        Messages::info(this, QStringLiteral("Orvalo 的 数据库文件 不存在，请尽快与我们联系！"));
        Desktop::openWebPage(QStringLiteral("qvx/"));
        return false;
    }
    m_dm.openDatabase(m_folder.databasePath());
    m_dm.myShow(false);
    openBookDialogAtStart(*this);
    m_folder.tidyUpdaterLeftovers();

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableGeometry().height() < 630) {
        setWindowState(Qt::WindowMaximized);
    } else {
        resize(1024, 618);
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }
    return true;
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        guarded(this, [this] { FormShow(); });
    }
}

void TfrmMain::FormShow()
{
    mySum();
    setPanelText(m_statusPanels[1], LunarCalendar::dateLine(m_values.today()));
    shareStatusWidth(m_statusPanels);
    if (!m_values.hasBook() || Plans(m_dm).dueTotals().count == 0)
        return;
    if (m_values.DefaultItems.TX_M)
        m_sound->play(m_folder.soundPath());
    if (m_values.DefaultItems.TX_T) {
        TfrmPlan_Now dialog(m_context, this);
        dialog.exec();
    }
}

void TfrmMain::mySum()
{
    // Called from the slots of many windows (the open-book dialog among them): an error escaping
    // from here would unwind through Qt's event loop and bring the program down. It shows where
    // the figures would be instead.
    try {
        const Dashboard figures = Dashboard::compute(m_dm.db(), m_values.CurrentBook);
        m_dashboard->show(figures);
        setPanelText(m_statusPanels[2], figures.statusText());
    } catch (const std::runtime_error &e) { // DbError, or a refusal in the system's words
        const QString message = QString::fromUtf8(e.what());
        m_dashboard->showError(message);
        setPanelText(m_statusPanels[2], message);
    }
    shareStatusWidth(m_statusPanels);
}

void TfrmMain::myfrmClose()
{
    m_mdi->closeAllSubWindows();
}

// Without a row in the table, opens the window where one is entered and says so.
bool TfrmMain::requireRow(const char *table, const QString &command, const QString &message)
{
    const bool none = !m_dm.db().scalarInt(
        QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? LIMIT 1").arg(QLatin1String(table)), m_values.CurrentBook);
    if (!none)
        return false;
    myfrmClose();
    if (QAction *open = this->command(command); open && open->isEnabled())
        open->trigger();
    Messages::info(this, message);
    return true;
}

bool TfrmMain::myCheckF()
{
    return requireRow("SFamily", QStringLiteral("家庭成员 &F"), QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！"));
}

bool TfrmMain::myCheckA()
{
    return requireRow("SAccount", QStringLiteral("账户管理 &A"), QStringLiteral("您还没有录入 账户名称，请先录入 账户名称！"));
}

void TfrmMain::showChild(QWidget *window)
{
    myfrmClose();
    window->setAttribute(Qt::WA_DeleteOnClose);
    preferOwnMnemonics(window);
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window closed by its own button takes its frame with it. Queued: a frame closed by its
    // close box deletes the window while being destroyed itself, and that call is then dropped.
    connect(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    focusFirst(window);
}

QPrinter *TfrmMain::printer()
{
    if (!m_printer)
        m_printer = new QPrinter(QPrinter::HighResolution);
    return m_printer;
}

void TfrmMain::N_PrintSetup()
{
    QPrintDialog dialog(printer(), this);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    dialog.exec();
}

void TfrmMain::onBookMenusVisible(bool visible)
{
    for (const char *name : BookMenus)
        m_menus.value(QString::fromUtf8(name))->menuAction()->setVisible(visible);
    for (QAction *item : std::as_const(m_bookItems))
        item->setVisible(visible);
    // The separators between the hidden items go with them.
    for (QAction *action : m_menus.value(QString::fromUtf8(BookMenu))->actions())
        if (action->isSeparator())
            action->setVisible(visible);
    m_toolBar->setEnabled(visible);
}

void TfrmMain::closeBook()
{
    // The working windows close while their book is still open (they refresh the dashboard).
    myfrmClose();
    m_dm.myShow(false);
    m_values.CurrentBook.clear();
    mySum();
}

void TfrmMain::startUpdater()
{
    myfrmClose();
    const QString updater = m_folder.updaterPath();
    if (QFileInfo(updater).isFile()) {
        if (Desktop::startProgram(updater)) {
            QApplication::exit(0);
            return;
        }
    }
    Messages::info(this, QStringLiteral("Update.exe 不存在，请下载后，解压到 Orvalo 文件夹里。"));
    Desktop::openWebPage(QStringLiteral("qvx/update/update.zip"));
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (Messages::ask(this, QStringLiteral("确认要退出 Orvalo记账软件 吗？  ^_^  "), QStringLiteral("确认退出"))) {
        myfrmClose();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace orvalo
