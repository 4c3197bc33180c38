/*
 * Shows the updater's window and translates between its widgets and the Updater. Button clicks
 * start or cancel work there, and the Updater's signals come back to fill the list, move the bars
 * and set the buttons. List rows and Updater rows share one index, which ticks and state changes
 * rely on. A check ends in checked(), an update in updated() or, when cancelled, in idle(). While
 * m_updating is set the window refuses to close.
 */
#include "update/TfrmUpdate.h"

#include "BuildSettings.h"
#include "core/ui/Desktop.h"
#include "core/ui/Icons.h"
#include "core/ui/Messages.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

namespace orvalo {

using update::Updater;

// The widgets are created without a parent; the layouts give them to the window once attached to
// it, and the window then deletes them.
TfrmUpdate::TfrmUpdate(const ProgramFolder &folder, update::UpdaterSettings settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_updater(folder, std::move(settings)), m_list(new QTreeWidget), m_downloadBar(new QProgressBar),
      m_packagesBar(new QProgressBar), m_check(new QPushButton(QStringLiteral("检测"))),
      m_update(new QPushButton(QStringLiteral("升级"))), m_exit(new QPushButton(QStringLiteral("退出"))),
      m_cancel(new QPushButton(QStringLiteral("取消"))), m_status(new QStatusBar)
{
    setWindowTitle(QStringLiteral("Orvalo升级程序"));

    auto *picture = new QLabel;
    picture->setPixmap(Icons::tile(QStringLiteral("升"), QColor(0x16, 0xA0, 0x85), 64));
    auto *notes = new QVBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("注意：Orvalo升级前，请将 Orvalo 数据备份！")));
    notes->addWidget(new QLabel(QStringLiteral("如有疑问请与我们联系。")));
    // Resolving replaces whatever follows the last slash of the base path: both "a/" and "a/b"
    // lead to "a/qvx/".
    const QString page = QUrl(QString::fromUtf8(build::WebSite)).resolved(QUrl(QStringLiteral("qvx/"))).toString();
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(page.toHtmlEscaped()));
    // The label does not open links by itself, so the click arrives here, and the page is opened
    // from the fixed relative path rather than from the label's text.
    connect(link, &QLabel::linkActivated, this, [] { Desktop::openWebPage(QStringLiteral("qvx/")); });
    notes->addWidget(link);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(notes, 1);

    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"),
                             QStringLiteral("URL"), QStringLiteral("State")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Passes the user's ticks on to the Updater. Writing a state into column 4 raises this signal
    // too, hence the test for column 0, which holds the tick box.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0)
            m_updater.setTicked(m_list->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {m_check, m_update, m_cancel, m_exit})
        buttons->addWidget(button);
    m_update->setEnabled(false);
    m_cancel->setEnabled(false);
    m_status->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_downloadBar);
    layout->addWidget(m_packagesBar);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    for (QProgressBar *bar : {m_downloadBar, m_packagesBar})
        bar->setValue(0);

    // The Updater calls this when it needs a decision about an existing file. An answer other than
    // the three returned in the switch counts as No, which keeps the file.
    m_updater.askReplace = [this](const QString &path) {
        switch (Messages::askForAll(this, QStringLiteral("文件 %1 已经存在，要替换吗？").arg(path),
                                    QStringLiteral("确认替换"))) {
        case Messages::Answer::Yes: return update::ReplaceAnswer::Yes;
        case Messages::Answer::YesToAll: return update::ReplaceAnswer::YesToAll;
        case Messages::Answer::NoToAll: return update::ReplaceAnswer::NoToAll;
        case Messages::Answer::No: break;
        }
        return update::ReplaceAnswer::No;
    };
    connect(&m_updater, &Updater::statusChanged, this, [this](const QString &text) { m_status->showMessage(text); });
    connect(&m_updater, &Updater::rowsChanged, this, &TfrmUpdate::fillList);
    // The row number fits the list because fillList adds items in the order of rows(); a number
    // outside the list yields no item and is ignored.
    connect(&m_updater, &Updater::rowStateChanged, this, [this](int row) {
        if (QTreeWidgetItem *item = m_list->topLevelItem(row))
            item->setText(4, Updater::stateText(m_updater.rows()[row].state));
    });
    connect(&m_updater, &Updater::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Kept in kilobytes: a bar counts in int.
        m_downloadBar->setMaximum(total > 0 ? int(total / 1024) + 1 : 100);
        // An unknown total leaves the bar at 0 of 100. The 1 added to the maximum matters for
        // small files: 500 bytes give 0 + 1 = 1, whereas a maximum of 0 would turn the bar into a
        // busy indicator.
        m_downloadBar->setValue(total > 0 ? int(received / 1024) : 0);
    });
    connect(&m_updater, &Updater::packagesProgress, this, [this](int done, int total) {
        // At least 1, for the same reason: a range of 0 to 0 shows as busy.
        m_packagesBar->setMaximum(qMax(total, 1));
        m_packagesBar->setValue(done);
    });
    connect(&m_updater, &Updater::checked, this, &TfrmUpdate::checked);
    connect(&m_updater, &Updater::updated, this, &TfrmUpdate::updated);
    connect(&m_updater, &Updater::updateCancelled, this, &TfrmUpdate::idle);

    // The buttons are set before check() starts, so that they cannot overwrite what checked() sets
    // at its end. Exit stays enabled, since a check does not block closing.
    connect(m_check, &QPushButton::clicked, this, [this] {
        m_check->setEnabled(false);
        m_update->setEnabled(false);
        m_cancel->setEnabled(true);
        m_updater.check();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        for (QPushButton *button : {m_check, m_update, m_exit})
            button->setEnabled(false);
        m_cancel->setEnabled(true);
        // The ticks are frozen during an update, and m_updating is set before the work starts so
        // that closeEvent already holds the window. Both are undone in idle().
        m_list->setEnabled(false);
        m_updating = true;
        m_updater.update();
    });
    // Cancelling goes straight to the Updater; the buttons change when it reports the end through
    // its signals.
    connect(m_cancel, &QPushButton::clicked, &m_updater, &Updater::cancel);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);

    // The size has to be set before the move, which uses half of it. On a free area of 1920 by
    // 1040 at the origin, the centre (959, 519) minus (309, 219) puts the window at (650, 300).
    resize(620, 440);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TfrmUpdate::statusText() const
{
    return m_status->currentMessage();
}

void TfrmUpdate::fillList()
{
    // Setting the check states below would otherwise raise itemChanged and send each tick back to
    // the Updater while its rows are being read.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const Updater::Row &row : m_updater.rows()) {
        auto *item = new QTreeWidgetItem(m_list, {row.package.name, row.package.size, row.package.date,
                                                  row.package.url, Updater::stateText(row.state)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a tick box once it has a check state, so unticked rows need theirs set as
        // well.
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
    }
    for (int column : {0, 1, 2})
        m_list->resizeColumnToContents(column);
}

void TfrmUpdate::checked(Updater::CheckOutcome outcome)
{
    m_cancel->setEnabled(false);
    if (outcome == Updater::CheckOutcome::NothingNew)
        Messages::info(this, QStringLiteral("没有升级文件列表，Orvalo不用升级！"), QStringLiteral("信息"));
    // Upgrading is possible after a check that listed packages; any other outcome leaves the
    // button off.
    m_update->setEnabled(outcome == Updater::CheckOutcome::Listed);
    m_check->setEnabled(true);
}

void TfrmUpdate::idle()
{
    m_packagesBar->setValue(0);
    for (QPushButton *button : {m_check, m_update, m_exit})
        button->setEnabled(true);
    // Corrects the loop above, which enabled this button too: with no rows there is nothing to
    // install.
    m_update->setEnabled(!m_updater.rows().isEmpty());
    m_cancel->setEnabled(false);
    m_list->setEnabled(true);
    m_updating = false;
}

void TfrmUpdate::updated()
{
    for (const QString &problem : m_updater.problems())
        Messages::error(this, problem);
    // Just the ticked rows decide the message. A row in state Error that was not ticked does not
    // make the update incomplete.
    const bool complete = std::none_of(m_updater.rows().begin(), m_updater.rows().end(), [](const Updater::Row &r) {
        return r.ticked && r.state == Updater::State::Error;
    });
    // Packages that failed keep their old date, so the next check offers them again.
    Messages::info(this,
                   complete ? QStringLiteral("恭喜！恭喜！ Orvalo 升级完成！ ^_^ ")
                            : QStringLiteral("升级没有全部完成：状态为 Error 的升级包没有安装，下次检测时会再次列出。"),
                   QStringLiteral("信息"));
    m_status->showMessage(QStringLiteral("就绪..."));
    // idle() must come before close(), because it clears m_updating and closeEvent would otherwise
    // ignore the request. The follow-up is started first, as Qt by default quits the application
    // when its last window closes.
    idle();
    m_updater.startFollowUp();
    close();
}

void TfrmUpdate::closeEvent(QCloseEvent *event)
{
    // Half an update is worse than none: the window stays until the packages are in place.
    if (m_updating)
        event->ignore();
    else
        event->accept();
}

} // namespace orvalo
