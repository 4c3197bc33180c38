#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace orvalo {

class SoundPlayer;
struct WindowContext;

// "计划提醒声音设置": plays the reminder sound, tries another file and copies it over the sound.
class TfrmSound : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSound(WindowContext &ctx, QWidget *parent = nullptr);

    QLineEdit *currentPath() const { return m_current; }
    QLineEdit *newPath() const { return m_new; }
    QPushButton *button(const QString &caption) const;
    SoundPlayer *player() const { return m_player; }
    // What "打开" puts into the new-sound edit ("" when cancelled); tests replace the file dialog here.
    std::function<QString()> chooseFile;

private:
    void replace();

    WindowContext &m_ctx;
    SoundPlayer *m_player;
    QLineEdit *m_current, *m_new;
    QList<QPushButton *> m_buttons;
};

} // namespace orvalo
