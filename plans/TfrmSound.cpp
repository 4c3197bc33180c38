/*
 * Lets the user hear the current reminder sound, pick and try another, and put it in the current
 * one's place. A single SoundPlayer serves both play buttons, and it has to release its file
 * before the replacement. The buttons are kept in a list and found again by caption.
 */
#include "plans/TfrmSound.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "plans/SoundPlayer.h"
#include "plans/logic/ReminderSound.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmSound::TfrmSound(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("计划提醒声音设置"));
    m_player = new SoundPlayer(this);
    auto makeButton = [this](const QString &caption, QWidget *owner) {
        auto *b = new QPushButton(caption, owner);
        // Recorded for button(), which returns the first match, so captions must stay unique
        // within the dialog.
        m_buttons << b;
        return b;
    };
    auto pathRow = [](QLineEdit *edit, std::initializer_list<QPushButton *> buttons) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        for (QPushButton *b : buttons)
            row->addWidget(b);
        return row;
    };

    auto *current = new QGroupBox(QStringLiteral("当前声音"), this);
    m_current = new QLineEdit(QDir::toNativeSeparators(ctx.folder.soundPath()), current);
    m_current->setReadOnly(true);
    // Keeps the read-only path out of the Tab order while a click can still focus it to select and
    // copy the text.
    m_current->setFocusPolicy(Qt::ClickFocus);
    QPushButton *play = makeButton(QStringLiteral("播放"), current);
    (new QFormLayout(current))->addRow(QStringLiteral("声音路径："), pathRow(m_current, {play}));

    auto *change = new QGroupBox(QStringLiteral("更换声音"), this);
    m_new = new QLineEdit(change);
    QPushButton *open = makeButton(QStringLiteral("打开"), change);
    QPushButton *tryOut = makeButton(QStringLiteral("试听"), change);
    (new QFormLayout(change))->addRow(QStringLiteral("声音路径："), pathRow(m_new, {open, tryOut}));

    QPushButton *replaceButton = makeButton(QStringLiteral("替换"), this);
    replaceButton->setDefault(true);
    QPushButton *quit = makeButton(QStringLiteral("退出"), this);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(replaceButton);
    bar->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(current);
    layout->addWidget(change);
    layout->addLayout(bar);

    // Held in a member and looked up at each click, so another way of choosing a file can be
    // assigned without touching the button.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开声音文件"), QString(), QStringLiteral("mp3文件 (*.mp3)"));
    };
    // A missing file plays nothing; that is not an error.
    connect(play, &QPushButton::clicked, this, [this] { m_player->play(m_ctx.folder.soundPath()); });
    connect(tryOut, &QPushButton::clicked, this, [this] { m_player->play(m_new->text()); });
    connect(open, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseFile();
        // A cancelled file dialog returns an empty string; the path entered before is then kept.
        if (!chosen.isEmpty())
            m_new->setText(chosen);
    });
    connect(replaceButton, &QPushButton::clicked, this, &TfrmSound::replace);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton *TfrmSound::button(const QString &caption) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    // No button has this caption; callers must expect null.
    return nullptr;
}

void TfrmSound::replace()
{
    // Must come first: after a playback the player may still hold the sound file open, which can
    // block overwriting it.
    m_player->close();
    // A complaint about "newSound" is tied to the open button, where a new file is chosen. On
    // failure the path stays in its field for another try.
    if (!validated(this, [this] { ReminderSound::replace(m_ctx.folder, m_new->text()); },
                   {{QStringLiteral("newSound"), button(QStringLiteral("打开"))}}))
        return;
    Messages::info(this, QStringLiteral("替换成功！"));
    m_new->clear();
}

} // namespace orvalo
