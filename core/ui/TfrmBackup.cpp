/*
 * Two dialogs on a common frame(): TfrmBackup writes the database to a file, TfrmRecover reads one
 * back. In both the PathPicker holds the path, filled by its chooser or typed, and the action
 * button reads it from there. TfrmRecover first restores the file as it is; if that is refused
 * with ContradictoryBackup, it offers a second button that runs the same restoreChosen() in repair
 * mode. BackupRestore does the work, and a DbError from it is shown as a message.
 */
#include "core/ui/TfrmBackup.h"

#include "core/BackupRestore.h"
#include "core/DbError.h"
#include "core/TfrmDM.h"
#include "core/ui/Icons.h"
#include "core/ui/Messages.h"
#include "core/ui/PathPicker.h"
#include "core/ui/RowProgress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// The common frame of both dialogs: picture, texts, the path group, two buttons.
QPushButton *frame(QDialog *dialog, const QString &caption, const QStringList &texts, PathPicker *picker,
                   const QString &action, QPushButton **quit)
{
    dialog->setWindowTitle(caption);
    auto *layout = new QVBoxLayout(dialog);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(dialog);
    // The tile shows the caption's second character: left(2) of 数据备份 is 数据, and right(1) of that
    // is 据.
    picture->setPixmap(Icons::tile(caption.left(2).right(1), QColor(0x27, 0x80, 0xB9), 48));
    top->addWidget(picture);
    auto *words = new QVBoxLayout;
    for (const QString &text : texts)
        words->addWidget(new QLabel(text, dialog));
    top->addLayout(words, 1);
    layout->addLayout(top);
    layout->addWidget(picker);
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(action, dialog);
    go->setDefault(true);
    *quit = new QPushButton(QStringLiteral("退出"), dialog);
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(*quit);
    // The button row has to stay the last item of the layout, where TfrmRecover looks for it to
    // add its third button.
    layout->addLayout(buttons);
    QObject::connect(*quit, &QPushButton::clicked, dialog, &QDialog::reject);
    // The action button is returned for the caller to connect; the quit button goes out through
    // the pointer, already connected.
    return go;
}

// The failure message with its reason under it.
QString failure(const QString &message, const DbError &error)
{
    return message + QLatin1Char('\n') + QString::fromStdString(error.what());
}

} // namespace

TfrmBackup::TfrmBackup(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    picker = new PathPicker(QStringLiteral("选择备份路径："), this);
    backupButton = frame(this, QStringLiteral("数据备份"),
                         {QStringLiteral("单击[选择路径]按钮选择正确备份路径，再单击[备份]按钮即可。")}, picker,
                         QStringLiteral("备份"), &quitButton);
    picker->choose = [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份路径："));
        // Cancelling gives an empty folder, which must not be turned into a file name.
        return folder.isEmpty() ? QString() : BackupRestore::backupFileName(folder, m_ctx.values.TodayText);
    };
    connect(backupButton, &QPushButton::clicked, this, &TfrmBackup::BitBtn1Click);
}

void TfrmBackup::BitBtn1Click()
{
    QString target = picker->path->text();
    if (target.isEmpty()) {
        Messages::info(this, QStringLiteral("路径不能为空！"));
        return;
    }
    // A folder typed into the field gets the day's file inside it, as the folder browser would.
    if (QFileInfo(target).isDir())
        target = BackupRestore::backupFileName(target, m_ctx.values.TodayText);
    try {
        BackupRestore::backup(m_ctx.dm.db(), target);
        Messages::info(this, QStringLiteral("数据备份成功！"));
    } catch (const DbError &e) {
        Messages::info(this, failure(QStringLiteral("数据备份失败！"), e));
    }
    accept();
}

TfrmRecover::TfrmRecover(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    picker = new PathPicker(QStringLiteral("选择备份文件："), this);
    restoreButton = frame(this, QStringLiteral("数据恢复"),
                          {QStringLiteral("注意：数据恢复容易造成数据丢失。"),
                           QStringLiteral("选择备份文件，单击 恢复 按钮，即可完成数据恢复操作。")},
                          picker, QStringLiteral("恢复"), &quitButton);
    picker->choose = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开数据备份文件"), QString(),
                                            QStringLiteral("MDB文件 (*.hbq)"));
    };
    connect(restoreButton, &QPushButton::clicked, this, &TfrmRecover::BitBtn1Click);
    repairButton = new QPushButton(QStringLiteral("恢复并修复"), this);
    repairButton->hide();
    // Beside 恢复, before 退出.
    auto *buttons = static_cast<QBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout());
    // The row holds a stretch, 恢复 and 退出, so 退出 is at index 2; the new button takes 2 and 退出 moves
    // to 3.
    buttons->insertWidget(buttons->indexOf(quitButton), repairButton);
    connect(repairButton, &QPushButton::clicked, this, &TfrmRecover::repairClick);
    // Another file chosen has not been refused yet.
    connect(picker->path, &QLineEdit::textChanged, repairButton, &QWidget::hide);
}

void TfrmRecover::BitBtn1Click()
{
    restoreChosen(false);
}

void TfrmRecover::repairClick()
{
    restoreChosen(true);
}

// Both buttons come through here, so a repair is checked and confirmed like a plain restore.
void TfrmRecover::restoreChosen(bool repair)
{
    const QString source = picker->path->text();
    if (source.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择备份文件"));
        return;
    }
    if (!Messages::ask(this, QStringLiteral("确认要恢复数据吗?"), QStringLiteral("恢复数据")))
        return;
    try {
        // Not cancellable: a restore stops only when it fails.
        const BackupRestore::Restored restored = BackupRestore::restore(
            m_ctx.dm.db(), m_ctx.folder, source, repair ? BackupRestore::RestoreMode::Repair : BackupRestore::RestoreMode::AsIs,
            rowProgress(this, QStringLiteral("正在恢复数据……"), false));
        repairButton->hide();
        // One line for the success and one under it for each repair reported; after none the
        // message is the first line alone.
        Messages::info(this, (QStringList{QStringLiteral("数据恢复成功！")} + restored.repairs).join(QLatin1Char('\n')));
    } catch (const BackupRestore::ContradictoryBackup &e) {
        // Caught before DbError, whose handler would otherwise take this type too and offer no
        // repair.
        Messages::info(this, failure(QStringLiteral("数据恢复失败！"), e)
                                 + QStringLiteral("\n可单击 恢复并修复 按钮，按记录重算余额与合计后恢复。"));
        // Shown after a refused plain restore, hidden after a refused repair.
        repairButton->setVisible(!repair);
    } catch (const DbError &e) {
        // A book held by another program is said in the system's words: nothing failed, it may be tried again.
        const bool busy = qstrcmp(e.what(), BusyMessage) == 0;
        Messages::info(this, busy ? QString::fromUtf8(BusyMessage) : failure(QStringLiteral("数据恢复失败！"), e));
    }
    // Reached after a success and after a reported failure alike, but not when the path is empty
    // or the question is declined.
    m_ctx.mySum();
}

} // namespace orvalo
