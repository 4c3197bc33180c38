/*
 * Asks for a folder and password, joins the household off the window's thread and then shows the
 * code to compare. join() checks and copies the input, and setBusy() locks the dialog while the
 * work runs. The completion callback either reopens the fields for another try or stores m_book
 * and m_code and calls showJoined(). A non-empty m_book is the sign of success, both for the quit
 * button and for the caller that reads joinedBook().
 */
#include "sync/ui/TfrmSyncJoin.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "sync/exchange/SyncRound.h"
#include "sync/exchange/SyncTask.h"
#include "sync/ui/SyncFolderChoice.h"
#include "sync/ui/SyncMessages.h"
#include "sync/ui/ComputerName.h"
#include "sync/exchange/FolderExchange.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <QVBoxLayout>

namespace orvalo {

TfrmSyncJoin::TfrmSyncJoin(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("加入家庭账簿"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("家里已有电脑在同步一个家庭账簿时，这台电脑可以加入：选择那个同步文件夹，"
                                            "输入开始同步时设置的同步密码。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    folder = new SyncFolderChoice(this);
    layout->addWidget(folder);
    auto *form = new QFormLayout;
    password = new QLineEdit(this);
    makePasswordEdit(password);
    password->setMaxLength(128);
    form->addRow(QStringLiteral("同步密码："), password);
    computerName = computerNameEdit(this);
    form->addRow(QStringLiteral("这台电脑的名称："), computerName);
    layout->addLayout(form);
    result = new QLabel(this);
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->hide();
    layout->addWidget(result);
    auto *buttons = new QHBoxLayout;
    joinButton = new QPushButton(QStringLiteral("加入"), this);
    joinButton->setDefault(true);
    quitButton = new QPushButton(QStringLiteral("退出"), this);
    buttons->addStretch();
    buttons->addWidget(joinButton);
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);
    connect(joinButton, &QPushButton::clicked, this, &TfrmSyncJoin::join);
    // The same button cancels before the join and confirms after it, so the dialog's result
    // matches what happened.
    connect(quitButton, &QPushButton::clicked, this, [this] { m_book.isEmpty() ? reject() : accept(); });
    resize(560, sizeHint().height());
}

void TfrmSyncJoin::join()
{
    if (folder->place().isEmpty()) {
        Messages::info(this, QStringLiteral("请选择 同步文件夹！"));
        folder->path->setFocus();
        return;
    }
    // Only an empty password is turned away here; the length rule applies to new passwords, and
    // this one was set when the household was started.
    if (password->text().isEmpty()) {
        Messages::info(this, QStringLiteral("请输入 同步密码！"));
        password->setFocus();
        return;
    }
    setBusy(true);
    const QString place = folder->place();
    const QByteArray typed = password->text().toUtf8();
    const QString name = computerName->text();
    // Shared by both lambdas, as join() returns before either is done: the worker writes the
    // result and the callback reads it afterwards.
    auto joined = std::make_shared<sync::SyncRound::Joined>();
    const QString root = m_ctx.folder.root();
    sync::runOffThread(
        this, m_ctx.dm.db().path(), m_ctx.values,
        [=](TfrmDM &dm) {
            sync::DeviceIdentity identity = sync::DeviceIdentity::ofProgramFolder(root);
            *joined = sync::SyncRound::join(dm, identity, place, sync::SyncRound::password(typed));
            sync::FolderExchange exchange(dm.db(), identity);
            sync::SyncRound::setName(exchange, identity, name);
        },
        [this, joined](std::exception_ptr failure) {
            // Has to come before showJoined(), because it hides the result label and enables the
            // fields, both of which showJoined() turns round again. On failure, setFocus() below
            // also needs the field enabled.
            setBusy(false);
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception &e) {
                    Messages::info(this, syncRefusalText(e));
                }
                // With the old text selected, typing replaces it at once.
                password->selectAll();
                password->setFocus();
                return;
            }
            m_book = joined->book;
            m_code = joined->code;
            showJoined();
        });
}

void TfrmSyncJoin::setBusy(bool busy)
{
    m_busy = busy;
    // The type is spelled out because the pointers have different classes, from which a plain
    // braced list could not deduce one.
    for (QWidget *w : std::initializer_list<QWidget *>{folder, password, computerName, joinButton, quitButton})
        w->setEnabled(!busy);
    if (busy) {
        result->setText(QStringLiteral("正在加入…"));
        result->show();
    } else {
        result->hide();
    }
}

void TfrmSyncJoin::reject()
{
    if (!m_busy) // the work runs to its end; then the dialog can go
        QDialog::reject();
}

void TfrmSyncJoin::showJoined()
{
    // The join went through the worker's TfrmDM, so the book lookup of this one is filled again to
    // take in the new book.
    m_ctx.dm.refill(LookupKind::Books);
    // The label reads this as HTML, so the book's name is escaped: "A<B" becomes "A&lt;B" and is
    // not taken for a tag. The pre style keeps the spacing within the code.
    result->setText(QStringLiteral("<p>已加入家庭账簿“%1”。这台电脑的加入码：</p><p style=\"font-size:x-large; white-space:pre\"><b>%2</b></p>"
                                   "<p>请在已加入的电脑上打开“账簿 → 同步设置…”，核对加入码相同后单击“允许这台电脑加入”。"
                                   "在那之前，这里记的账先保存在本机。</p>")
                        .arg(m_book.toHtmlEscaped(), m_code));
    // Shown before the height is measured, since a layout leaves hidden widgets out of its size.
    result->show();
    // Taller for the code, as wide as it was.
    resize(width(), layout()->totalHeightForWidth(width()));
    // The input stays visible but locked, as the join is done and must not be started a second
    // time.
    joinButton->setEnabled(false);
    folder->setEnabled(false);
    password->setEnabled(false);
    computerName->setEnabled(false);
    quitButton->setText(QStringLiteral("完成"));
    // Enter now finishes the dialog; until here joinButton was the default.
    quitButton->setDefault(true);
    quitButton->setFocus();
}

} // namespace orvalo
