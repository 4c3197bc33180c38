/*
 * Runs the main window: a table of menu rows becomes actions, bind gives an action its handler and
 * enables it, and showChild puts one working window at a time over the dashboard. Construction
 * builds menus, status bar and sync driver in that order; FormCreate then opens the database
 * before the window is shown, and FormShow does the first-show work. Working windows reach back
 * through the callbacks in m_context, mostly to refresh the figures with mySum. Opening or closing
 * a book arrives as bookMenusVisible, which shows or hides the menus and informs the sync driver.
 */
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
#include "core/ui/ListFrame.h"
#include "entries/EntryWindow.h"
#include "sync/ui/SyncDriver.h"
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
    // Visibility is asked relative to the window, so a widget counts even if an outer parent is
    // not on screen yet, while one on a hidden page does not.
    const auto usable = [window](QWidget *w) {
        return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    for (QAbstractItemView *list : window->findChildren<QAbstractItemView *>())
        if (usable(list)) {
            list->setFocus(Qt::OtherFocusReason);
            return;
        }
    // The focus chain is a ring, so the walk ends on coming back to the window. It may also pass
    // through widgets outside the window, which the ancestor test skips.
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
        // Installed on the application, this filter sees the events of all its objects, so the
        // cheap type test comes first. It returns false throughout: it watches and never consumes
        // an event.
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto *closing = static_cast<QWidget *>(watched);
        if (!closing->isWindow() || !closing->isModal() || !closing->parentWidget())
            return false;
        // Activation waits for the next pass of the event loop, when the hide has been dealt with.
        // By then the owner may have been deleted, which the QPointer reveals, or another modal
        // box may be up, which keeps the keyboard.
        QPointer<QWidget> owner = closing->parentWidget()->window();
        QTimer::singleShot(0, this, [owner] {
            if (owner && owner->isVisible() && !QApplication::activeModalWidget())
                owner->activateWindow();
        });
        return false;
    }
};

// The status bar's panels (program name, date, figures, sync state) share its width: the figures
// first, then the sync state, then the date, and the name takes what is left. Every panel can shrink to
// a few characters, elided, so no width makes them overlap; a hidden panel takes nothing.
void shareStatusWidth(const QList<QLabel *> &panels)
{
    // Indexes into the panel list, most important first. Example with 600 to share and a minimum
    // of 40 each, where figures want 400, sync 150, date 200 and name 120: the figures take 400,
    // leaving 200; sync gets 200 - 80 = 120; the date gets 80 - 40 = 40; the name gets the last
    // 40.
    static constexpr int Priority[] = {2, 3, 1, 0};
    const auto shown = [&](int i) { return i < panels.size() && !panels[i]->isHidden(); };
    const auto want = [&](int i) { return shown(i) ? panels[i]->sizeHint().width() : 0; };
    const auto least = [&](int i) { return shown(i) ? panels[i]->minimumSizeHint().width() : 0; };
    int room = 0; // what the bar's layout gives them together
    int leastLeft = 0;
    for (const int i : Priority) {
        room += shown(i) ? panels[i]->width() : 0;
        leastLeft += least(i);
    }
    bool first = true;
    for (const int i : Priority) {
        if (i >= panels.size())
            continue;
        // From here leastLeft is what the panels still to come need at the least, so the current
        // one cannot eat into their minimum.
        leastLeft -= least(i);
        if (first) { // the figures stretch into what the others leave
            // No maximum is set on the figures panel: it has the stretch factor and would
            // otherwise leave a gap in a wide window. Its share is just taken off the room.
            room -= std::min(want(i), room - leastLeft);
            first = false;
            continue;
        }
        // The upper bound is at least the lower one, as std::clamp requires even when a panel
        // wants less than its minimum. A hidden panel gets a maximum of 0, so the width must be
        // shared again after it is shown.
        const int width = std::clamp(room - leastLeft, least(i), std::max(least(i), want(i)));
        panels[i]->setMaximumWidth(width);
        room -= width;
    }
}

// The list holds QLabel pointers and QLabel::setText is not virtual, so the cast is needed to
// reach ElidedLabel's own setText. It is valid because buildStatusBar creates each panel as an
// ElidedLabel.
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
        // Measured later because shareStatusWidth reads the panels' current widths, which still
        // belong to the old size while the resize event is being delivered.
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { shareStatusWidth(m_panels); });
        return false;
    }

private:
    QList<QLabel *> m_panels;
};

// One row of the menu table: the command, its top-level menu, optional submenu, caption, Ctrl
// shortcut and toolbar button.
struct MenuRow
{
    // Also the value that everyCommandOnce stops before, so separators are never counted as
    // commands.
    MenuCommand id = MenuCommand::Count; // none for a separator
    const char *menu;
    const char *submenu;
    const char *caption; // "-" for a separator
    // 0 means no shortcut; an empty toolbar text below means no button.
    char ctrl = 0;
    const char *toolbar = "";
};

// Used both by the table rows and by onBookMenusVisible to find the menu again, so the two cannot
// drift apart.
constexpr const char *BookMenu = "账簿【&Z】";

// Order matters. buildMenus opens a new top-level menu whenever the menu text differs from the row
// before, so the rows of one menu must stay together; a stray row further down would create a
// second menu of the same name. A submenu appears where its first row stands, and the toolbar
// colours follow the order of the rows that have a button.
constexpr MenuRow MenuTable[] = {
    {.id = MenuCommand::NewBook, .menu = BookMenu, .submenu = "", .caption = "新建账簿 &N"},
    {.id = MenuCommand::OpenBook, .menu = BookMenu, .submenu = "", .caption = "打开账簿 &O"},
    {.id = MenuCommand::CloseBook, .menu = BookMenu, .submenu = "", .caption = "关闭账簿 &C"},
    {.id = MenuCommand::ManageBooks, .menu = BookMenu, .submenu = "", .caption = "账簿管理 &B"},
    {.id = MenuCommand::ChangePassword, .menu = BookMenu, .submenu = "", .caption = "修改密码 &S"},
    {.menu = BookMenu, .submenu = "", .caption = "-"},
    {.id = MenuCommand::PrintSetup, .menu = BookMenu, .submenu = "", .caption = "打印设置 &P"},
    {.menu = BookMenu, .submenu = "", .caption = "-"},
    {.id = MenuCommand::Backup, .menu = BookMenu, .submenu = "", .caption = "备份数据 &D"},
    {.id = MenuCommand::Restore, .menu = BookMenu, .submenu = "", .caption = "数据恢复 &R"},
    {.menu = BookMenu, .submenu = "", .caption = "-"},
    {.id = MenuCommand::SyncSettings, .menu = BookMenu, .submenu = "", .caption = "同步设置… &Y"},
    {.id = MenuCommand::SyncNow, .menu = BookMenu, .submenu = "", .caption = "立即同步 &U"},
    {.id = MenuCommand::SyncConflicts, .menu = BookMenu, .submenu = "", .caption = "同步冲突… &K"},
    {.menu = BookMenu, .submenu = "", .caption = "-"},
    {.id = MenuCommand::Quit, .menu = BookMenu, .submenu = "", .caption = "退出 &X"},
    {.id = MenuCommand::Members, .menu = "基础设置【&B】", .submenu = "", .caption = "家庭成员 &F", .toolbar = "家庭成员"},
    {.id = MenuCommand::Counterparties, .menu = "基础设置【&B】", .submenu = "", .caption = "往来人员 &P"},
    {.id = MenuCommand::Accounts, .menu = "基础设置【&B】", .submenu = "", .caption = "账户管理 &A", .toolbar = "账户管理"},
    {.menu = "基础设置【&B】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::IncomeCategories, .menu = "基础设置【&B】", .submenu = "", .caption = "收入类别 &I"},
    {.id = MenuCommand::ExpenseCategories, .menu = "基础设置【&B】", .submenu = "", .caption = "支出类别 &O"},
    {.id = MenuCommand::InvestmentCategories, .menu = "基础设置【&B】", .submenu = "", .caption = "投资分类 &T"},
    {.menu = "基础设置【&B】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::Reminders, .menu = "基础设置【&B】", .submenu = "", .caption = "提醒设置 &W"},
    {.id = MenuCommand::SortSettings, .menu = "基础设置【&B】", .submenu = "", .caption = "排序设置 &X"},
    {.id = MenuCommand::DefaultItems, .menu = "基础设置【&B】", .submenu = "", .caption = "默认项设置 &M"},
    {.id = MenuCommand::Income, .menu = "记账【&W】", .submenu = "", .caption = "收入 &I", .ctrl = 'I', .toolbar = "收入"},
    {.id = MenuCommand::Expense, .menu = "记账【&W】", .submenu = "", .caption = "支出 &O", .ctrl = 'O', .toolbar = "支出"},
    {.id = MenuCommand::Transfer, .menu = "记账【&W】", .submenu = "", .caption = "账户转账 &A", .ctrl = 'A', .toolbar = "转账"},
    {.menu = "记账【&W】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::Debt, .menu = "记账【&W】", .submenu = "", .caption = "债务 &B", .ctrl = 'B', .toolbar = "债务"},
    {.id = MenuCommand::Credit, .menu = "记账【&W】", .submenu = "", .caption = "债权 &D", .ctrl = 'D', .toolbar = "债权"},
    {.id = MenuCommand::Investment, .menu = "记账【&W】", .submenu = "", .caption = "投资 &T", .ctrl = 'T', .toolbar = "投资"},
    {.id = MenuCommand::NewPlan, .menu = "计划【&P】", .submenu = "", .caption = "新建计划 &N", .toolbar = "新建计划"},
    {.id = MenuCommand::ViewPlans, .menu = "计划【&P】", .submenu = "", .caption = "查看计划 &V", .toolbar = "查看计划"},
    {.id = MenuCommand::ExecutePlans, .menu = "计划【&P】", .submenu = "", .caption = "执行计划 &M"},
    {.id = MenuCommand::TodaysPlans, .menu = "计划【&P】", .submenu = "", .caption = "今日计划 &D", .toolbar = "今日计划"},
    {.id = MenuCommand::ImportIncome, .menu = "导入【&D】", .submenu = "", .caption = "收入导入 &I"},
    {.id = MenuCommand::ImportExpense, .menu = "导入【&D】", .submenu = "", .caption = "支出导入 &O"},
    {.id = MenuCommand::ImportTransfers, .menu = "导入【&D】", .submenu = "", .caption = "账户转账导入 &A"},
    {.id = MenuCommand::ImportDebts, .menu = "导入【&D】", .submenu = "", .caption = "债务导入 &B"},
    {.id = MenuCommand::ImportCredits, .menu = "导入【&D】", .submenu = "", .caption = "债权导入 &D"},
    {.id = MenuCommand::ImportInvestments, .menu = "导入【&D】", .submenu = "", .caption = "投资导入 &T"},
    {.id = MenuCommand::ImportBill, .menu = "导入【&D】", .submenu = "", .caption = "账单导入 &Z"},
    {.id = MenuCommand::ImportStatement, .menu = "导入【&D】", .submenu = "", .caption = "银行流水导入 &Y"},
    {.id = MenuCommand::AccountQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "账户查询 &X"},
    {.id = MenuCommand::MonthlyReport, .menu = "报表中心【&R】", .submenu = "收支报表 &F", .caption = "月报表 &M"},
    {.id = MenuCommand::YearlyReport, .menu = "报表中心【&R】", .submenu = "收支报表 &F", .caption = "年报表 &Y"},
    {.id = MenuCommand::Statistics, .menu = "报表中心【&R】", .submenu = "", .caption = "收支统计表 &R", .toolbar = "收支统计"},
    {.id = MenuCommand::IncomeAnalysis, .menu = "报表中心【&R】", .submenu = "收支分析 &E", .caption = "收入分析 &I"},
    {.id = MenuCommand::ExpenseAnalysis, .menu = "报表中心【&R】", .submenu = "收支分析 &E", .caption = "支出分析 &Q"},
    {.id = MenuCommand::OpenAmountStatistics, .menu = "报表中心【&R】", .submenu = "", .caption = "债务债权统计表 &Z"},
    {.menu = "报表中心【&R】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::IncomeQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "收入查询 &I"},
    {.id = MenuCommand::ExpenseQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "支出查询 &O"},
    {.id = MenuCommand::TransferQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "转账查询 &A"},
    {.id = MenuCommand::DebtQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "债务查询 &B"},
    {.id = MenuCommand::RepaymentQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "还债记录查询 &H"},
    {.id = MenuCommand::CreditQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "债权查询 &D"},
    {.id = MenuCommand::CollectionQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "收债记录查询 &S"},
    {.id = MenuCommand::InvestmentQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "投资查询 &T"},
    {.id = MenuCommand::ReturnQuery, .menu = "报表中心【&R】", .submenu = "", .caption = "收益记录查询 &Y"},
    {.menu = "报表中心【&R】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::IncomeByCategory, .menu = "报表中心【&R】", .submenu = "收入月报表 &C", .caption = "按收入类别 &T"},
    {.id = MenuCommand::IncomeByAccount, .menu = "报表中心【&R】", .submenu = "收入月报表 &C", .caption = "按账户名称 &A"},
    {.id = MenuCommand::IncomeByMember, .menu = "报表中心【&R】", .submenu = "收入月报表 &C", .caption = "按家庭成员 &F"},
    {.id = MenuCommand::ExpenseByCategory, .menu = "报表中心【&R】", .submenu = "支出月报表 &G", .caption = "按支出类别 &T"},
    {.id = MenuCommand::ExpenseByAccount, .menu = "报表中心【&R】", .submenu = "支出月报表 &G", .caption = "按账户名称 &A"},
    {.id = MenuCommand::ExpenseByMember, .menu = "报表中心【&R】", .submenu = "支出月报表 &G", .caption = "按家庭成员 &F"},
    {.menu = "报表中心【&R】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::FundFlowLog, .menu = "报表中心【&R】", .submenu = "", .caption = "资金流动日志 &L"},
    {.id = MenuCommand::Calculator, .menu = "工具【&T】", .submenu = "", .caption = "计算器 &P"},
    {.id = MenuCommand::ReminderSound, .menu = "工具【&T】", .submenu = "", .caption = "提醒声音设置 &S"},
    {.id = MenuCommand::Help, .menu = "帮助【&H】", .submenu = "", .caption = "帮助 &H", .toolbar = "帮助"},
    {.id = MenuCommand::WebSite, .menu = "帮助【&H】", .submenu = "", .caption = "Orvalo网站 &W"},
    {.id = MenuCommand::Update, .menu = "帮助【&H】", .submenu = "", .caption = "软件升级 &U"},
    {.menu = "帮助【&H】", .submenu = "", .caption = "-"},
    {.id = MenuCommand::About, .menu = "帮助【&H】", .submenu = "", .caption = "关于... &A"},
};

// Every command but 主界面 (a toolbar button alone) has exactly one row.
constexpr bool everyCommandOnce()
{
    // The home command starts at 1 because it has no row, so giving it one would make 2 and stop
    // the build, just as a missing or doubled row does for another command.
    for (int id = 0; id < int(MenuCommand::Count); ++id) {
        int rows = MenuCommand(id) == MenuCommand::Home ? 1 : 0;
        for (const MenuRow &row : MenuTable)
            rows += row.id == MenuCommand(id) ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(everyCommandOnce(), "each menu command needs exactly one row of the menu table");

// Menus hidden while no book is open.
const char *const BookMenus[] = {"基础设置【&B】", "记账【&W】", "计划【&P】", "导入【&D】", "报表中心【&R】", "工具【&T】"};
// Items of "账簿" from "关闭账簿" to "数据恢复".
// The sync group needs an open book too.
const MenuCommand BookItems[] = {MenuCommand::CloseBook,    MenuCommand::ManageBooks, MenuCommand::ChangePassword,
                                 MenuCommand::PrintSetup,   MenuCommand::Backup,      MenuCommand::Restore,
                                 MenuCommand::SyncSettings, MenuCommand::SyncNow,     MenuCommand::SyncConflicts};

// Toolbar buttons in their order; "" is a separator. "主界面" has no menu item.
const char *const ToolbarOrder[] = {"家庭成员", "账户管理", "", "收入", "支出", "转账", "债务", "债权", "投资", "",
                                    "新建计划", "查看计划", "今日计划", "", "收支统计", "", "主界面", "帮助"};

// The income report by account becomes "收入月报表 &C ▸ 按账户名称 &A", distinct from the expense one. A
// command directly in a top menu is keyed by its caption alone, mnemonic included, so those
// captions must differ across menus.
QString menuKey(const char *submenu, const char *caption)
{
    // Submenu items share captions ("按账户名称 &A"), so they are keyed with their submenu.
    return *submenu ? QString::fromUtf8(submenu) + QStringLiteral(" ▸ ") + QString::fromUtf8(caption)
                    : QString::fromUtf8(caption);
}

// Colours repeat after six: index 6, the 债权 button, gets 6 % 6 = 0, the same as 家庭成员. The divisor
// must match the length of the list, and the index must not be negative.
QColor toolColour(int index)
{
    static const QColor colours[] = {QColor(0x16, 0xA0, 0x85), QColor(0x27, 0x80, 0xB9), QColor(0x8E, 0x44, 0xAD),
                                     QColor(0xD3, 0x54, 0x00), QColor(0xC0, 0x39, 0x2B), QColor(0x2C, 0x3E, 0x50)};
    return colours[index % 6];
}

} // namespace

// The context carries the window's services to the other windows as callbacks that capture this,
// so they may be called only while the main window lives.
TfrmMain::TfrmMain(const ProgramFolder &folder, TfrmDM &dm, QWidget *parent)
    : QMainWindow(parent), m_folder(folder), m_dm(dm), m_values(dm.values()),
      m_context{dm, dm.values(), folder, [this] { mySum(); }, [this](QWidget *w) { showChild(w); },
                [this](bool visible) { m_dm.myShow(visible); },
                [this](const QString &caption) { setWindowTitle(caption); }, [] { QApplication::exit(0); },
                [this] { return printer(); }}
{
    setWindowTitle(QStringLiteral("Orvalo记账软件"));
    // Owned by this window, the filter is deleted with it, and Qt then drops it from the
    // application.
    QCoreApplication::instance()->installEventFilter(new ReturnFocus(this));
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(0xEE, 0xF3, 0xF8));
    setCentralWidget(m_mdi);
    // A child of the MDI area's viewport, the dashboard lies on the background and a maximised
    // working window covers it. No layout manages it there, hence the explicit move and
    // adjustSize.
    m_dashboard = new DashboardView(m_mdi->viewport());
    m_dashboard->move(40, 30);
    m_dashboard->adjustSize();
    m_sound = new SoundPlayer(this);
    buildMenus();
    buildStatusBar();
    // onBookMenusVisible uses m_sync, so this signal must not be raised before the driver is
    // created on the next line.
    connect(&m_dm, &TfrmDM::bookMenusVisible, this, &TfrmMain::onBookMenusVisible);
    // Needs the fourth status panel, so it has to come after buildStatusBar. The callback lets the
    // driver have the open window read its rows again.
    m_sync = new SyncDriver(m_context, m_statusPanels[3], [this] { refreshOpenWindow(); }, SyncDriver::Timing{}, this);
    // These commands are bound after buildMenus has already disabled the empty menus; their menu
    // is enabled regardless, since it also holds 关闭账簿 and 退出.
    bindSyncCommands(*this, *m_sync);
    connect(m_sync, &SyncDriver::statusShown, this, [this] {
        QTimer::singleShot(0, this, [this] { shareStatusWidth(m_statusPanels); });
    });
}

TfrmMain::~TfrmMain()
{
    // QPrinter is not a QObject, so no parent would delete it. The pointer is null if printing was
    // never asked for, and deleting null does nothing.
    delete m_printer;
}

// Works in three passes: the table gives menus and disabled actions, ToolbarOrder puts the same
// actions on the toolbar, and the binds enable what can run. Menu item and button share one
// QAction, so enabling or hiding it affects both.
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
            // The first row naming a submenu creates it and later rows find it here. Top menus and
            // submenus share this map, so their names must not collide.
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
            // The toolbar shows the icon text, so the button can read 转账 while the menu item keeps
            // its longer caption and mnemonic.
            action->setIconText(QString::fromUtf8(row.toolbar));
            action->setIcon(Icons::icon(QString::fromUtf8(row.toolbar).left(1), toolColour(toolIndex++)));
            toolActions.insert(QString::fromUtf8(row.toolbar), action);
        }
        action->setEnabled(false); // until its window exists
        m_commands.insert(menuKey(row.submenu, row.caption), action);
        m_byId.insert(row.id, action);
    }
    // Looked up after the loop, when the actions of all the rows exist.
    for (const MenuCommand item : BookItems)
        m_bookItems << m_byId.value(item);

    // Has no menu row, so it is entered by hand in the same maps; bind and the toolbar then treat
    // it like the others.
    auto *home = new QAction(Icons::icon(QStringLiteral("主"), toolColour(5)), QStringLiteral("主界面"), this);
    home->setEnabled(false);
    m_commands.insert(QStringLiteral("主界面"), home);
    m_byId.insert(MenuCommand::Home, home);
    toolActions.insert(QStringLiteral("主界面"), home);

    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    for (const char *button : ToolbarOrder) {
        if (!*button) {
            m_toolBar->addSeparator();
            continue;
        }
        // The names in ToolbarOrder must match the toolbar texts of the table exactly, as a name
        // not found here gives a null action.
        m_toolBar->addAction(toolActions.value(QString::fromUtf8(button)));
    }

    // The commands passing false keep the working windows as they are at first: closeBook and
    // startUpdater close them themselves, 退出 asks before closing anything, and the web pages do
    // not concern them.
    bind(MenuCommand::CloseBook, [this] { closeBook(); }, false);
    bind(MenuCommand::PrintSetup, [this] { N_PrintSetup(); });
    bind(MenuCommand::Quit, [this] { close(); }, false);
    bind(MenuCommand::Calculator, [this] {
        if (!Desktop::startCalculator())
            Messages::info(this, QStringLiteral("没有找到计算器程序！"));
    });
    bind(MenuCommand::Help, [] { Desktop::openWebPage(QStringLiteral("help/qvxyhsc.htm")); }, false);
    bind(MenuCommand::WebSite, [] { Desktop::openWebPage(QStringLiteral("qvx/")); }, false);
    bind(MenuCommand::Update, [this] { startUpdater(); }, false);
    bind(MenuCommand::About, [this] {
        TfrmAbout about(this);
        about.exec();
    });
    // The handler is empty because returning to the dashboard is nothing more than closing the
    // windows over it, which bind does before the handler runs.
    bind(MenuCommand::Home, [] {});
    bindWindowCommands(*this);
    bindDashboardPictures(*this);
    // Must follow the binds, because an action's enabled state is what tells whether its menu has
    // anything to offer.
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
        // The recursive call stands before the || on purpose: with "any ||" in front, a submenu
        // after an enabled item would be skipped and keep its old state.
        if (QMenu *sub = action->menu())
            any = disableIfEmpty(sub) || any;
        else
            any = action->isEnabled() || any;
    }
    menu->menuAction()->setEnabled(any);
    return any;
}

// Enables the command and runs the handler on each trigger, through guarded. Bind an id once: a
// second call adds a connection instead of replacing the first, and both handlers would run.
void TfrmMain::bind(MenuCommand id, std::function<void()> handler, bool closesChildren)
{
    // Every id has its action (the menu table is checked at build time).
    QAction *action = m_byId.value(id);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler), closesChildren] {
        if (closesChildren)
            myfrmClose();
        guarded(this, handler);
    });
}

// The order of creation fixes the meaning of the indexes used elsewhere: 0 name, 1 date, 2
// figures, 3 sync state. The name is filled in here, the date by FormShow and the figures by
// mySum.
void TfrmMain::buildStatusBar()
{
    for (int i = 0; i < 4; ++i) {
        auto *panel = new ElidedLabel(this);
        statusBar()->addWidget(panel, i == 2 ? 1 : 0); // the figures take the spare width
        m_statusPanels << panel;
    }
    setPanelText(m_statusPanels[0], QStringLiteral("Orvalo记账软件"));
    statusBar()->installEventFilter(new StatusWidth(m_statusPanels, this));
}

// An index outside the list gives null rather than failing.
QLabel *TfrmMain::statusPanel(int index) const
{
    return m_statusPanels.value(index);
}

// Runs before the window is shown. A false result makes AccountApp::start return false too, so the
// main window never appears.
bool TfrmMain::FormCreate()
{
    if (m_values.TodayText.isEmpty()) // tests fix the day beforehand
        m_values.TodayText = RunTimeValues::dateText(QDate::currentDate());
    // Creation comes before the existence test below, so a fresh folder passes it, and a creation
    // that left no file is still caught.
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
    // With 629 rows available the window is maximised; with 630 it gets its fixed size of 1024 ×
    // 618.
    if (screen && screen->availableGeometry().height() < 630) {
        setWindowState(Qt::WindowMaximized);
    } else {
        // The size is set first because centring uses it: on an available area of 1920 × 1040 at
        // the origin the centres are (959, 519) and (511, 308), so the window moves to (448, 211).
        resize(1024, 618);
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }
    return true;
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance when a hidden window is shown once more, but FormShow
    // is for the first one. The flag is set before the call because FormShow may run a dialog,
    // whose event loop could deliver another show event.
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
    // The book is tested first, so plans are not queried without one. With nothing due there is
    // neither sound nor dialog.
    if (!m_values.hasBook() || Plans(m_dm).dueTotals().count == 0)
        return;
    // The two settings are independent. The sound is started first, since exec below does not
    // return until the dialog is closed.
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
        // Computed completely before a label is touched, so a failure cannot leave new figures
        // beside old ones.
        const Dashboard figures = Dashboard::compute(m_dm.db(), m_values.CurrentBook);
        m_dashboard->show(figures);
        setPanelText(m_statusPanels[2], figures.statusText());
    } catch (const std::runtime_error &e) { // DbError, or a refusal in the system's words
        const QString message = QString::fromUtf8(e.what());
        m_dashboard->showError(message);
        setPanelText(m_statusPanels[2], message);
    }
    // Either text may be longer or shorter than the last, so the panels' shares are worked out
    // again in both cases.
    shareStatusWidth(m_statusPanels);
}

// Each child is asked to close and may refuse by ignoring its close event; such a window stays
// open, so callers cannot take the area to be empty afterwards.
void TfrmMain::myfrmClose()
{
    m_mdi->closeAllSubWindows();
}

// Without a row in the table, opens the window where one is entered and says so.
bool TfrmMain::requireRow(const char *table, const QString &command, const QString &message)
{
    // Asks for one constant row, so a full table costs no more than a single hit. A table name
    // cannot be bound like the book's name, so it goes into the text and has to be a constant of
    // the program, as both callers pass.
    const bool none = !m_dm.db().scalarInt(
        QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? LIMIT 1").arg(QLatin1String(table)), m_values.CurrentBook);
    if (!none)
        return false;
    myfrmClose();
    // The parameter hides the method of the same name, hence this->. The window is opened before
    // the message, so the box appears over the place where the row is to be entered.
    if (QAction *open = this->command(command); open && open->isEnabled())
        open->trigger();
    Messages::info(this, message);
    return true;
}

// True means that the book has no family member and the caller should stop. The command text must
// equal the menu caption with its mnemonic, so a change in the table has to be repeated here.
bool TfrmMain::myCheckF()
{
    return requireRow("SFamily", QStringLiteral("家庭成员 &F"), QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！"));
}

// The same check for accounts, with the same dependence on the caption in the table.
bool TfrmMain::myCheckA()
{
    return requireRow("SAccount", QStringLiteral("账户管理 &A"), QStringLiteral("您还没有录入 账户名称，请先录入 账户名称！"));
}

void TfrmMain::showChild(QWidget *window)
{
    // One working window at a time: the previous one is closed before the new one is added.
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
    // Comes last, as activating a subwindow can itself move the focus.
    focusFirst(window);
}

// Created on first use and kept, so settings chosen in N_PrintSetup hold for windows that print
// through the context. The pointer stays owned by this window; callers must not delete it.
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
    // The result is not needed: on acceptance the dialog writes the choices into the shared
    // printer itself, and on cancel it leaves them alone.
    dialog.exec();
}

// Menus are found by their text, so a name in BookMenus that differs from the table would give a
// null menu here.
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
    // Disabling the bar as a whole leaves the actions' own enabled state alone, so commands that
    // were never bound stay disabled when a book opens again.
    m_toolBar->setEnabled(visible);
    if (visible)
        m_sync->bookChanged();
    else
        m_sync->bookClosing();
    shareStatusWidth(m_statusPanels);
}

void TfrmMain::refreshOpenWindow()
{
    // showChild keeps one working window, so the active one is the one to refresh; without it
    // there is nothing to do.
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    QWidget *window = sub ? sub->widget() : nullptr;
    if (!window)
        return;
    // Lists read their rows again where they stood; a row being typed is left alone (its save checks
    // that nobody changed it meanwhile).
    guarded(this, [window] {
        // An entry window is refreshed through its own Ref, which is given the current row's id.
        // The return keeps the general loop below from reloading the same list a second time.
        if (auto *entry = qobject_cast<EntryWindow *>(window)) {
            if (entry->frame()->mode() == ListFrame::Mode::Browse)
                entry->Ref(entry->frame()->currentId());
            return;
        }
        for (ListFrame *frame : window->findChildren<ListFrame *>())
            if (frame->mode() == ListFrame::Mode::Browse)
                frame->reload(frame->currentId());
    });
}

void TfrmMain::closeBook()
{
    // The working windows close while their book is still open (they refresh the dashboard).
    myfrmClose();
    // Done while CurrentBook is still set, so whatever reacts to the menus being hidden can still
    // read which book is closing. The figures are recomputed last, after the name is cleared.
    m_dm.myShow(false);
    m_values.CurrentBook.clear();
    mySum();
}

void TfrmMain::startUpdater()
{
    myfrmClose();
    const QString updater = m_folder.updaterPath();
    // A missing file and a program that fails to start both fall through to the same message and
    // download page. On success exit ends the event loop directly, so the question in closeEvent
    // is not asked.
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
    // Nothing has been closed or stopped before the answer, so a refusal leaves the open window
    // and its input as they were.
    if (Messages::ask(this, QStringLiteral("确认要退出 Orvalo记账软件 吗？  ^_^  "), QStringLiteral("确认退出"))) {
        // Windows go first, so that anything they write while closing is there before the sync
        // driver is told that the book closes and is given its limited time to finish.
        myfrmClose();
        // What was written here goes out before the program ends (a folder that hangs is not waited for long).
        m_sync->bookClosing();
        m_sync->finish(10000);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace orvalo
