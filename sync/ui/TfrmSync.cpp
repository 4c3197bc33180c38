/*
 * Builds the settings dialog and switches it between two groups, one for starting or joining a
 * household and one for its computers. refresh() picks the group by whether the database has a
 * synced book and refills the table; starting, joining and admitting each call it once they
 * succeed. The code of a waiting computer travels in the table items' UserRole data from refresh()
 * to showSelected() and admitSelected(). Starting runs off the window's thread, and m_busy holds
 * the dialog open until the completion callback clears it.
 */
#include "sync/ui/TfrmSync.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SyncRound.h"
#include "sync/exchange/SyncTask.h"
#include "sync/ui/SyncFolderChoice.h"
#include "sync/ui/SyncMessages.h"
#include "sync/ui/ComputerName.h"
#include "sync/ui/TfrmSyncJoin.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalo {

namespace {

QLineEdit *syncPasswordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    makePasswordEdit(edit);
    // The join dialog has the same limit, so a password set here can also be typed there in full.
    edit->setMaxLength(128);
    return edit;
}

QString contactText(const QDateTime &when)
{
    // A computer that was never in contact has an invalid time, which would otherwise format as an
    // empty cell.
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("从未");
}

} // namespace

TfrmSync::TfrmSync(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("同步设置"));
    auto *layout = new QVBoxLayout(this);

    startGroup = new QGroupBox(QStringLiteral("开始同步"), this);
    auto *startLayout = new QVBoxLayout(startGroup);
    auto *intro = new QLabel(QStringLiteral("把账簿“%1”设为家庭账簿：家里的每台电脑都记在同一个账簿里，"
                                            "通过同步文件夹交换加密的记录。")
                                 .arg(ctx.values.CurrentBook),
                             startGroup);
    intro->setWordWrap(true);
    startLayout->addWidget(intro);
    folder = new SyncFolderChoice(startGroup);
    startLayout->addWidget(folder);
    auto *form = new QFormLayout;
    password = syncPasswordEdit(startGroup);
    confirm = syncPasswordEdit(startGroup);
    form->addRow(QStringLiteral("同步密码："), password);
    form->addRow(QStringLiteral("确认密码："), confirm);
    computerName = computerNameEdit(startGroup);
    form->addRow(QStringLiteral("这台电脑的名称："), computerName);
    startLayout->addLayout(form);
    auto *startRow = new QHBoxLayout;
    joinButton = new QPushButton(QStringLiteral("加入家庭账簿…"), startGroup);
    startButton = new QPushButton(QStringLiteral("开始同步"), startGroup);
    startRow->addWidget(joinButton);
    startRow->addStretch();
    startRow->addWidget(startButton);
    startLayout->addLayout(startRow);
    layout->addWidget(startGroup);

    householdGroup = new QGroupBox(QStringLiteral("家庭账簿"), this);
    auto *householdLayout = new QVBoxLayout(householdGroup);
    thisDevice = new QLabel(householdGroup);
    thisDevice->setWordWrap(true);
    // Selectable because this text contains the computer's own join code while it waits to be
    // admitted.
    thisDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    householdLayout->addWidget(thisDevice);
    devices = new QTableWidget(0, 4, householdGroup);
    devices->setHorizontalHeaderLabels(
        {QStringLiteral("电脑"), QStringLiteral("状态"), QStringLiteral("记录数"), QStringLiteral("最后联系")});
    devices->horizontalHeader()->setStretchLastSection(true);
    devices->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    devices->verticalHeader()->hide();
    devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    devices->setSelectionMode(QAbstractItemView::SingleSelection);
    devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    householdLayout->addWidget(devices);
    code = new QLabel(householdGroup);
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    householdLayout->addWidget(code);
    auto *householdRow = new QHBoxLayout;
    admitButton = new QPushButton(QStringLiteral("允许这台电脑加入"), householdGroup);
    syncButton = new QPushButton(QStringLiteral("立即同步"), householdGroup);
    householdRow->addWidget(admitButton);
    householdRow->addStretch();
    householdRow->addWidget(syncButton);
    householdLayout->addLayout(householdRow);
    layout->addWidget(householdGroup);

    auto *bottom = new QHBoxLayout;
    quitButton = new QPushButton(QStringLiteral("退出"), this);
    bottom->addStretch();
    bottom->addWidget(quitButton);
    layout->addLayout(bottom);

    connect(startButton, &QPushButton::clicked, this, &TfrmSync::start);
    connect(joinButton, &QPushButton::clicked, this, [this] {
        TfrmSyncJoin join(m_ctx, this);
        join.exec();
        // The book is tested, not the result of exec(): after a successful join, closing the
        // window by its title bar still counts as rejected, yet the computer has joined.
        if (join.joinedBook().isEmpty())
            return;
        // changed and syncNow are empty until the owner sets them, and calling an empty
        // std::function throws, hence the test before each call.
        if (changed)
            changed();
        refresh();
    });
    connect(admitButton, &QPushButton::clicked, this, &TfrmSync::admitSelected);
    connect(syncButton, &QPushButton::clicked, this, [this] {
        if (syncNow)
            syncNow();
    });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before the first refresh(), so that the row selected there already reaches
    // showSelected().
    connect(devices, &QTableWidget::itemSelectionChanged, this, &TfrmSync::showSelected);
    refresh();
}

void TfrmSync::refresh()
{
    // Stays empty when no book syncs; the start group is then shown and the rest of the refresh is
    // skipped.
    std::optional<QString> synced;
    guarded(this, [&] { synced = sync::FolderExchange::syncedBook(m_ctx.dm.db()); });
    startGroup->setVisible(!synced);
    householdGroup->setVisible(synced.has_value());
    // Cleared ahead of both branches, so no row, code or enabled button is left from an earlier
    // state.
    devices->setRowCount(0);
    code->clear();
    admitButton->setEnabled(false);
    if (!synced) {
        // The start form only needs its natural height, while the household group gets a fixed 480
        // to leave room for the table.
        resize(640, sizeHint().height());
        return;
    }
    resize(640, 480);
    try {
        sync::DeviceIdentity identity = sync::DeviceIdentity::ofProgramFolder(m_ctx.folder.root());
        sync::FolderExchange exchange(m_ctx.dm.db(), identity);
        const QList<sync::SyncRound::Device> found = sync::SyncRound::devices(exchange, identity);
        // Only this computer's own entry can set it to true, so a computer that is missing from
        // the list counts as not admitted.
        m_admitted = false;
        // The pseudonym stands in until the list gives a name for this computer.
        QString own, ownName = exchange.pseudonym();
        for (const sync::SyncRound::Device &d : found) {
            if (d.thisDevice) {
                if (!d.name.isEmpty())
                    ownName = d.name;
                m_admitted = d.admitted;
                // The computer's own code is worked out only while it waits; once it is admitted
                // there is nothing left to compare.
                own = d.admitted ? QStringLiteral("已加入")
                                 : QStringLiteral("等待允许加入。这台电脑的加入码：%1").arg(
                                       sync::SyncRound::ownCode(identity));
            }
            const int row = devices->rowCount();
            devices->insertRow(row);
            const QString state = (d.admitted ? QStringLiteral("已加入") : QStringLiteral("等待允许加入"))
                                  + (d.thisDevice ? QStringLiteral("（本机）") : QString());
            // A computer without a name goes by its pseudonym, so the first cell still tells the
            // rows apart.
            const QStringList cells{d.name.isEmpty() ? d.pseudonym : d.name, state, QString::number(d.published), contactText(d.lastContact)};
            for (int c = 0; c < cells.size(); ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                // Stored on every cell of the row, because the readers take whichever selected
                // item comes first. An empty code means that there is nobody to admit in this row.
                item->setData(Qt::UserRole, d.admitCode);
                devices->setItem(row, c, item);
            }
        }
        // The computer to let in is the one the user came for.
        for (int row = 0; row < devices->rowCount(); ++row)
            if (m_admitted && !devices->item(row, 0)->data(Qt::UserRole).toString().isEmpty()) {
                // Selecting the row fires itemSelectionChanged, and showSelected() then fills in
                // the code and enables the button. With waiting computers in rows 1 and 3, row 1
                // is taken.
                devices->selectRow(row);
                break;
            }
        // The four values go into one arg() call, which replaces all places in a single pass; with
        // chained calls, a folder named "%3" would itself be replaced.
        thisDevice->setText(QStringLiteral("账簿“%1”在同步，同步文件夹：%2\n本机：%3（%4）")
                                .arg(*synced, QDir::toNativeSeparators(identity.household->folder), ownName,
                                     own.isEmpty() ? QStringLiteral("等待允许加入") : own));
    } catch (const std::exception &e) {
        // The computer to let in is the one the user came for.
        for (int row = 0; row < devices->rowCount(); ++row)
            if (m_admitted && !devices->item(row, 0)->data(Qt::UserRole).toString().isEmpty()) {
                devices->selectRow(row);
                break;
            }
        // The refusal takes the place of the status text, so refreshing an unreachable household
        // does not open a message box.
        thisDevice->setText(syncRefusalText(e));
    }
}

void TfrmSync::showSelected()
{
    const QList<QTableWidgetItem *> chosen = devices->selectedItems();
    const QString waiting = chosen.isEmpty() ? QString() : chosen.first()->data(Qt::UserRole).toString();
    // Admitting takes two things: this computer is in the household itself, and the selected row
    // has a waiting code. The code is shown even when the first is not met, but the button then
    // stays disabled.
    admitButton->setEnabled(m_admitted && !waiting.isEmpty());
    code->setText(waiting.isEmpty() ? QString()
                                    : QStringLiteral("这台电脑的加入码：%1\n请与那台电脑上显示的加入码核对，相同才允许它加入。")
                                          .arg(waiting));
}

void TfrmSync::start()
{
    if (folder->place().isEmpty()) {
        Messages::info(this, QStringLiteral("请选择 同步文件夹！"));
        folder->path->setFocus();
        return;
    }
    if (const QString problem = newSyncPasswordProblem(password->text(), confirm->text()); !problem.isEmpty()) {
        Messages::info(this, problem);
        password->setFocus();
        return;
    }
    // Everything the worker needs is copied into locals here, since widgets may only be touched on
    // the window's thread.
    const QString place = folder->place();
    const QByteArray typed = password->text().toUtf8();
    const QString name = computerName->text();
    const QString root = m_ctx.folder.root();
    startGroup->setEnabled(false);
    quitButton->setEnabled(false);
    // Disabling the buttons does not stop Escape or the title bar's close button; those go through
    // reject(), which looks at this flag.
    m_busy = true;
    sync::runOffThread(
        this, m_ctx.dm.db().path(), m_ctx.values,
        [=](TfrmDM &dm) {
            // The worker uses the TfrmDM it is handed and not m_ctx.dm. The exchange is opened
            // after start(), because there is no household to put the name into before that.
            sync::DeviceIdentity identity = sync::DeviceIdentity::ofProgramFolder(root);
            sync::SyncRound::start(dm, identity, place, sync::SyncRound::password(typed));
            sync::FolderExchange exchange(dm.db(), identity);
            sync::SyncRound::setName(exchange, identity, name);
        },
        [this](std::exception_ptr failure) {
            // The dialog is unlocked before the outcome is looked at, so a failure leaves it
            // usable as well.
            m_busy = false;
            startGroup->setEnabled(true);
            quitButton->setEnabled(true);
            if (failure) {
                try {
                    // Rethrowing is the way to get from an exception_ptr to the exception itself,
                    // whose type syncRefusalText() tests.
                    std::rethrow_exception(failure);
                } catch (const std::exception &e) {
                    Messages::info(this, syncRefusalText(e));
                }
                // The fields keep their contents, so the user can correct one of them and try
                // again.
                return;
            }
            // The group is about to be hidden, and the typed passwords should not stay in it.
            password->clear();
            confirm->clear();
            Messages::info(this, QStringLiteral("账簿“%1”已开始同步。\n在家里的其它电脑上单击“加入家庭账簿…”，选择同一个同步文件夹并输入同步密码。")
                                     .arg(m_ctx.values.CurrentBook));
            if (changed)
                changed();
            refresh();
        });
}

// Escape and the title bar's close button end up here. quitButton calls accept() instead, which is
// why start() disables it separately.
void TfrmSync::reject()
{
    if (!m_busy) // the household is being started; the dialog goes when that is done
        QDialog::reject();
}

void TfrmSync::admitSelected()
{
    const QList<QTableWidgetItem *> chosen = devices->selectedItems();
    if (chosen.isEmpty())
        return;
    // The computer is identified by its code and not by its row, since row numbers change whenever
    // the table is refilled.
    const QString wanted = chosen.first()->data(Qt::UserRole).toString();
    try {
        sync::DeviceIdentity identity = sync::DeviceIdentity::ofProgramFolder(m_ctx.folder.root());
        sync::FolderExchange exchange(m_ctx.dm.db(), identity);
        sync::SyncHousehold::admit(exchange, identity, wanted);
    } catch (const std::exception &e) {
        Messages::info(this, syncRefusalText(e));
        return;
    }
    // Reached only when admit() did not throw: a round is asked for at once, then the list is read
    // again.
    if (syncNow)
        syncNow();
    refresh();
}

} // namespace orvalo
